#include "http/proxy.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "logging/log.hpp"
#include "support/captured_fd.hpp"
#include "support/log_capture.hpp"

namespace tarlix::http {
namespace {

using Env = std::map<std::string, std::string>;

EnvLookup lookup(const Env& env) {
  return [env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

std::optional<platform::SystemProxy> no_system_proxy() { return std::nullopt; }

std::uint16_t default_port(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// The URL of the proxy that select_proxy chooses; "" for a direct connection.
std::string chosen(const ProxySettings& settings, std::string_view scheme, std::string_view host,
                   std::uint16_t port) {
  const std::optional<ProxySetting> proxy = select_proxy(settings, scheme, host, port);
  return proxy ? proxy->url : "";
}

struct Case {
  const char* what;
  Env env;
  const char* scheme;
  const char* host;
  const char* proxy;  // expected; "" for direct
};

TEST(SelectProxy, FollowsTheEnvironment) {
  const Case cases[] = {
      {"nothing set", {}, "http", "a.test", ""},
      {"HTTP_PROXY for http", {{"HTTP_PROXY", "http://p:1"}}, "http", "a.test", "http://p:1"},
      {"HTTP_PROXY not for https", {{"HTTP_PROXY", "http://p:1"}}, "https", "a.test", ""},
      {"lower-case http_proxy", {{"http_proxy", "http://p:2"}}, "http", "a.test", "http://p:2"},
      {"upper case first",
       {{"HTTP_PROXY", "http://p:1"}, {"http_proxy", "http://p:2"}},
       "http",
       "a.test",
       "http://p:1"},
      {"empty value counts as unset",
       {{"HTTP_PROXY", ""}, {"http_proxy", "http://p:2"}},
       "http",
       "a.test",
       "http://p:2"},
      {"HTTPS_PROXY for https", {{"HTTPS_PROXY", "http://p:3"}}, "https", "a.test", "http://p:3"},
      {"https_proxy for https", {{"https_proxy", "http://p:3"}}, "https", "a.test", "http://p:3"},
      {"ALL_PROXY for http", {{"ALL_PROXY", "socks5://p:4"}}, "http", "a.test", "socks5://p:4"},
      {"all_proxy for https", {{"all_proxy", "socks5://p:4"}}, "https", "a.test", "socks5://p:4"},
      {"own scheme before ALL_PROXY",
       {{"ALL_PROXY", "http://p:4"}, {"HTTPS_PROXY", "http://p:3"}},
       "https",
       "a.test",
       "http://p:3"},
      {"NO_PROXY names the host",
       {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "a.test"}},
       "http",
       "a.test",
       ""},
      {"no_proxy in lower case",
       {{"HTTP_PROXY", "http://p:1"}, {"no_proxy", "a.test"}},
       "http",
       "a.test",
       ""},
      {"NO_PROXY applies to ALL_PROXY",
       {{"ALL_PROXY", "http://p:4"}, {"NO_PROXY", "a.test"}},
       "https",
       "a.test",
       ""},
      {"NO_PROXY host:port on the scheme's default port",
       {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "a.test:80"}},
       "http",
       "a.test",
       ""},
      {"NO_PROXY host:port on another port",
       {{"HTTPS_PROXY", "http://p:3"}, {"NO_PROXY", "a.test:80"}},
       "https",
       "a.test",
       "http://p:3"},
      {"NO_PROXY names another host",
       {{"HTTP_PROXY", "http://p:1"}, {"NO_PROXY", "b.test"}},
       "http",
       "a.test",
       "http://p:1"},
      {"CGI ignores HTTP_PROXY",
       {{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://evil:1"}},
       "http",
       "a.test",
       ""},
      {"CGI ignores http_proxy",
       {{"REQUEST_METHOD", "GET"}, {"http_proxy", "http://evil:1"}},
       "http",
       "a.test",
       ""},
      {"CGI keeps ALL_PROXY for http",
       {{"REQUEST_METHOD", ""}, {"HTTP_PROXY", "http://evil:1"}, {"ALL_PROXY", "http://p:4"}},
       "http",
       "a.test",
       "http://p:4"},
      {"CGI keeps HTTPS_PROXY",
       {{"REQUEST_METHOD", "POST"}, {"HTTPS_PROXY", "http://p:3"}},
       "https",
       "a.test",
       "http://p:3"},
  };
  for (const Case& c : cases) {
    ProxySettings settings = read_proxy_settings(lookup(c.env), no_system_proxy);
    EXPECT_EQ(chosen(settings, c.scheme, c.host, default_port(c.scheme)), c.proxy) << c.what;
  }
}

TEST(ParseProxyUrl, ReadsTheKindHostPortAndCredentials) {
  struct Parsed {
    const char* setting;
    const char* url;
    const char* scheme;
    const char* host;
    std::uint16_t port;
    const char* username;
    const char* password;
  };
  const Parsed cases[] = {
      {"localhost:3128", "http://localhost:3128", "http", "localhost", 3128, "", ""},
      {"http://localhost:3128", "http://localhost:3128", "http", "localhost", 3128, "", ""},
      {"HTTP://Proxy.Corp:8080/", "HTTP://Proxy.Corp:8080/", "http", "proxy.corp", 8080, "", ""},
      {"http://proxy.corp", "http://proxy.corp", "http", "proxy.corp", 1080, "", ""},
      {"proxy.corp", "http://proxy.corp", "http", "proxy.corp", 1080, "", ""},
      {"http://proxy.corp:80", "http://proxy.corp:80", "http", "proxy.corp", 80, "", ""},
      {"https://secure.corp", "https://secure.corp", "https", "secure.corp", 443, "", ""},
      {"https://secure.corp:443", "https://secure.corp:443", "https", "secure.corp", 443, "", ""},
      {"socks5://s:1081", "socks5://s:1081", "socks5", "s", 1081, "", ""},
      {"socks5://s", "socks5://s", "socks5", "s", 1080, "", ""},
      {"http://u:p@proxy.corp:80/", "http://u:p@proxy.corp:80/", "http", "proxy.corp", 80, "u",
       "p"},
      {"[::1]:3128", "http://[::1]:3128", "http", "[::1]", 3128, "", ""},
      {"http://[::1]", "http://[::1]", "http", "[::1]", 1080, "", ""},
      {"http://puser:pw%3Ax@proxy:1", "http://puser:pw%3Ax@proxy:1", "http", "proxy", 1, "puser",
       "pw:x"},
      {"only-user@proxy:1", "http://only-user@proxy:1", "http", "proxy", 1, "only-user", ""},
  };
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.setting);
    auto proxy = parse_proxy_url(c.setting);
    ASSERT_TRUE(proxy.ok()) << proxy.error().message();
    EXPECT_EQ(proxy.value().url, c.url);
    EXPECT_EQ(proxy.value().scheme, c.scheme);
    EXPECT_EQ(proxy.value().host, c.host);
    EXPECT_EQ(proxy.value().port, c.port);
    EXPECT_EQ(proxy.value().username, c.username);
    EXPECT_EQ(proxy.value().password, c.password);
  }
}

TEST(ParseProxyUrl, FailsWithTheReasonAndNeverShowsThePassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://p:pw-in-proxy@[bad",
       "the proxy http://p:***@[bad is not a valid URL: invalid IPv6 address"},
      {"p:pw-in-proxy@[bad", "the proxy p:***@[bad is not a valid URL: invalid IPv6 address"},
      {"http://proxy:99999",
       "the proxy http://proxy:99999 is not a valid URL: invalid port number"},
      {"socks5://", "the proxy socks5:// is not a valid URL: no host"},
  };
  for (const auto& [setting, message] : cases) {
    auto proxy = parse_proxy_url(setting);
    ASSERT_FALSE(proxy.ok()) << setting;
    EXPECT_EQ(proxy.error().message(), message);
    // The setting keeps its failure for the request that chooses it.
    const ProxySetting read = read_proxy_setting(setting);
    ASSERT_FALSE(read.server.ok()) << setting;
    EXPECT_EQ(read.server.error().message(), message);
  }
}

TEST(BypassesProxy, MatchesNamesSuffixesLiteralsBlocksAndPorts) {
  struct Bypass {
    const char* no_proxy;
    const char* host;  // a network name: an IPv6 address without brackets
    std::uint16_t port;
    bool bypass;
  };
  const Bypass cases[] = {
      {"*", "anything.test", 80, true},
      {"example.com", "example.com", 80, true},
      {"example.com", "www.example.com", 80, true},
      {"example.com", "badexample.com", 80, false},
      {".example.com", "example.com", 80, true},
      {".example.com", "a.b.example.com", 80, true},
      {"*.example.com", "www.example.com", 80, true},
      {"EXAMPLE.COM", "www.example.com", 80, true},
      {"example.com", "example.com.", 80, true},
      {"www.example.com", "example.com", 80, false},
      {" a.test , b.test ", "b.test", 80, true},
      {"a.test,,b.test", "c.test", 80, false},
      {"127.0.0.1", "127.0.0.1", 80, true},
      {"127.0.0.1", "127.0.0.2", 80, false},
      {"::1", "::1", 80, true},
      {"[::1]", "::1", 80, true},
      {"::1", "::2", 80, false},
      {"0:0:0:0:0:0:0:1", "::1", 80, true},
      {"", "a.test", 80, false},
      // Address blocks, for hosts written as addresses.
      {"127.0.0.0/8", "127.0.0.1", 80, true},
      {"127.0.0.0/8", "127.255.255.254", 443, true},
      {"127.0.0.0/8", "128.0.0.1", 80, false},
      {"10.0.0.0/8,.corp", "10.20.30.40", 80, true},
      {"10.0.0.0/8,.corp", "intranet.corp", 80, true},
      {"10.0.0.0/8,.corp", "11.0.0.1", 80, false},
      {"192.168.4.0/22", "192.168.7.255", 80, true},
      {"192.168.4.0/22", "192.168.8.0", 80, false},
      {"192.168.4.7/22", "192.168.5.1", 80, true},  // host bits of the entry do not matter
      {"0.0.0.0/0", "203.0.113.9", 80, true},
      {"0.0.0.0/0", "::1", 80, false},
      {"10.0.0.1/32", "10.0.0.1", 80, true},
      {"10.0.0.1/32", "10.0.0.2", 80, false},
      {"::1/128", "::1", 80, true},
      {"::1/128", "::2", 80, false},
      {"[fe80::]/10", "febf::1", 80, true},
      {"fe80::/10", "fec0::1", 80, false},
      {"2001:db8::/32", "2001:db8:ffff::1", 80, true},
      {"::/0", "127.0.0.1", 80, false},
      {"10.0.0.0/8", "::ffff:10.0.0.1", 80, false},
      {"10.0.0.0/8", "ten.example", 80, false},
      {"10.0.0.0/33", "10.0.0.1", 80, false},
      {"10/8", "10.0.0.1", 80, false},
      // Host and port: that port only.
      {"host:8080", "host", 8080, true},
      {"host:8080", "host", 80, false},
      {"host:8080", "www.host", 8080, true},
      {".corp:8443", "a.corp", 8443, true},
      {".corp:8443", "a.corp", 443, false},
      {"127.0.0.1:9000", "127.0.0.1", 9000, true},
      {"127.0.0.1:9000", "127.0.0.1", 9001, false},
      {"[::1]:8080", "::1", 8080, true},
      {"[::1]:8080", "::1", 8081, false},
      {"*:8080", "anything.test", 8080, true},
      {"*:8080", "anything.test", 80, false},
      {"host:http", "host", 80, false},
      {"host:", "host", 80, false},
      {"host:65536", "host", 0, false},
  };
  for (const Bypass& c : cases) {
    EXPECT_EQ(bypasses_proxy(parse_no_proxy(c.no_proxy), c.host, c.port), c.bypass)
        << "NO_PROXY=" << c.no_proxy << " host=" << c.host << " port=" << c.port;
  }
}

TEST(MatchesProxyOverride, MatchesWildcardPatternsAndLocalNames) {
  struct Override {
    const char* list;
    const char* host;
    bool bypass;
  };
  const Override cases[] = {
      {"intranet.corp", "intranet.corp", true},
      {"intranet.corp", "www.intranet.corp", false},
      {"*.corp", "www.intranet.corp", true},
      {"*.corp", "corp", false},
      {"*.corp", "corp.example", false},
      {"10.*", "10.1.2.3", true},
      {"10.*", "110.1.2.3", false},
      {"192.168.*.1", "192.168.7.1", true},
      {"192.168.*.1", "192.168.7.2", false},
      {"*", "anything.test", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"WWW.Example.COM", "www.example.com", true},
      {"www.example.com", "WWW.EXAMPLE.COM.", true},
      {" a.test ; b.test ", "b.test", true},
      {"a.test;;", "c.test", false},
      {"<local>", "intranet", true},
      {"<LOCAL>", "intranet", true},
      {"<local>", "intranet.corp", false},
      {"<local>", "127.0.0.1", false},
      {"<local>", "::1", false},
      {"[::1]", "::1", true},
      {"::1", "::1", true},
      {"fe80::*", "fe80::1", true},
      {"", "a.test", false},
  };
  for (const Override& c : cases) {
    EXPECT_EQ(matches_proxy_override(parse_proxy_override(c.list), c.host), c.bypass)
        << "ProxyOverride=" << c.list << " host=" << c.host;
  }
}

TEST(ReadProxySettings, TheSystemExceptionsApplyToTheSystemProxyOnly) {
  auto system = []() -> std::optional<platform::SystemProxy> {
    return platform::SystemProxy{"sys:80", "sys:443", "*.corp;<local>"};
  };
  ProxySettings from_system = read_proxy_settings(lookup({}), system);
  EXPECT_EQ(chosen(from_system, "https", "www.corp", 443), "");
  EXPECT_EQ(chosen(from_system, "http", "intranet", 80), "");
  EXPECT_EQ(chosen(from_system, "http", "www.example.com", 80), "http://sys:80");

  // A proxy variable replaces the system settings, their exceptions too.
  ProxySettings from_env = read_proxy_settings(lookup({{"HTTP_PROXY", "http://p:1"}}), system);
  EXPECT_EQ(chosen(from_env, "http", "intranet", 80), "http://p:1");
}

TEST(ReadProxySettings, FallsBackToTheSystemProxyOnlyWithoutProxyVariables) {
  int asked = 0;
  auto system = [&]() -> std::optional<platform::SystemProxy> {
    ++asked;
    return platform::SystemProxy{"sys:80", "sys:443", ""};
  };
  ProxySettings from_system = read_proxy_settings(lookup({{"NO_PROXY", "b.test"}}), system);
  EXPECT_EQ(chosen(from_system, "http", "a.test", 80), "http://sys:80");
  EXPECT_EQ(chosen(from_system, "https", "a.test", 443), "http://sys:443");
  EXPECT_EQ(chosen(from_system, "https", "b.test", 443), "");

  ProxySettings from_env = read_proxy_settings(lookup({{"ALL_PROXY", "http://p:4"}}), system);
  EXPECT_EQ(chosen(from_env, "http", "a.test", 80), "http://p:4");
  EXPECT_EQ(asked, 1);
}

// The CGI warning is a record of the client's own, visible once the logger
// is installed.
TEST(ReadProxySettings, WarnsWhenCgiIgnoresHttpProxy) {
  testing_support::init_logging_once();

  const std::string with_upper = testing_support::output_of(2, [] {
    (void)read_proxy_settings(lookup({{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://p:1"}}),
                              no_system_proxy);
  });
  EXPECT_NE(with_upper.find("] [WARN] [tarlix::http] - HTTP_PROXY environment variable ignored "
                            "in CGI\n"),
            std::string::npos)
      << with_upper;

  // An empty HTTP_PROXY is still set.
  const std::string with_empty = testing_support::output_of(2, [] {
    (void)read_proxy_settings(lookup({{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", ""}}),
                              no_system_proxy);
  });
  EXPECT_NE(with_empty.find("] [WARN] [tarlix::http] - HTTP_PROXY environment variable ignored "
                            "in CGI\n"),
            std::string::npos)
      << with_empty;

  EXPECT_EQ(
      testing_support::output_of(
          2,
          [] {
            (void)read_proxy_settings(
                lookup({{"REQUEST_METHOD", "GET"}, {"http_proxy", "http://p:1"}}), no_system_proxy);
            (void)read_proxy_settings(lookup({{"HTTP_PROXY", "http://p:1"}}), no_system_proxy);
          }),
      "");
}

}  // namespace
}  // namespace tarlix::http
