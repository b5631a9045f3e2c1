// HTTP field values in text: the one reader of a token and of a
// quoted-string (RFC 9110 section 5.6), which media types, the
// Strict-Transport-Security directives and header lists are made of.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/ascii.hpp"

namespace tarlix::text {

/// The characters of a token (tchar): letters, digits and
/// ! # $ % & ' * + - . ^ _ ` | ~.
inline constexpr ByteSet kHttpTokenChars =
    ByteSet("!#$%&'*+-.^_`|~").with_range('0', '9').with_range('A', 'Z').with_range('a', 'z');

/// True when `text` is a token: one or more kHttpTokenChars. Cannot fail.
constexpr bool is_http_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!kHttpTokenChars.contains(c)) return false;
  }
  return true;
}

/// The position just past the token that starts at `pos` of `text`: the
/// first byte from `pos` on that is no kHttpTokenChars, or text.size().
/// Equals `pos` where no token starts there. Cannot fail.
constexpr std::size_t http_token_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && kHttpTokenChars.contains(text[pos])) ++pos;
  return pos;
}

/// Reads the quoted-string whose opening '"' is at `pos` of `text`
/// (requires text[pos] == '"'), leniently: a backslash takes the byte after
/// it as it is, whatever it is, and every other byte but '"' is content,
/// controls and bytes from 0x80 included. Moves `pos` past the closing '"',
/// or to text.size() when the string does not end; then a backslash that
/// is the last byte is content. Appends the content, escapes resolved, to
/// `content` when it is not null. Returns true when the closing '"' was
/// found; a caller that wants it whole fails on false ("a quoted string
/// does not end"), one that reads as much as there is takes the content.
/// Linear in what it reads.
bool read_http_quoted_string(std::string_view text, std::size_t& pos,
                             std::string* content = nullptr);

}  // namespace tarlix::text
