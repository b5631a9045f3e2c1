// The charset of a Content-Type value: the value is parsed as a MIME type
// (type "/" subtype, then ";"-separated name=value parameters whose values
// may be quoted strings), and the first valid charset parameter is taken.
#include <algorithm>
#include <optional>
#include <string>

#include "encoding/encoding.hpp"
#include "text/ascii.hpp"
#include "text/http_syntax.hpp"

namespace tarlix::encoding {
namespace {

// Tabs and the printable ASCII characters, space included: what a header
// value may hold for its charset to be read.
bool is_visible_ascii(std::string_view text) {
  for (char c : text) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

// Reads up to (not including) the first of `stops`, or to the end.
std::string_view read_until(std::string_view text, std::size_t& pos, std::string_view stops) {
  const std::size_t start = pos;
  pos = std::min(text.find_first_of(stops, pos), text.size());
  return text.substr(start, pos - start);
}

}  // namespace

std::optional<std::string> charset_parameter(std::string_view content_type) {
  if (!is_visible_ascii(content_type)) return std::nullopt;
  std::string_view media_type = text::trim(content_type, text::kHttpWhitespace);

  std::size_t pos = 0;
  const std::string_view type = read_until(media_type, pos, "/");
  if (!text::is_http_token(type) || pos >= media_type.size()) return std::nullopt;
  ++pos;
  const std::string_view subtype =
      text::trim_end(read_until(media_type, pos, ";"), text::kHttpWhitespace);
  if (!text::is_http_token(subtype)) return std::nullopt;

  std::optional<std::string> charset;
  while (pos < media_type.size()) {
    ++pos;  // the ';'
    while (pos < media_type.size() && text::kHttpWhitespace.contains(media_type[pos])) ++pos;
    const std::string name = text::ascii_lowercase(read_until(media_type, pos, ";="));
    if (pos < media_type.size()) {
      if (media_type[pos] == ';') continue;
      ++pos;  // the '='
    }
    if (pos >= media_type.size()) break;

    std::string value;
    if (media_type[pos] == '"') {
      // An unterminated string runs to the end of the value.
      text::read_http_quoted_string(media_type, pos, &value);
      read_until(media_type, pos, ";");
    } else {
      value = text::trim_end(read_until(media_type, pos, ";"), text::kHttpWhitespace);
      if (value.empty()) continue;
    }
    // Every remaining character may appear in a parameter value, so only
    // the name needs checking.
    if (name == "charset" && !charset) charset = std::move(value);
  }
  return charset;
}

}  // namespace tarlix::encoding
