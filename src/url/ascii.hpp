// ASCII character classes used throughout the URL parser. Each takes a byte
// value (or -1 for the end of input, which belongs to no class).
#pragma once

#include <string>
#include <string_view>

namespace tarlix::url::detail {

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
bool is_forbidden_host_code_point(unsigned char c);

/// The code points that may not appear in a domain: the forbidden host code
/// points plus every C0 control, % and DEL.
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace tarlix::url::detail
