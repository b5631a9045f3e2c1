// The client's own rules, over a scripted transport: redirects, the chain
// limit, the proxy of each hop and the two time limits.
#include "http/http_client.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "http/certificate_failure.hpp"
#include "scripted_resolver.hpp"
#include "support/scripted_transport.hpp"
#include "support/parsed_url.hpp"

namespace tarlix::http {
namespace {

using testing_support::parsed_url;

class HttpClientTest : public ::testing::Test {
 protected:
  HttpClient make_client(ProxySettings proxies = {}, ClientSettings settings = {}) {
    auto transport = std::make_unique<ScriptedTransport>();
    transport_ = transport.get();
    return HttpClient(std::move(transport), std::move(proxies), std::move(settings));
  }

  // http://a.test/0 redirects to /1, ... up to /<hops>, which answers 200.
  void script_chain(int hops, std::uint16_t status = 302) {
    for (int i = 0; i < hops; ++i) {
      transport_->answers["http://a.test/" + std::to_string(i)] = {
          status, {{"Location", "/" + std::to_string(i + 1)}}, "moved"};
    }
    transport_->answers["http://a.test/" + std::to_string(hops)] = {200, {}, "<html>page</html>"};
  }

  ScriptedTransport* transport_ = nullptr;
};

TEST_F(HttpClientTest, FollowsFourRedirectsKeepingTheMethod) {
  for (Method method : {Method::Head, Method::Get}) {
    HttpClient client = make_client();
    script_chain(4);
    auto response = client.send(method, parsed_url("http://a.test/0"));
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(response.value().status_code, 200);
    ASSERT_EQ(transport_->sent.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(transport_->sent[i].url, "http://a.test/" + std::to_string(i));
      EXPECT_EQ(transport_->sent[i].method, method);
    }
  }
}

TEST_F(HttpClientTest, EveryRedirectStatusIsFollowed) {
  for (std::uint16_t status : std::initializer_list<std::uint16_t>{301, 302, 303, 307, 308}) {
    HttpClient client = make_client();
    script_chain(1, status);
    auto response = client.send(Method::Head, parsed_url("http://a.test/0"));
    ASSERT_TRUE(response.ok());
    EXPECT_EQ(response.value().status_code, 200) << status;
    EXPECT_EQ(transport_->sent.back().method, Method::Head) << status;
  }
}

TEST_F(HttpClientTest, AFifthRedirectFailsTheRequest) {
  HttpClient client = make_client();
  script_chain(5);
  auto response = client.send(Method::Get, parsed_url("http://a.test/0"));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "too many redirects (5)");
  EXPECT_EQ(transport_->sent.size(), 5u);  // the fifth redirect is not followed
}

TEST_F(HttpClientTest, ARedirectWithoutUsableLocationIsTheFinalResponse) {
  for (const char* location : {"", "http://[broken"}) {
    HttpClient client = make_client();
    ScriptedTransport::Answer answer{302, {}, "here"};
    if (*location != '\0') answer.fields.emplace_back("Location", location);
    transport_->answers["http://a.test/"] = answer;
    auto response = client.send(Method::Get, parsed_url("http://a.test/"));
    ASSERT_TRUE(response.ok());
    EXPECT_EQ(response.value().status_code, 302);
    EXPECT_EQ(transport_->sent.size(), 1u);
    StringSink body;
    ASSERT_TRUE(client.read_body(body).ok());
    EXPECT_EQ(body.text, "here");
  }
}

TEST_F(HttpClientTest, RedirectBodiesAreDroppedAndTheFinalBodyIsKept) {
  HttpClient client = make_client();
  script_chain(2);
  ASSERT_TRUE(client.send(Method::Get, parsed_url("http://a.test/0")).ok());
  StringSink body;
  ASSERT_TRUE(client.read_body(body).ok());
  EXPECT_EQ(body.text, "<html>page</html>");
  ASSERT_EQ(transport_->reads.size(), 3u);
  EXPECT_FALSE(transport_->reads[0].first);
  EXPECT_FALSE(transport_->reads[1].first);
  EXPECT_TRUE(transport_->reads[2].first);
}

TEST_F(HttpClientTest, EachHopChoosesItsOwnProxy) {
  ProxySettings proxies;
  proxies.http = read_proxy_setting("proxy:3128");
  proxies.https = read_proxy_setting("http://tls-proxy:3128");
  proxies.no_proxy = parse_no_proxy("b.test");
  HttpClient client = make_client(proxies);
  transport_->answers["http://a.test/"] = {301, {{"Location", "http://b.test/"}}, ""};
  transport_->answers["http://b.test/"] = {307, {{"Location", "https://c.test/"}}, ""};
  transport_->answers["https://c.test/"] = {200, {}, ""};
  ASSERT_TRUE(client.send(Method::Head, parsed_url("http://a.test/")).ok());
  ASSERT_EQ(transport_->sent.size(), 3u);
  EXPECT_EQ(transport_->sent[0].proxy, "http://proxy:3128");
  EXPECT_EQ(transport_->sent[1].proxy, "");
  EXPECT_EQ(transport_->sent[2].proxy, "http://tls-proxy:3128");
}

TEST_F(HttpClientTest, OnlyDirectRequestsToTheKnownHostAndPortCarryItsAddresses) {
  const std::vector<IpAddress> known = {
      IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
      IpAddress::v4({192, 0, 2, 1})};
  ClientSettings settings;
  settings.known_host = HostAddresses{"a.test", 80, known};
  settings.redirect_limit = 10;
  ProxySettings proxies;
  proxies.https = read_proxy_setting("http://tls-proxy:3128");
  HttpClient client = make_client(proxies, settings);
  const std::pair<const char*, const char*> hops[] = {
      {"http://a.test/", "http://a.test:80/same"},    // the default port written out
      {"http://a.test/same", "http://b.test/"},       // another host
      {"http://b.test/", "http://a.test:8080/"},      // another port
      {"http://a.test:8080/", "https://a.test:80/"},  // through the https proxy
      {"https://a.test:80/", "http://a.test/last"},   // back to the known one
  };
  for (const auto& [from, to] : hops) transport_->answers[from] = {302, {{"Location", to}}, ""};
  transport_->answers["http://a.test/last"] = {200, {}, ""};
  ASSERT_TRUE(client.send(Method::Head, parsed_url("http://a.test/")).ok());
  ASSERT_EQ(transport_->sent.size(), 6u);
  const bool carried[] = {true, true, false, false, false, true};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(transport_->sent[i].url);
    EXPECT_EQ(transport_->sent[i].addresses, carried[i] ? known : std::vector<IpAddress>());
  }
}

