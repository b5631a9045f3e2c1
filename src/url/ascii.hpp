// ASCII character classes used throughout the URL parser. Each takes a byte
// value (or -1 for the end of input, which belongs to no class).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarlix::url::detail {

/// A set of byte values, built at compile time.
class ByteSet {
 public:
  /// The set of the bytes of `chars`.
  constexpr explicit ByteSet(std::string_view chars) {
    for (char c : chars) add(static_cast<unsigned char>(c));
  }
  /// This set plus the bytes from `first` to `last` inclusive.
  constexpr ByteSet with_range(unsigned char first, unsigned char last) const {
    ByteSet set = *this;
    for (unsigned c = first; c <= last; ++c) set.add(static_cast<unsigned char>(c));
    return set;
  }
  constexpr bool contains(unsigned char c) const { return ((bits_[c >> 6] >> (c & 63)) & 1) != 0; }

 private:
  constexpr void add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
  std::array<std::uint64_t, 4> bits_{};
};

/// The position of the first byte of `text` from `from` on that is in
/// `stops`, or text.size().
inline std::size_t find_first_in(std::string_view text, std::size_t from, const ByteSet& stops) {
  while (from < text.size() && !stops.contains(static_cast<unsigned char>(text[from]))) ++from;
  return from;
}

constexpr bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
/// The value of a hexadecimal digit.
constexpr int hex_value(int c) {
  if (is_ascii_digit(c)) return c - '0';
  return ascii_lower(static_cast<char>(c)) - 'a' + 10;
}

/// True when every byte is below 0x80.
bool is_ascii(std::string_view text);

/// `text` with A-Z replaced by a-z.
std::string ascii_lowercase(std::string_view text);

/// Case-insensitive comparison for ASCII letters.
bool ascii_iequals(std::string_view a, std::string_view b);

/// The code points that may not appear in any host: NUL, tab, line feed,
/// carriage return, space, # / : < > ? @ [ \ ] ^ |.
inline constexpr ByteSet kForbiddenHostCodePoints{std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)};

/// The code points that may not appear in a domain: the forbidden host code
/// points plus every C0 control, % and DEL.
inline constexpr ByteSet kForbiddenDomainCodePoints =
    kForbiddenHostCodePoints.with_range(0x00, 0x1F).with_range('%', '%').with_range(0x7F, 0x7F);

}  // namespace tarlix::url::detail
