// The assessment of a response's security headers and cookies: for each of
// eight headers whether it is there and whether its value protects the
// page, and for each cookie whether its attributes protect it. The rules
// are few and fixed; README.md lists them as one table ("Security
// headers").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/header_map.hpp"

namespace tarlix::report {

/// How well a header or cookie protects the page.
enum class Assessment : std::uint8_t {
  Good,     ///< present with a value that protects
  Weak,     ///< present, but its value protects little or is ignored
  Missing,  ///< not sent (headers only), and nothing takes its place
};

/// "good", "weak" or "missing".
std::string_view assessment_name(Assessment assessment);

/// One header's assessment.
struct HeaderAssessment {
  std::string name;  ///< "Strict-Transport-Security"
  /// As received, the values of a repeated field joined with ", "; absent
  /// when not sent.
  std::optional<std::string> value;
  Assessment assessment = Assessment::Missing;
  std::string reason;  ///< plain English; "" when good

  bool present() const { return value.has_value(); }
};

/// One cookie of the response.
struct CookieAssessment {
  std::string name;                          ///< as sent ("" for a nameless cookie)
  bool secure = false;                       ///< has the Secure attribute
  bool http_only = false;                    ///< has the HttpOnly attribute
  std::optional<std::string> same_site;      ///< the SameSite value as sent; absent without one
  Assessment assessment = Assessment::Good;  ///< Good or Weak
  std::string reason;                        ///< every shortcoming, joined with "; "; "" when good
};

/// The assessment of one response.
struct SecurityHeaders {
  /// Strict-Transport-Security, Content-Security-Policy,
  /// X-Content-Type-Options, X-Frame-Options, Referrer-Policy,
  /// Permissions-Policy, Cross-Origin-Opener-Policy and
  /// Cross-Origin-Resource-Policy, always all eight, in this order.
  std::vector<HeaderAssessment> headers;
  /// One entry per Set-Cookie field, in the order received; fields that
  /// browsers ignore (a control character, neither name nor value) are left
  /// out.
  std::vector<CookieAssessment> cookies;
};

/// Assesses the header fields of a final response, received over https
/// when `https` is true (Strict-Transport-Security counts only there, and
/// only there must a cookie be Secure). A field sent several times counts
/// as one with its values joined by ", ", except Set-Cookie: one cookie per
/// field. Takes time linear in the size of the fields (expected, whatever
/// names and values a server chose). Cannot fail.
SecurityHeaders assess_security_headers(const HeaderMap& headers, bool https);

}  // namespace tarlix::report