TEST_F(HttpClientTest, AProxyThatCannotBeReachedGivesWayToTheNextOfTheList) {
  struct Case {
    const char* what;
    const char* list;                     // the script's answer
    std::map<std::string, bool> failing;  // proxy URL -> cannot be reached
    std::vector<std::string> tried;       // the proxies handed to the transport
    std::string outcome;                  // the proxy of the last exchange as shown, or the error
    bool ok;
  };
  const Case cases[] = {
      {"the second serves",
       "PROXY a:1; PROXY b:2",
       {{"http://a:1", true}},
       {"http://a:1", "http://b:2"},
       "http://b:2",
       true},
      {"direct serves", "PROXY a:1; DIRECT", {{"http://a:1", true}}, {"http://a:1", ""}, "", true},
      {"the first serves", "PROXY a:1; PROXY b:2", {}, {"http://a:1"}, "http://a:1", true},
      {"none serves",
       "PROXY a:1; PROXY b:2",
       {{"http://a:1", true}, {"http://b:2", true}},
       {"http://a:1", "http://b:2"},
       "failed at http://b:2",
       false},
      {"a failure past the proxy ends the request",
       "PROXY a:1; PROXY b:2",
       {{"http://a:1", false}},
       {"http://a:1"},
       "failed at http://a:1",
       false},
      {"a setting that is no URL never reaches the transport",
       "PROXY u:pw@[bad; PROXY b:2",
       {},
       {"http://b:2"},
       "http://b:2",
       true},
      {"a setting that is no URL, last, fails the request",
       "PROXY u:pw@[bad",
       {},
       {},
       "the proxy u:***@[bad is not a valid URL: invalid IPv6 address",
       false},
  };
  for (const Case& c : cases) {
    std::vector<Asked> asked;
    auto resolver = std::make_unique<ScriptedResolver>(asked);
    resolver->answers.insert_or_assign(platform::AutoProxyMethod::Script,
                                       platform::AutoProxyAnswer{false, c.list, ""});
    auto transport = std::make_unique<ScriptedTransport>();
    ScriptedTransport& scripted = *transport;
    scripted.failing_proxies = c.failing;
    scripted.answers["http://a.test/"] = {200, {}, ""};
    HttpClient client(std::move(transport),
                      ProxyRouter({}, {false, "http://pac.test/"}, std::move(resolver)), {});
    auto response = client.send(Method::Head, parsed_url("http://a.test/"));
    EXPECT_EQ(response.ok(), c.ok) << c.what;
    std::vector<std::string> tried;
    for (const Sent& sent : scripted.sent) tried.push_back(sent.proxy);
    EXPECT_EQ(tried, c.tried) << c.what;
    if (c.ok) {
      EXPECT_EQ(client.last_exchange().connection.proxy, c.outcome) << c.what;
    } else {
      EXPECT_EQ(response.error().message(), c.outcome) << c.what;
    }
  }
}

