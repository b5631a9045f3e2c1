#include "http/redirect.hpp"

#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

#include "support/parsed_url.hpp"

namespace tarlix::http {
namespace {

using testing_support::parsed_url;

HeaderMap location(const char* value) {
  HeaderMap headers;
  headers.append("Content-Length", "0");
  headers.append("location", value);
  return headers;
}

TEST(IsRedirectStatus, OnlyTheFiveFollowedStatuses) {
  for (std::uint16_t code : std::initializer_list<std::uint16_t>{301, 302, 303, 307, 308}) {
    EXPECT_TRUE(is_redirect_status(code)) << code;
  }
  for (std::uint16_t code :
       std::initializer_list<std::uint16_t>{200, 300, 304, 305, 306, 309, 399, 201}) {
    EXPECT_FALSE(is_redirect_status(code)) << code;
  }
}

TEST(RedirectTarget, ResolvesLocationAgainstTheCurrentUrl) {
  const url::Url current = parsed_url("http://a.test:8080/dir/page?q=1");
  struct Case {
    const char* location;
    const char* target;
  };
  const Case cases[] = {
      {"/next", "http://a.test:8080/next"},        {"other", "http://a.test:8080/dir/other"},
      {"?q=2", "http://a.test:8080/dir/page?q=2"}, {"//b.test/x", "http://b.test/x"},
      {"https://C.TEST/", "https://c.test/"},      {"  /spaced  ", "http://a.test:8080/spaced"},
  };
  for (const Case& c : cases) {
    auto target = redirect_target(location(c.location), current);
    ASSERT_TRUE(target.ok()) << c.location;
    EXPECT_EQ(target.value().href(), c.target) << c.location;
  }
}

TEST(RedirectTarget, MissingOrBrokenLocationMakesTheResponseFinalWithTheReason) {
  const url::Url current = parsed_url("http://a.test/");
  HeaderMap none;
  none.append("Content-Type", "text/html");
  struct Case {
    const HeaderMap headers;
    const char* reason;
  };
  const Case cases[] = {
      {none, "no Location field"},
      {location("http://[::1"),
       "the Location field \"http://[::1\" is not a valid URL: invalid IPv6 address"},
      {location("http://a.test:99999/"),
       "the Location field \"http://a.test:99999/\" is not a valid URL: invalid port number"},
      // Shown on one line, without the password, quotes escaped.
      {location("http://u:pw-secret@[x\n\"/"),
       "the Location field \"http://u:***@[x\\n\\\"/\" is not a valid URL: invalid IPv6 address"},
  };
  for (const Case& c : cases) {
    auto target = redirect_target(c.headers, current);
    ASSERT_FALSE(target.ok()) << c.reason;
    EXPECT_EQ(target.error().message(), c.reason);
  }
}

TEST(RedirectCount, FailsWhenItReachesItsLimit) {
  RedirectCount redirects(5);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(redirects.record().ok()) << i;
  auto fifth = redirects.record();
  ASSERT_FALSE(fifth.ok());
  EXPECT_EQ(fifth.error().message(), "too many redirects (5)");
  EXPECT_EQ(redirects.count(), 5u);
}

}  // namespace
}  // namespace tarlix::http
