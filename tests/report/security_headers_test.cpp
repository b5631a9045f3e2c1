// The assessment of a response's security headers and cookies: one table of
// header sets against the assessment each header gets, one of Set-Cookie
// fields against the cookie's assessment.
#include "report/security_headers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarlix::report {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

HeaderMap map_of(const Fields& fields) {
  HeaderMap headers;
  for (const auto& [name, value] : fields) headers.append(name, value);
  return headers;
}

const HeaderAssessment& find(const SecurityHeaders& result, std::string_view name) {
  for (const HeaderAssessment& header : result.headers) {
    if (header.name == name) return header;
  }
  ADD_FAILURE() << "no assessment of " << name;
  return result.headers.front();
}

constexpr Assessment G = Assessment::Good;
constexpr Assessment W = Assessment::Weak;
constexpr Assessment M = Assessment::Missing;

constexpr const char* kHsts = "Strict-Transport-Security";
constexpr const char* kCsp = "Content-Security-Policy";
constexpr const char* kXcto = "X-Content-Type-Options";
constexpr const char* kXfo = "X-Frame-Options";
constexpr const char* kReferrer = "Referrer-Policy";
constexpr const char* kPermissions = "Permissions-Policy";
constexpr const char* kCoop = "Cross-Origin-Opener-Policy";
constexpr const char* kCorp = "Cross-Origin-Resource-Policy";

struct HeaderRow {
  const char* what;
  const char* header;  // the header the row is about
  Assessment assessment;
  bool https;
  Fields fields;
  const char* in_reason = nullptr;  // a fact the reason must name
};

constexpr bool kHttps = true;
constexpr bool kHttp = false;

