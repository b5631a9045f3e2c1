// The head of an HTTP/1.1 response, read line by line as a transport
// receives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/header_map.hpp"

namespace tarlix::http {

/// The head of a response: its status code and header fields.
struct ResponseHead {
  std::uint16_t status_code = 0;
  HeaderMap headers;
};

/// Builds a response head from its lines: the status line
/// ("HTTP/1.1 404 Not Found"), one line per field ("Name: value"), and the
/// empty line that ends the head, each with or without its line break.
/// Informational (1xx) heads are read and dropped: the head that follows one
/// replaces it. A line that begins with a blank or tab continues the value of
/// the field before it. Blanks and tabs around names and values are dropped.
/// Lines after the end of a final head (the trailer of a chunked body) are
/// ignored. Never fails: a line that is not a field is skipped.
///
/// A status line begins with "HTTP/" in any letter case. Its code is the
/// one the transport read, when it reads status lines itself; else the
/// parser reads it after the version and any number of blanks
/// ("HTTP/1.1    200    OK"), three digits that no fourth may follow, as
/// libcurl does. A status line without such a code, or with one below 100,
/// starts a head that cannot complete: `invalid_status_line` then tells it.
class ResponseHeadParser {
 public:
  /// Takes the next line of the head. For a status line, `read_status` is
  /// its code as the transport read it (0: the parser reads it).
  void take_line(std::string_view line, std::uint16_t read_status = 0);

  /// True once the empty line that ends a final (status 200 or more) head
  /// has arrived.
  bool complete() const { return complete_; }

  /// The last status line if its code could not be read (without its line
  /// break, cut at kShownStatusLine bytes but never inside a character); ""
  /// otherwise.
  const std::string& invalid_status_line() const { return invalid_status_line_; }

  /// The most of an invalid status line that `invalid_status_line` keeps.
  static constexpr std::size_t kShownStatusLine = 200;

  /// Hands over the head read so far and starts afresh.
  ResponseHead take_head();

 private:
  std::uint16_t status_ = 0;
  std::string invalid_status_line_;
  std::vector<std::pair<std::string, std::string>> fields_;
  bool complete_ = false;
};

}  // namespace tarlix::http
