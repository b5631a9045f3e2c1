// One Set-Cookie field read as browsers read it (RFC 6265bis): the cookie's
// name and the attributes that decide how well it is protected.
#pragma once

#include <optional>
#include <string_view>

namespace tarlix::report {

/// What a Set-Cookie field sets, as far as its protection goes.
struct SetCookie {
  /// As sent, without blanks and tabs around it; "" for a nameless cookie.
  std::string_view name;
  bool secure = false;     ///< a Secure attribute
  bool http_only = false;  ///< an HttpOnly attribute
  /// The value of the last SameSite attribute, blanks and tabs removed ("" when
  /// it has none); absent without the attribute.
  std::optional<std::string_view> same_site;
};

/// The cookie that the Set-Cookie field value `field` sets: the name before
/// the first "=" of the part before the first ";" (no "=": no name), then
/// the attributes separated by ";", whose names compare without regard to
/// case. nullopt when browsers ignore the field: it holds a control
/// character other than tab, its name and value are both empty, or they are
/// longer than 4096 bytes together. The views point into `field`.
std::optional<SetCookie> parse_set_cookie(std::string_view field);

}  // namespace tarlix::report