TEST_F(HttpClientTest, RedirectsShareOneDeadlineAndTheBodyGetsItsOwn) {
  ClientSettings settings;
  settings.request_time_limit = std::chrono::hours(1);
  settings.body_time_limit = std::chrono::hours(2);
  HttpClient client = make_client({}, settings);
  script_chain(3);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.send(Method::Get, parsed_url("http://a.test/0")).ok());
  StringSink body;
  ASSERT_TRUE(client.read_body(body).ok());
  const auto after = std::chrono::steady_clock::now();

  const Deadline head_deadline = transport_->sent[0].deadline;
  EXPECT_GE(head_deadline, before + std::chrono::hours(1));
  EXPECT_LE(head_deadline, after + std::chrono::hours(1));
  for (const Sent& s : transport_->sent) EXPECT_EQ(s.deadline, head_deadline);
  EXPECT_EQ(transport_->reads[0].second, head_deadline);  // dropping a redirect body
  EXPECT_GE(transport_->reads.back().second, before + std::chrono::hours(2));
}

TEST_F(HttpClientTest, TheRedirectsOfARequestShareOneProxyScriptTimeLimit) {
  // Every hop asks the script anew (each URL has its own answer), and all
  // asks of one request end by one deadline: the script time limit from the
  // request's start, which leaves the rest of the request's time to the
  // last hop however many hops there are.
  std::vector<Asked> asked;
  auto resolver = std::make_unique<ScriptedResolver>(asked);
  resolver->answers.insert_or_assign(platform::AutoProxyMethod::Script,
                                     platform::AutoProxyAnswer{true, "", ""});
  auto transport = std::make_unique<ScriptedTransport>();
  transport_ = transport.get();
  ClientSettings settings;
  settings.request_time_limit = std::chrono::seconds(10);
  HttpClient client(
      std::move(transport),
      ProxyRouter({}, {false, "http://pac.test/"}, std::move(resolver), std::chrono::seconds(5)),
      settings);
  script_chain(4);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.send(Method::Head, parsed_url("http://a.test/0")).ok());
  const auto after = std::chrono::steady_clock::now();

  ASSERT_EQ(asked.size(), 5u);
  const Deadline lookup_deadline = asked[0].deadline;
  EXPECT_GE(lookup_deadline, before + std::chrono::seconds(5));
  EXPECT_LE(lookup_deadline, after + std::chrono::seconds(5));
  for (const Asked& a : asked) EXPECT_EQ(a.deadline, lookup_deadline) << a.url;
  // The head's own deadline stays the request's 10 s.
  EXPECT_GE(transport_->sent.back().deadline, before + std::chrono::seconds(10));
}

