// Domain names as DNS messages carry them: up to 255 bytes in wire form,
// labels of 1 to 63 bytes, compared without regard to ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlix::dnswire {

/// The longest name in wire form, length bytes and the final zero included.
inline constexpr std::size_t kMaxNameLength = 255;
/// The longest label.
inline constexpr std::size_t kMaxLabelLength = 63;

/// A domain name, held in its uncompressed wire form (each label preceded
/// by its length, then a zero byte). A label may hold any byte; names are
/// equal when their labels are equal once A-Z are mapped to a-z. The
/// default name is the root. Cheap to copy (one string of at most 255 bytes).
class Name {
 public:
  /// The root.
  Name() = default;

  /// The name written as `text`: labels separated by ".", with an optional
  /// final "." ("example.com" and "example.com." are one name); "." alone
  /// is the root. Inside a label "\." stands for a dot, "\\" for a
  /// backslash and "\DDD" (three decimal digits, at most 255) for that byte.
  /// nullopt for the empty text, an empty label, a label longer than 63
  /// bytes, a name longer than 255 bytes in wire form, or a bad escape.
  static std::optional<Name> from_text(std::string_view text);

  /// The name whose wire form is `wire`. REQUIRES: `wire` is a well-formed
  /// uncompressed name (as the message reader checks it).
  static Name from_wire(std::string wire) {
    Name name;
    name.wire_ = std::move(wire);
    return name;
  }

  /// The wire form: length-prefixed labels, then a zero byte.
  const std::string& wire() const { return wire_; }

  /// True for the root, the name of no label.
  bool is_root() const { return wire_.size() == 1; }

  /// The labels from the first (leftmost) to the last; they view this name
  /// and live as long as it is unchanged.
  std::vector<std::string_view> labels() const;

  /// The number of labels (0 for the root).
  std::size_t label_count() const;

  /// The text form: labels joined by "." without a final dot, "." for the
  /// root. A dot or backslash inside a label gets a backslash, and every
  /// byte outside "!" to "~" is written as "\DDD", so that the text is
  /// printable ASCII and `from_text` reads it back to this name.
  std::string text() const;

  /// True when this name is `zone` or lies below it ("www.example.com" is
  /// within "example.com", "com" and the root; "badexample.com" is not
  /// within "example.com").
  bool is_within(const Name& zone) const;

  /// The name without its first label; the root for the root.
  Name parent() const;

  /// Equal when the labels are equal without regard to ASCII case.
  friend bool operator==(const Name& a, const Name& b);

 private:
  std::string wire_ = std::string(1, '\0');
};

}  // namespace tarlix::dnswire