// clang-format off
const std::vector<HeaderRow>& header_rows() {
  static const std::vector<HeaderRow> rows{
      // Strict-Transport-Security: https only, max-age of at least 180 days.
      {"a year with subdomains", kHsts, G, kHttps, {{kHsts, "max-age=31536000; includeSubDomains"}}},
      {"exactly 180 days", kHsts, G, kHttps, {{kHsts, "max-age=15552000"}}},
      {"a second short of 180 days", kHsts, W, kHttps, {{kHsts, "max-age=15551999"}}, "15551999"},
      {"max-age 0 withdraws the policy", kHsts, W, kHttps, {{kHsts, "max-age=0"}}, "max-age=0"},
      {"no max-age", kHsts, W, kHttps, {{kHsts, "includeSubDomains"}}, "max-age"},
      {"a quoted max-age", kHsts, G, kHttps, {{kHsts, "max-age=\"31536000\""}}},
      {"directive names in capitals", kHsts, G, kHttps,
       {{kHsts, "MAX-AGE=31536000;INCLUDESUBDOMAINS"}}},
      {"a max-age beyond 64 bits", kHsts, G, kHttps, {{kHsts, "max-age=99999999999999999999999"}}},
      {"max-age twice in one field", kHsts, W, kHttps,
       {{kHsts, "max-age=31536000; max-age=31536000"}}, "twice"},
      {"a directive twice in different case", kHsts, W, kHttps,
       {{kHsts, "max-age=31536000; includeSubDomains; INCLUDESUBDOMAINS"}}, "twice"},
      {"unknown directives, each once", kHsts, G, kHttps,
       {{kHsts, "max-age=31536000; a; b; ab; ba; A1"}}},
      {"the field twice", kHsts, W, kHttps,
       {{kHsts, "max-age=31536000"}, {kHsts, "max-age=31536000"}}, "2 times"},
      {"max-age not a number", kHsts, W, kHttps, {{kHsts, "max-age=1y"}}},
      // What is quoted is a whole character, never a part of one.
      {"an unexpected character", kHsts, W, kHttps, {{kHsts, "\xC3\xA9"}}, "unexpected \"\xC3\xA9\""},
      {"an unexpected character after a name", kHsts, W, kHttps, {{kHsts, "max-age=1 \xE4\xBD\xA0"}},
       "unexpected \"\xE4\xBD\xA0\" after max-age"},
      {"an unexpected byte that is no UTF-8", kHsts, W, kHttps, {{kHsts, "\xC3"}}, "unexpected \"\xC3\""},
      {"over plain http", kHsts, W, kHttp, {{kHsts, "max-age=31536000"}}, "http"},
      {"absent over plain http", kHsts, M, kHttp, {}},
      {"absent over https", kHsts, M, kHttps, {}},
      // Content-Security-Policy: the sources that govern scripts.
      {"default-src self", kCsp, G, kHttps, {{kCsp, "default-src 'self'"}}},
      {"unsafe-inline", kCsp, W, kHttps, {{kCsp, "script-src 'self' 'unsafe-inline'"}},
       "'unsafe-inline'"},
      {"unsafe-inline in capitals", kCsp, W, kHttps, {{kCsp, "script-src 'self' 'UNSAFE-INLINE'"}},
       "'unsafe-inline'"},
      {"unsafe-inline beside a nonce", kCsp, G, kHttps,
       {{kCsp, "script-src 'unsafe-inline' 'nonce-r4nd0m'"}}},
      {"unsafe-inline beside a hash", kCsp, G, kHttps,
       {{kCsp, "script-src 'unsafe-inline' 'sha256-B2yPHKaXnvFWtRChIbabYmUBFZdVfKKXHbWtWidDVF8='"}}},
      {"unsafe-inline beside strict-dynamic", kCsp, G, kHttps,
       {{kCsp, "script-src 'unsafe-inline' 'strict-dynamic'"}}},
      {"unsafe-eval through default-src", kCsp, W, kHttps,
       {{kCsp, "default-src 'self' 'unsafe-eval'"}}, "'unsafe-eval'"},
      {"script-src in place of a lax default-src", kCsp, G, kHttps,
       {{kCsp, "default-src * 'unsafe-inline'; script-src 'self'"}}},
      {"the first of a repeated directive counts", kCsp, G, kHttps,
       {{kCsp, "script-src 'self'; script-src 'unsafe-inline'"}}},
      {"the first of a repeated directive counts, whatever its case", kCsp, G, kHttps,
       {{kCsp, "Script-Src 'self'; img-src *; SCRIPT-SRC 'unsafe-inline'"}}},
      // Sources that let a script from any origin run; the reason names the source.
      {"script-src *", kCsp, W, kHttps, {{kCsp, "default-src 'self'; script-src *"}},
       "allow *,"},
      {"a bare https: through default-src", kCsp, W, kHttps, {{kCsp, "default-src 'self' https:"}},
       "allow https:,"},
      {"a bare http: in capitals", kCsp, W, kHttps, {{kCsp, "script-src 'self' HTTP:"}},
       "allow HTTP:,"},
      {"a bare data:", kCsp, W, kHttps, {{kCsp, "script-src 'self' data:"}}, "allow data:,"},
      {"a host of * with a scheme", kCsp, W, kHttps, {{kCsp, "script-src https://*"}},
       "allow https://*,"},
      {"a host of * with a port", kCsp, W, kHttps, {{kCsp, "script-src *:443"}}, "allow *:443,"},
      {"* beside a nonce", kCsp, W, kHttps, {{kCsp, "script-src 'nonce-r4nd0m' *"}}, "allow *,"},
      {"* and schemes beside strict-dynamic", kCsp, G, kHttps,
       {{kCsp, "script-src 'nonce-r4nd0m' 'strict-dynamic' * https: data:"}}},
      {"subdomains of one site", kCsp, G, kHttps, {{kCsp, "script-src https://*.example.com"}}},
      {"one host over any scheme", kCsp, G, kHttps, {{kCsp, "script-src cdn.example.com:*"}}},
      {"a bare blob: scheme", kCsp, G, kHttps, {{kCsp, "script-src 'self' blob:"}}},
      {"a lax default-src beside a strict script-src", kCsp, G, kHttps,
       {{kCsp, "default-src *; script-src 'self'"}}},
      {"a second policy without * closes the hole", kCsp, G, kHttps,
       {{kCsp, "script-src *"}, {kCsp, "script-src 'self'"}}},
      {"both policies allow any origin", kCsp, W, kHttps,
       {{kCsp, "script-src https:, default-src *"}}, "allow https:,"},
      {"unsafe-inline through default-src", kCsp, W, kHttps,
       {{kCsp, "default-src 'self' 'unsafe-inline'"}}, "'unsafe-inline'"},
      {"no script restriction", kCsp, W, kHttps,
       {{kCsp, "frame-ancestors 'none'; img-src 'self'"}}, "script-src"},
      {"an empty policy", kCsp, W, kHttps, {{kCsp, ""}}, "script-src"},
      {"a second field closes the first's hole", kCsp, G, kHttps,
       {{kCsp, "script-src 'unsafe-inline'"}, {kCsp, "script-src 'self'"}}},
      {"two policies in one field, both with eval", kCsp, W, kHttps,
       {{kCsp, "script-src 'unsafe-eval', default-src 'self' 'unsafe-eval'"}}, "'unsafe-eval'"},
      {"no policy", kCsp, M, kHttps, {}},
      // X-Content-Type-Options.
      {"nosniff", kXcto, G, kHttps, {{kXcto, "nosniff"}}},
      {"nosniff in mixed case", kXcto, G, kHttps, {{kXcto, "NoSniff"}}},
      {"nosniff twice", kXcto, G, kHttps, {{kXcto, "nosniff"}, {kXcto, "nosniff"}}},
      {"another value", kXcto, W, kHttps, {{kXcto, "sniff"}}},
      {"an empty value", kXcto, W, kHttps, {{kXcto, ""}}},
      {"no X-Content-Type-Options", kXcto, M, kHttps, {}},
      // Framing: X-Frame-Options, or CSP frame-ancestors in its place.
      {"DENY", kXfo, G, kHttps, {{kXfo, "DENY"}}},
      {"sameorigin in lower case", kXfo, G, kHttps, {{kXfo, "sameorigin"}}},
      {"ALLOW-FROM", kXfo, W, kHttps, {{kXfo, "ALLOW-FROM https://a.example"}}, "ALLOW-FROM"},
      {"ALLOWALL", kXfo, W, kHttps, {{kXfo, "ALLOWALL"}}},
      {"DENY and SAMEORIGIN in two fields", kXfo, G, kHttps, {{kXfo, "DENY"}, {kXfo, "SAMEORIGIN"}}},
      {"two unknown values", kXfo, W, kHttps, {{kXfo, "foo, bar"}}},
      {"DENY twice in different case", kXfo, G, kHttps, {{kXfo, "DENY, deny"}}},
      {"ALLOWALL beside another value", kXfo, G, kHttps, {{kXfo, "ALLOWALL"}, {kXfo, "foo"}}},
      {"ALLOWALL twice is one value", kXfo, W, kHttps, {{kXfo, "ALLOWALL, allowall"}}},
      {"no framing rule at all", kXfo, M, kHttps, {}, "frame-ancestors"},
      {"frame-ancestors self in its place", kXfo, G, kHttps, {{kCsp, "frame-ancestors 'self'"}}},
      {"frame-ancestors none beside DENY", kXfo, G, kHttps,
       {{kCsp, "frame-ancestors 'none'"}, {kXfo, "DENY"}}},
      {"frame-ancestors of some hosts", kXfo, G, kHttps,
       {{kCsp, "frame-ancestors https://*.example.com"}}},
      {"frame-ancestors of every site", kXfo, M, kHttps, {{kCsp, "frame-ancestors *"}}, "any site"},
      {"frame-ancestors of every host", kXfo, M, kHttps, {{kCsp, "frame-ancestors https://*"}},
       "any site"},
      {"frame-ancestors of a scheme overrides DENY", kXfo, W, kHttps,
       {{kCsp, "frame-ancestors https:"}, {kXfo, "DENY"}}, "ignore"},
      // Referrer-Policy: the last known token counts.
      {"strict-origin-when-cross-origin", kReferrer, G, kHttps,
       {{kReferrer, "strict-origin-when-cross-origin"}}},
      {"no-referrer in capitals", kReferrer, G, kHttps, {{kReferrer, "No-Referrer"}}},
      {"unsafe-url", kReferrer, W, kHttps, {{kReferrer, "unsafe-url"}}, "unsafe-url"},
      {"no-referrer-when-downgrade", kReferrer, W, kHttps,
       {{kReferrer, "no-referrer-when-downgrade"}}, "no-referrer-when-downgrade"},
      {"a safe fallback last", kReferrer, G, kHttps, {{kReferrer, "unsafe-url, strict-origin"}}},
      {"an unsafe policy last", kReferrer, W, kHttps,
       {{kReferrer, "strict-origin"}, {kReferrer, "unsafe-url"}}, "unsafe-url"},
      {"an unknown policy", kReferrer, W, kHttps, {{kReferrer, "never"}}},
      {"no Referrer-Policy", kReferrer, M, kHttps, {}},
      // Permissions-Policy: any valid structured-field dictionary.
      {"features off and limited", kPermissions, G, kHttps,
       {{kPermissions, "geolocation=(), camera=(self \"https://a.example\")"}}},
      {"split over two fields", kPermissions, G, kHttps,
       {{kPermissions, "geolocation=()"}, {kPermissions, "microphone=()"}}},
      {"the old Feature-Policy syntax", kPermissions, W, kHttps,
       {{kPermissions, "geolocation 'none'"}}},
      {"a key in capitals", kPermissions, W, kHttps, {{kPermissions, "Camera=()"}}},
      {"a trailing comma", kPermissions, W, kHttps, {{kPermissions, "geolocation=(),"}}},
      {"no Permissions-Policy", kPermissions, M, kHttps, {}},
      // Cross-Origin-Opener-Policy.
      {"same-origin", kCoop, G, kHttps, {{kCoop, "same-origin"}}},
      {"same-origin-allow-popups", kCoop, G, kHttps, {{kCoop, "same-origin-allow-popups"}}},
      {"same-origin with a report-to", kCoop, G, kHttps,
       {{kCoop, "same-origin; report-to=\"coop\""}}},
      {"unsafe-none", kCoop, W, kHttps, {{kCoop, "unsafe-none"}}, "unsafe-none"},
      {"a quoted string, not a token", kCoop, W, kHttps, {{kCoop, "\"same-origin\""}}},
      {"two values", kCoop, W, kHttps, {{kCoop, "same-origin"}, {kCoop, "same-origin"}}},
      {"no Cross-Origin-Opener-Policy", kCoop, M, kHttps, {}},
      // Cross-Origin-Resource-Policy: exactly one of three values.
      {"same-site", kCorp, G, kHttps, {{kCorp, "same-site"}}},
      {"cross-origin", kCorp, G, kHttps, {{kCorp, "cross-origin"}}},
      {"a value in capitals", kCorp, W, kHttps, {{kCorp, "Same-Origin"}}},
      {"the field twice", kCorp, W, kHttps, {{kCorp, "same-origin"}, {kCorp, "same-origin"}}},
      {"no Cross-Origin-Resource-Policy", kCorp, M, kHttps, {}},
  };
  return rows;
}
// clang-format on

