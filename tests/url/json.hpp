// A small JSON reader for the test data files.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarlix::url::testing {

/// One JSON value. Strings hold UTF-8; a lone surrogate escape reads as
/// U+FFFD, as a browser's conversion to a USV string does.
struct Json {
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Json> array;
  std::vector<std::pair<std::string, Json>> object;

  bool is_null() const { return kind == Kind::Null; }
  bool is_string() const { return kind == Kind::String; }
  bool is_object() const { return kind == Kind::Object; }

  /// The member named `key` of an object, or nullptr.
  const Json* find(std::string_view key) const;
};

/// Parses a whole JSON text; throws std::runtime_error when it is malformed.
Json parse_json(std::string_view text);

/// The contents of the file at `path`; throws std::runtime_error on failure.
std::string read_file(const std::string& path);

}  // namespace tarlix::url::testing
