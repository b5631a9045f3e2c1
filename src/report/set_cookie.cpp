/*
 * Parses one Set-Cookie field into its name and its Secure, HttpOnly and SameSite attributes, and
 * ignores every other attribute. It rejects a field that has a control character, has neither a
 * name nor a value, or whose trimmed name and value together exceed 4096 bytes.
 */
#include "report/set_cookie.hpp"

#include <algorithm>

#include "text/ascii.hpp"

namespace tarlix::report {
namespace {

// Larger name-value pairs are ignored by browsers.
constexpr std::size_t kMaxNameAndValue = 4096;

// Tab is the only byte below 0x20 that is allowed, and DEL is also rejected.
bool has_control_character(std::string_view field) {
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::optional<SetCookie> parse_set_cookie(std::string_view field) {
  if (has_control_character(field)) return std::nullopt;
  // find returns npos when there is no ';', and min turns that into the field's full length.
  const std::size_t pair_end = std::min(field.find(';'), field.size());
  const std::string_view pair = field.substr(0, pair_end);
  const std::size_t equals = pair.find('=');
  // Without an '=', the whole pair becomes the value and the name is empty. For example, "abc"
  // gives name "" and value "abc".
  const std::string_view name = equals == std::string_view::npos
                                    ? std::string_view()
                                    : text::trim(pair.substr(0, equals), text::kTabOrSpace);
  const std::string_view value = text::trim(
      equals == std::string_view::npos ? pair : pair.substr(equals + 1), text::kTabOrSpace);
  if (name.empty() && value.empty()) return std::nullopt;
  if (name.size() + value.size() > kMaxNameAndValue) return std::nullopt;

  SetCookie cookie;
  cookie.name = name;
  // A field with no ';' has no attributes.
  if (pair_end == field.size()) return cookie;
  text::for_each_item(field.substr(pair_end + 1), ';', text::kTabOrSpace, [&](std::string_view av) {
    const std::size_t av_equals = av.find('=');
    const std::string_view av_name = text::trim(av.substr(0, av_equals), text::kTabOrSpace);
    const std::string_view av_value = av_equals == std::string_view::npos
                                          ? std::string_view()
                                          : text::trim(av.substr(av_equals + 1), text::kTabOrSpace);
    if (text::ascii_iequals(av_name, "secure")) {
      cookie.secure = true;
    } else if (text::ascii_iequals(av_name, "httponly")) {
      cookie.http_only = true;
    } else if (text::ascii_iequals(av_name, "samesite")) {
      // A bare "SameSite" sets an empty value instead of leaving it absent. A repeated SameSite
      // keeps its last value.
      cookie.same_site = av_value;
    }
  });
  return cookie;
}

}  // namespace tarlix::report