TEST(SecurityHeaders, AssessEachHeaderSetAsTheReadmeTableSays) {
  for (const HeaderRow& row : header_rows()) {
    SCOPED_TRACE(row.what);
    const SecurityHeaders result = assess_security_headers(map_of(row.fields), row.https);
    const HeaderAssessment& header = find(result, row.header);
    EXPECT_EQ(assessment_name(header.assessment), assessment_name(row.assessment));
    // A reason exactly when the header is not good.
    EXPECT_EQ(header.reason.empty(), header.assessment == Assessment::Good) << header.reason;
    if (row.in_reason != nullptr) {
      EXPECT_NE(header.reason.find(row.in_reason), std::string::npos) << header.reason;
    }
  }
}

TEST(SecurityHeaders, ListsAllEightHeadersInOrderWithTheirValuesAsReceived) {
  const SecurityHeaders result =
      assess_security_headers(map_of({{"x-frame-options", "DENY"},
                                      {"Content-Type", "text/html"},
                                      {"X-FRAME-OPTIONS", "SAMEORIGIN"},
                                      {"Referrer-Policy", "origin\x1b[31m"}}),
                              true);
  const std::vector<std::string> names{kHsts,     kCsp,         kXcto, kXfo,
                                       kReferrer, kPermissions, kCoop, kCorp};
  ASSERT_EQ(result.headers.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(result.headers[i].name, names[i]);
  EXPECT_EQ(find(result, kXfo).value, "DENY, SAMEORIGIN");     // repeated fields joined
  EXPECT_EQ(find(result, kReferrer).value, "origin\x1b[31m");  // escaping is the writer's
  EXPECT_FALSE(find(result, kHsts).present());
  EXPECT_EQ(find(result, kHsts).value, std::nullopt);
  EXPECT_TRUE(result.cookies.empty());
}

TEST(SecurityHeaders, NamesEveryWeaknessOfTheScriptSources) {
  const SecurityHeaders result = assess_security_headers(
      map_of({{kCsp, "script-src 'self' data: https: 'unsafe-inline' 'unsafe-eval'"}}), true);
  EXPECT_EQ(find(result, kCsp).reason,
            "script sources allow data:, so scripts from any origin may run; "
            "script sources allow 'unsafe-inline' without a nonce or hash; "
            "script sources allow 'unsafe-eval'");
}

struct CookieRow {
  const char* what;
  bool https;
  const char* field;
  // What the assessment should say.
  const char* name;
  bool secure;
  bool http_only;
  std::optional<std::string> same_site;
  Assessment assessment;
  const char* in_reason = nullptr;  // a fact the reason must name
};

TEST(SecurityHeaders, AssessEachCookieByItsAttributes) {
  constexpr bool kSecure = true;
  constexpr bool kHttpOnly = true;
  // clang-format off
  const CookieRow rows[] = {
      {"every attribute", kHttps, "id=1; Secure; HttpOnly; SameSite=Lax",
       "id", kSecure, kHttpOnly, "Lax", G},
      {"no Secure needed over http", kHttp, "id=1; SameSite=Strict",
       "id", !kSecure, !kHttpOnly, "Strict", G},
      {"no Secure over https", kHttps, "id=1; SameSite=Strict",
       "id", !kSecure, !kHttpOnly, "Strict", W, "Secure"},
      {"no SameSite", kHttps, "id=1; Secure",
       "id", kSecure, !kHttpOnly, std::nullopt, W, "SameSite"},
      {"a session name without HttpOnly", kHttps, "SESSIONID=abc; Secure; SameSite=Lax",
       "SESSIONID", kSecure, !kHttpOnly, "Lax", W, "HttpOnly"},
      {"a token name without HttpOnly", kHttp, "csrf_Token=x; Secure; SameSite=Strict",
       "csrf_Token", kSecure, !kHttpOnly, "Strict", W, "\"token\""},
      {"an auth name without HttpOnly", kHttps, "XAuth=x; Secure; SameSite=Strict",
       "XAuth", kSecure, !kHttpOnly, "Strict", W, "\"auth\""},
      {"a sid name with HttpOnly", kHttps, "sid=1; Secure; HttpOnly; SameSite=Lax",
       "sid", kSecure, kHttpOnly, "Lax", G},
      {"attribute names in lower case", kHttps, "auth=x; secure; httponly; samesite=none",
       "auth", kSecure, kHttpOnly, "none", G},
      {"an unknown SameSite", kHttps, "id=1; Secure; SameSite=Bogus",
       "id", kSecure, !kHttpOnly, "Bogus", W, "Bogus"},
      {"the last SameSite counts", kHttps, "id=1; Secure; SameSite=Lax; SameSite=",
       "id", kSecure, !kHttpOnly, "", W, "SameSite"},
      {"blanks around names and values", kHttps, "  theme  =  dark ; Secure ; SameSite = Lax ",
       "theme", kSecure, !kHttpOnly, "Lax", G},
      {"a value after Secure does not matter", kHttps, "lang=en; Secure=no; SameSite=Lax",
       "lang", kSecure, !kHttpOnly, "Lax", G},
      {"an empty name", kHttps, "=v; Secure; SameSite=Lax",
       "", kSecure, !kHttpOnly, "Lax", G},
      {"a value without a name", kHttp, "justavalue",
       "", !kSecure, !kHttpOnly, std::nullopt, W, "SameSite"},
      {"a comma does not start a second cookie", kHttp, "a=1, b=2; SameSite=Lax",
       "a", !kSecure, !kHttpOnly, "Lax", G},
      {"a date with a comma", kHttp, "id=1; Expires=Wed, 09 Jun 2027 10:18:14 GMT; SameSite=Lax",
       "id", !kSecure, !kHttpOnly, "Lax", G},
  };
  // clang-format on
  for (const CookieRow& row : rows) {
    SCOPED_TRACE(row.what);
    const SecurityHeaders result =
        assess_security_headers(map_of({{"Set-Cookie", row.field}}), row.https);
    ASSERT_EQ(result.cookies.size(), 1u);
    const CookieAssessment& cookie = result.cookies.front();
    EXPECT_EQ(cookie.name, row.name);
    EXPECT_EQ(cookie.secure, row.secure);
    EXPECT_EQ(cookie.http_only, row.http_only);
    EXPECT_EQ(cookie.same_site, row.same_site);
    EXPECT_EQ(assessment_name(cookie.assessment), assessment_name(row.assessment));
    EXPECT_EQ(cookie.reason.empty(), cookie.assessment == Assessment::Good) << cookie.reason;
    if (row.in_reason != nullptr) {
      EXPECT_NE(cookie.reason.find(row.in_reason), std::string::npos) << cookie.reason;
    }
  }
}

TEST(SecurityHeaders, NamesEveryShortcomingOfACookie) {
  const SecurityHeaders result = assess_security_headers(map_of({{"Set-Cookie", "token=1"}}), true);
  ASSERT_EQ(result.cookies.size(), 1u);
  const std::string& reason = result.cookies.front().reason;
  for (const char* fact : {"Secure", "SameSite", "HttpOnly"}) {
    EXPECT_NE(reason.find(fact), std::string::npos) << fact << " in " << reason;
  }
}

TEST(SecurityHeaders, ListsOneCookiePerFieldInOrderAndLeavesOutWhatBrowsersIgnore) {
  const SecurityHeaders result = assess_security_headers(
      map_of({{"Set-Cookie", "first=1; SameSite=Lax"},
              {"Set-Cookie", "bad\x01name=1; SameSite=Lax"},  // a control character
              {"set-cookie", "="},                            // neither name nor value
              {"Set-Cookie", "; Secure"},
              {"Set-Cookie", std::string(4097, 'x') + "=1"},  // longer than 4096 bytes
              {"SET-COOKIE", "second=2; SameSite=Lax"}}),
      false);
  ASSERT_EQ(result.cookies.size(), 2u);
  EXPECT_EQ(result.cookies[0].name, "first");
  EXPECT_EQ(result.cookies[1].name, "second");
}

}  // namespace
}  // namespace tarlix::report