TEST_F(HttpClientTest, RecordsEveryRedirectWithoutPasswords) {
  HttpClient client = make_client();
  transport_->answers["http://u:pw@a.test/"] = {301, {{"Location", "/next"}}, ""};
  transport_->answers["http://u:pw@a.test/next"] = {
      308, {{"Location", "https://v:secret@b.test/x?q"}}, ""};
  transport_->answers["https://v:secret@b.test/x?q"] = {200, {}, ""};
  auto response = client.send(Method::Get, parsed_url("http://u:pw@a.test/"));
  ASSERT_TRUE(response.ok());
  const std::vector<RedirectHop>& hops = response.value().redirects;
  ASSERT_EQ(hops.size(), 2u);
  EXPECT_EQ(hops[0].url, "http://u:***@a.test/");
  EXPECT_EQ(hops[0].status, 301);
  EXPECT_EQ(hops[0].location, "http://u:***@a.test/next");
  EXPECT_EQ(hops[1].url, "http://u:***@a.test/next");
  EXPECT_EQ(hops[1].status, 308);
  EXPECT_EQ(hops[1].location, "https://v:***@b.test/x?q");
}

TEST_F(HttpClientTest, ARedirectToAnotherSchemeFailsTheRequest) {
  HttpClient client = make_client();
  transport_->answers["http://a.test/"] = {302, {{"Location", "ftp://a.test/file"}}, ""};
  auto response = client.send(Method::Head, parsed_url("http://a.test/"));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "redirect to unsupported scheme ftp");
  EXPECT_EQ(transport_->sent.size(), 1u);
}

TEST_F(HttpClientTest, TransportFailuresComeBackAsErrors) {
  HttpClient client = make_client();
  transport_->fail_send = Error("Connection refused");
  auto response = client.send(Method::Head, parsed_url("http://a.test/"));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "Connection refused");
}

TEST_F(HttpClientTest, ARejectedCertificateIsJudgedAtTheClientsWallClock) {
  using namespace std::chrono;
  CertificateInfo certificate;
  certificate.subject = "CN=a.test";
  certificate.not_before = sys_days{2026y / 1 / 1};
  certificate.not_after = sys_days{2026y / 12 / 1};
  auto rejection = std::make_shared<CertificateRejection>();
  rejection->problem = CertificateProblem::Expired;
  rejection->concerned = certificate;
  rejection->presented = certificate;
  struct Case {
    sys_days now;
    const char* cause;
  };
  const Case cases[] = {
      {sys_days{2026y / 12 / 13}, "certificate expired on 2026-12-01T00:00:00Z (12 days ago)"},
      {sys_days{2027y / 1 / 1}, "certificate expired on 2026-12-01T00:00:00Z (31 days ago)"},
  };
  for (const Case& c : cases) {
    auto transport = std::make_unique<ScriptedTransport>();
    transport->fail_send = Error("the certificate was not accepted").with_detail(rejection);
    HttpClient client(std::move(transport), ProxySettings{}, ClientSettings{},
                      [&] { return system_clock::time_point(c.now); });
    auto response = client.send(Method::Get, parsed_url("https://a.test/"));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().message(), c.cause);
    ASSERT_NE(response.error().cause(), nullptr);
    EXPECT_EQ(response.error().cause()->message(), "the certificate was not accepted");
  }
}

}  // namespace
}  // namespace tarlix::http
