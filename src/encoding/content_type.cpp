// The charset of a Content-Type value: the value is parsed as a MIME type
// (type "/" subtype, then ";"-separated name=value parameters whose values
// may be quoted strings), and the first valid charset parameter is taken.
#include <algorithm>
#include <optional>
#include <string>

#include "encoding/encoding.hpp"

namespace tarlix::encoding {
namespace {

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// Tabs and the printable ASCII characters, space included: what a header
// value may hold for its charset to be read.
bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

std::string_view trim_trailing_whitespace(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

// Reads up to (not including) the first of `stops`, or to the end.
std::string_view read_until(std::string_view text, std::size_t& pos, std::string_view stops) {
  const std::size_t start = pos;
  pos = std::min(text.find_first_of(stops, pos), text.size());
  return text.substr(start, pos - start);
}

// Reads the quoted string starting at the '"' at `pos` and returns its
// content with backslash escapes resolved. An unterminated string runs to
// the end of the text.
std::string read_quoted_string(std::string_view text, std::size_t& pos) {
  std::string value;
  ++pos;
  for (;;) {
    value += read_until(text, pos, "\"\\");
    if (pos >= text.size()) break;
    const char quote_or_backslash = text[pos++];
    if (quote_or_backslash == '"') break;
    if (pos >= text.size()) {
      value += '\\';
      break;
    }
    value += text[pos++];
  }
  return value;
}

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<std::string> charset_parameter(std::string_view content_type) {
  if (!is_visible_ascii(content_type)) return std::nullopt;
  std::string_view text = trim_trailing_whitespace(content_type);
  while (!text.empty() && is_http_whitespace(text.front())) text.remove_prefix(1);

  std::size_t pos = 0;
  const std::string_view type = read_until(text, pos, "/");
  if (!is_token(type) || pos >= text.size()) return std::nullopt;
  ++pos;
  const std::string_view subtype = trim_trailing_whitespace(read_until(text, pos, ";"));
  if (!is_token(subtype)) return std::nullopt;

  std::optional<std::string> charset;
  while (pos < text.size()) {
    ++pos;  // the ';'
    while (pos < text.size() && is_http_whitespace(text[pos])) ++pos;
    const std::string name = ascii_lowercase(read_until(text, pos, ";="));
    if (pos < text.size()) {
      if (text[pos] == ';') continue;
      ++pos;  // the '='
    }
    if (pos >= text.size()) break;

    std::string value;
    if (text[pos] == '"') {
      value = read_quoted_string(text, pos);
      read_until(text, pos, ";");
    } else {
      value = trim_trailing_whitespace(read_until(text, pos, ";"));
      if (value.empty()) continue;
    }
    // Every remaining character may appear in a parameter value, so only
    // the name needs checking.
    if (name == "charset" && !charset) charset = std::move(value);
  }
  return charset;
}

}  // namespace tarlix::encoding
