// What the WinHTTP transport sends for a request, which proxies it refuses,
// and the phases it reads from WinHTTP's status callbacks.
// Expected header fields and their base64 are written out by hand.
#include "http/winhttp_plan.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/parsed_url.hpp"

namespace tarlix::http {
namespace {

using testing_support::parsed_url;

// The request for `url` through the proxy `setting` ("" for none).
TransportRequest request(Method method, const char* url, const char* setting) {
  std::optional<ProxyServer> proxy;
  if (setting[0] != '\0') proxy = parse_proxy_url(setting).value();
  return TransportRequest{method, parsed_url(url), std::move(proxy), {}};
}

TEST(PlanWinHttpRequest, AddsHostAcceptAndTheCredentialsThatBelongToEachHop) {
  struct Case {
    const char* what;
    Method method;
    const char* url;
    const char* proxy;
    const char* verb;
    const char* server;
    std::uint16_t port;
    bool secure;
    const char* target;
    const char* fields;
    bool answers_challenge;
  };
  const Case cases[] = {
      {"plain http", Method::Head, "http://127.0.0.1:8080/a/b?x=1", "", "HEAD", "127.0.0.1", 8080,
       false, "/a/b?x=1", "Host: 127.0.0.1:8080\r\nAccept: */*\r\n", false},
      {"default ports stay out of Host", Method::Get, "https://example.com/", "", "GET",
       "example.com", 443, true, "/", "Host: example.com\r\nAccept: */*\r\n", false},
      {"an empty query keeps its question mark", Method::Get, "http://a.test/p?", "", "GET",
       "a.test", 80, false, "/p?", "Host: a.test\r\nAccept: */*\r\n", false},
      {"the fragment is never sent", Method::Get, "http://a.test/p#frag", "", "GET", "a.test", 80,
       false, "/p", "Host: a.test\r\nAccept: */*\r\n", false},
      {"IPv6: no brackets to connect, brackets in Host", Method::Get, "http://[::1]:9/", "", "GET",
       "::1", 9, false, "/", "Host: [::1]:9\r\nAccept: */*\r\n", false},
      {"URL credentials, decoded", Method::Get, "http://a%20b:p%40ss@a.test/", "", "GET", "a.test",
       80, false, "/", "Host: a.test\r\nAccept: */*\r\nAuthorization: Basic YSBiOnBAc3M=\r\n",
       false},
      {"a user without a password", Method::Get, "http://user@a.test/", "", "GET", "a.test", 80,
       false, "/", "Host: a.test\r\nAccept: */*\r\nAuthorization: Basic dXNlcjo=\r\n", false},
      {"a password without a user", Method::Get, "http://:pw@a.test/", "", "GET", "a.test", 80,
       false, "/", "Host: a.test\r\nAccept: */*\r\nAuthorization: Basic OnB3\r\n", false},
      {"non-ASCII credentials as UTF-8", Method::Get, "http://\xC3\xBC:p@a.test/", "", "GET",
       "a.test", 80, false, "/", "Host: a.test\r\nAccept: */*\r\nAuthorization: Basic w7w6cA==\r\n",
       false},
      {"http through a proxy: its credentials by hand", Method::Get, "http://a.test/",
       "http://puser:pw-x9y8@localhost:3128", "GET", "a.test", 80, false, "/",
       "Host: a.test\r\nAccept: */*\r\nProxy-Authorization: Basic cHVzZXI6cHcteDl5OA==\r\n", false},
      {"https through a proxy: no proxy field, the challenge is answered", Method::Get,
       "https://a.test/", "http://puser:pw-x9y8@localhost:3128", "GET", "a.test", 443, true, "/",
       "Host: a.test\r\nAccept: */*\r\n", true},
      {"https through a proxy without credentials", Method::Get, "https://a.test/",
       "localhost:3128", "GET", "a.test", 443, true, "/", "Host: a.test\r\nAccept: */*\r\n", false},
      {"both kinds of credentials over http", Method::Head, "http://user:s3cret@a.test/",
       "http://p:pw%25@proxy:1", "HEAD", "a.test", 80, false, "/",
       "Host: a.test\r\nAccept: */*\r\nAuthorization: Basic dXNlcjpzM2NyZXQ=\r\n"
       "Proxy-Authorization: Basic cDpwdyU=\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto plan = plan_winhttp_request(request(c.method, c.url, c.proxy));
    ASSERT_TRUE(plan.ok()) << plan.error().message();
    EXPECT_EQ(plan.value().verb, c.verb);
    EXPECT_EQ(plan.value().server, c.server);
    EXPECT_EQ(plan.value().port, c.port);
    EXPECT_EQ(plan.value().secure, c.secure);
    EXPECT_EQ(plan.value().target, c.target);
    EXPECT_EQ(plan.value().fields, c.fields);
    EXPECT_EQ(plan.value().proxy.has_value(), c.proxy[0] != '\0');
    EXPECT_EQ(plan.value().answers_proxy_challenge(), c.answers_challenge);
  }
}

TEST(PlanWinHttpRequest, RefusesAProxyOtherThanHttpAndNeverShowsItsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"socks5://u:secret@proxy:1080",
       "the proxy socks5://u:***@proxy:1080 uses socks5, which this build cannot use: only http "
       "proxies are supported"},
      {"https://proxy:443",
       "the proxy https://proxy:443 uses https, which this build cannot use: only http proxies "
       "are supported"},
  };
  for (const auto& [setting, message] : cases) {
    auto plan = plan_winhttp_request(request(Method::Get, "http://a.test/", setting));
    ASSERT_FALSE(plan.ok()) << setting;
    EXPECT_EQ(plan.error().message(), message);
  }
}

TEST(PhaseTimings, SplitsTheExchangeAtTheInstantsOfItsEvents) {
  using Instant = ExchangeInstants::Instant;
  using E = ExchangeEvent;
  const Instant t0{};
  auto at = [&](int ms) -> Instant { return t0 + std::chrono::milliseconds(ms); };
  auto ms = [](int n) -> std::optional<Duration> {
    return Duration::from_nanos(static_cast<std::uint64_t>(n) * 1'000'000u);
  };
  const std::optional<Duration> none;

  // The events of an exchange as they happen, each with its instant in
  // milliseconds; the exchange starts at `started` and ends at `finished`.
  struct Case {
    const char* what;
    int started;
    std::vector<std::pair<ExchangeEvent, int>> events;
    int finished;
    bool tls;
    PhaseTimings expected;
  };
  const Case cases[] = {
      {"a new plain connection",
       0,
       {{E::Resolving, 1},
        {E::Resolved, 3},
        {E::Connecting, 3},
        {E::Connected, 7},
        {E::Sent, 8},
        {E::ResponseReceived, 12},
        {E::HeadersAvailable, 13},
        {E::ResponseReceived, 15}},
       20,
       false,
       {ms(2), ms(4), none, ms(4), ms(8), ms(20)}},
      {"a new TLS connection: the handshake is inside the connect",
       0,
       {{E::Resolving, 1},
        {E::Resolved, 3},
        {E::Connecting, 3},
        {E::Connected, 47},
        {E::Sent, 48},
        {E::ResponseReceived, 52},
        {E::HeadersAvailable, 53}},
       60,
       true,
       {ms(2), ms(44), none, ms(4), ms(8), ms(60)}},
      {"a reused TLS connection",
       0,
       {{E::Sent, 1}, {E::ResponseReceived, 5}, {E::HeadersAvailable, 6}},
       9,
       true,
       {ms(0), ms(0), ms(0), ms(4), ms(4), ms(9)}},
      {"a reused plain connection",
       0,
       {{E::Sent, 1}, {E::ResponseReceived, 5}, {E::HeadersAvailable, 6}},
       9,
       false,
       {ms(0), ms(0), none, ms(4), ms(4), ms(9)}},
      {"no lookup reported, no RESPONSE_RECEIVED: the head's arrival instead",
       0,
       {{E::Connecting, 2}, {E::Connected, 4}, {E::Sent, 5}, {E::HeadersAvailable, 9}},
       9,
       false,
       {none, ms(2), none, ms(4), ms(0), ms(9)}},
      {"a response received before the request was sent is not its first byte",
       0,
       {{E::ResponseReceived, 1}, {E::Sent, 2}, {E::ResponseReceived, 6}, {E::HeadersAvailable, 7}},
       10,
       false,
       {ms(0), ms(0), none, ms(4), ms(4), ms(10)}},
      {"sent again after a proxy's 407: the first byte and transfer of the last round",
       0,
       {{E::Resolving, 1},
        {E::Resolved, 3},
        {E::Connecting, 3},
        {E::Connected, 7},
        {E::Sent, 8},
        {E::ResponseReceived, 12},
        {E::HeadersAvailable, 13},
        {E::SendingAgain, 14},
        {E::Sent, 15},
        {E::ResponseReceived, 21},
        {E::HeadersAvailable, 22}},
       30,
       false,
       {ms(2), ms(4), none, ms(6), ms(9), ms(30)}},
      {"sent again, and nothing heard of the new request: its phases are unknown",
       0,
       {{E::Sent, 1}, {E::ResponseReceived, 5}, {E::HeadersAvailable, 6}, {E::SendingAgain, 7}},
       9,
       false,
       {ms(0), ms(0), none, none, none, ms(9)}},
      {"instants out of order give zero, never a negative span",
       10,
       {{E::Resolving, 5},
        {E::Resolved, 4},
        {E::Connecting, 6},
        {E::Connected, 6},
        {E::Sent, 8},
        {E::ResponseReceived, 7},
        {E::HeadersAvailable, 8}},
       9,
       false,
       {ms(0), ms(0), none, ms(0), ms(2), ms(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExchangeInstants instants;
    instants.started = at(c.started);
    for (const auto& [event, when] : c.events) note_event(instants, event, at(when));
    instants.finished = at(c.finished);
    const PhaseTimings t = phase_timings(instants, c.tls);
    EXPECT_EQ(t.name_lookup, c.expected.name_lookup);
    EXPECT_EQ(t.connect, c.expected.connect);
    EXPECT_EQ(t.tls_handshake, c.expected.tls_handshake);
    EXPECT_EQ(t.first_byte, c.expected.first_byte);
    EXPECT_EQ(t.transfer, c.expected.transfer);
    EXPECT_EQ(t.total, c.expected.total);
  }
}

}  // namespace
}  // namespace tarlix::http
