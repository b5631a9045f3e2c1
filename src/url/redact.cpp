#include "url/redact.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "text/ascii.hpp"
#include "url/percent_encoding.hpp"
#include "url/scheme.hpp"
#include "url/url.hpp"

namespace tarlix::url {
namespace {

bool is_scheme_char(char c) {
  return text::is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}
bool is_slash(char c) { return c == '/' || c == '\\'; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// The byte range of the password in typed URL text, found the way the URL
// parser splits an authority: skip what the parser skips, read the scheme,
// the slashes after it (any number of / and \ for special schemes, exactly
// "//" for others, two or more for a scheme-relative "//host"), then the
// authority up to the first / ? # (or \). The password runs from the first
// ":" to the last "@" of the authority. File URLs are split the same way:
// the parser refuses their user information, but it is still not shown.
std::optional<std::pair<std::size_t, std::size_t>> find_password(std::string_view typed) {
  const std::string_view trimmed = text::trim(typed, text::kC0ControlOrSpace);
  const std::size_t begin = static_cast<std::size_t>(trimmed.data() - typed.data());
  std::vector<std::size_t> kept;  // index in `typed` of each character the parser reads
  for (std::size_t i = begin; i < begin + trimmed.size(); ++i) {
    if (!is_tab_or_newline(typed[i])) kept.push_back(i);
  }
  const std::size_t n = kept.size();
  const auto at = [&](std::size_t k) { return typed[kept[k]]; };

  std::size_t k = 0;
  bool special = true;  // a scheme-relative reference takes a special base's rules
  if (n > 0 && text::is_ascii_alpha(at(0))) {
    std::size_t j = 1;
    while (j < n && is_scheme_char(at(j))) ++j;
    if (j < n && at(j) == ':') {
      std::string scheme;
      for (std::size_t i = 0; i < j; ++i) scheme += text::ascii_lower(at(i));
      special = detail::find_special_scheme(scheme) != nullptr;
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

// The characters of `typed` that the URL parser reads (tabs and line breaks
// dropped).
std::string parser_reads(std::string_view typed) {
  std::string kept;
  for (char c : typed) {
    if (!is_tab_or_newline(c)) kept += c;
  }
  return kept;
}

// `bytes` with every byte but the letters, digits and -._~ written as %XX,
// as URL libraries encode a component.
std::string encode_component(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    if (text::is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

// Where a URL quoted in free text ends.
constexpr text::ByteSet kUrlEnds =
    text::ByteSet(" \"'<>`").with_range(0x00, 0x1F).with_range(0x7F, 0x7F);

}  // namespace

std::string masked_href(const Url& url) {
  const std::string& href = url.href();
  const std::string_view password = url.password();
  if (password.empty()) return href;
  std::string shown = href;
  shown.replace(static_cast<std::size_t>(password.data() - href.data()), password.size(),
                kPasswordMask);
  return shown;
}

std::string mask_typed_password(std::string_view typed) {
  const auto password = find_password(typed);
  if (!password) return std::string(typed);
  std::string shown(typed.substr(0, password->first));
  shown += kPasswordMask;
  shown += typed.substr(password->second);
  return shown;
}

std::string mask_passwords_in_text(std::string_view message) {
  std::string out;
  std::size_t copied = 0;  // text before this is in `out`
  for (std::size_t mark = message.find("://"); mark != std::string_view::npos;
       mark = message.find("://", mark + 3)) {
    std::size_t begin = mark;
    while (begin > copied && is_scheme_char(message[begin - 1])) --begin;
    // A scheme starts with a letter.
    while (begin < mark && !text::is_ascii_alpha(message[begin])) ++begin;
    if (begin == mark) continue;
    const std::size_t end = text::find_first_in(message, mark + 3, kUrlEnds);
    out.append(message.substr(copied, begin - copied));
    out += mask_typed_password(message.substr(begin, end - begin));
    copied = end;
    mark = end > 3 ? end - 3 : 0;
  }
  out.append(message.substr(copied));
  return out;
}

std::vector<std::string> password_forms(std::string_view text) {
  const std::string read(text);
  std::vector<std::string> found;
  if (const auto range = find_password(read)) {
    const std::string_view written =
        std::string_view(read).substr(range->first, range->second - range->first);
    found.emplace_back(written);
    found.push_back(parser_reads(written));
  }
  if (auto parsed = parse(read)) {
    found.emplace_back(parsed.value().password());
  } else {
    // The text between "://" and the last "@", after the first ":".
    const std::size_t scheme_end = read.find("://");
    const std::size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const std::size_t at = read.rfind('@');
    if (at != std::string::npos && at > start) {
      const std::size_t colon = read.find(':', start);
      if (colon < at) found.push_back(read.substr(colon + 1, at - colon - 1));
    }
  }

  std::vector<std::string> forms;
  const auto keep = [&forms](std::string form) {
    if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) {
      forms.push_back(std::move(form));
    }
  };
  for (const std::string& password : found) {
    const std::string decoded = percent_decode(password);
    std::string encoded;
    detail::append_percent_encoded(encoded, decoded, detail::EncodeSet::Userinfo);
    keep(password);
    keep(decoded);
    keep(std::move(encoded));
    keep(encode_component(decoded));
  }
  return forms;
}

}  // namespace tarlix::url
