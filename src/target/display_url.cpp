#include "target/display_url.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tarlix {
namespace {

constexpr std::string_view kMask = "***";

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_scheme_char(char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}
bool is_slash(char c) { return c == '/' || c == '\\'; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool is_special_scheme(std::string_view scheme) {
  for (std::string_view special : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (scheme.size() != special.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = scheme[i];
      same = same && ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) == special[i];
    }
    if (same) return true;
  }
  return false;
}

// The byte range of the password in typed URL text, found the way the URL
// parser splits an authority: skip what the parser skips (leading and
// trailing C0 controls and spaces, tabs and line breaks), read the scheme,
// the slashes after it (any number of / and \ for special schemes, exactly
// "//" for others, two or more for a scheme-relative "//host"), then the
// authority up to the first / ? # (or \). The password runs from the first
// ":" to the last "@" of the authority. File URLs are split the same way:
// the parser refuses their user information, but it is still not shown.
std::optional<std::pair<std::size_t, std::size_t>> find_password(std::string_view typed) {
  std::size_t begin = 0;
  std::size_t end = typed.size();
  while (begin < end && is_c0_or_space(typed[begin])) ++begin;
  while (end > begin && is_c0_or_space(typed[end - 1])) --end;
  std::vector<std::size_t> kept;  // index in `typed` of each character the parser reads
  for (std::size_t i = begin; i < end; ++i) {
    if (!is_tab_or_newline(typed[i])) kept.push_back(i);
  }
  const std::size_t n = kept.size();
  const auto at = [&](std::size_t k) { return typed[kept[k]]; };

  std::size_t k = 0;
  bool special = true;  // a scheme-relative reference takes a special base's rules
  if (n > 0 && is_ascii_alpha(at(0))) {
    std::size_t j = 1;
    while (j < n && is_scheme_char(at(j))) ++j;
    if (j < n && at(j) == ':') {
      std::string scheme;
      for (std::size_t i = 0; i < j; ++i) scheme += at(i);
      special = is_special_scheme(scheme);
      k = j + 1;
      if (!special) {
        if (k + 1 >= n || at(k) != '/' || at(k + 1) != '/') return std::nullopt;
        k += 2;
      }
    }
  }
  if (k == 0) {
    if (n < 2 || !is_slash(at(0)) || !is_slash(at(1))) return std::nullopt;
  }
  if (special) {
    while (k < n && is_slash(at(k))) ++k;
  }

  std::size_t authority_end = k;
  while (authority_end < n) {
    const char c = at(authority_end);
    if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) break;
    ++authority_end;
  }
  std::optional<std::size_t> last_at;
  for (std::size_t i = k; i < authority_end; ++i) {
    if (at(i) == '@') last_at = i;
  }
  if (!last_at) return std::nullopt;
  for (std::size_t i = k; i < *last_at; ++i) {
    if (at(i) != ':') continue;
    if (i + 1 == *last_at) return std::nullopt;  // an empty password
    return std::make_pair(kept[i + 1], kept[*last_at]);
  }
  return std::nullopt;
}

// Appends `text` with control characters written as escapes.
void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned code = 0x100;  // none
    if (c < 0x20 || c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      code = static_cast<unsigned char>(text[++i]);  // a C1 control, U+0080..U+009F
    }
    if (code == 0x100) {
      out += static_cast<char>(c);
    } else if (code == '\t') {
      out += "\\t";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else {
      out += "\\u{";
      if (code >= 0x10) out += kHex[code >> 4];
      out += kHex[code & 0xF];
      out += '}';
    }
  }
}

}  // namespace

std::string display_url(const url::Url& url) {
  const std::string& href = url.href();
  const std::string_view password = url.password();
  if (password.empty()) return href;
  std::string shown = href;
  shown.replace(static_cast<std::size_t>(password.data() - href.data()), password.size(), kMask);
  return shown;
}

std::string display_url_text(std::string_view typed) {
  std::string shown;
  shown.reserve(typed.size() + 8);
  if (const auto password = find_password(typed)) {
    append_escaped(shown, typed.substr(0, password->first));
    shown += kMask;
    append_escaped(shown, typed.substr(password->second));
  } else {
    append_escaped(shown, typed);
  }
  return shown;
}

}  // namespace tarlix
