// The client as create() builds it on the system's transport, with an
// environment, system proxy settings and an automatic configuration handed in
// rather than the process's own: their proxies and exceptions decide where
// each request goes on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/http_client.hpp"
#include "loopback_server.hpp"
#include "scripted_resolver.hpp"
#include "support/parsed_url.hpp"
#include "support/system.hpp"

namespace tarlix::http {
namespace {

using testing_support::parsed_url;

EnvLookup fake_env(std::map<std::string, std::string> variables) {
  return [variables](const char* name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The request line of `request`, an absolute target written as the URL
// parser writes it (WinHTTP writes a default port out, libcurl leaves it).
std::string request_line(const std::string& request) {
  std::string line = request.substr(0, request.find("\r\n"));
  const std::size_t start = line.find(' ') + 1;
  const std::size_t end = line.rfind(' ');
  const std::string target = line.substr(start, end - start);
  if (target.starts_with("http://")) line.replace(start, end - start, parsed_url(target).href());
  return line;
}

// A server that answers every request with an empty 200 and keeps each
// request line.
class RecordingServer {
 public:
  RecordingServer()
      : server_([this](const std::string& request) {
          std::lock_guard lock(mutex_);
          lines_.push_back(request_line(request));
          return Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }) {}

  std::uint16_t port() const { return server_.port(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
  std::string url(const std::string& path) const { return server_.url(path); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  LoopbackServer server_;
};

// `text` with "{proxy}" and "{server}" replaced by those addresses.
std::string filled(std::string text, const RecordingServer& proxy, const RecordingServer& server) {
  for (const auto& [mark, address] : {std::pair{std::string("{proxy}"), proxy.address()},
                                      std::pair{std::string("{server}"), server.address()}}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), address);
    }
  }
  return text;
}

TEST(HttpClientCreate, TheGivenEnvironmentsProxyAndExceptionsDecideTheRoute) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;  // values as `filled` takes them
    const char* url;                         // as `filled` takes it
    std::vector<std::string> at_proxy;       // request lines
    std::vector<std::string> at_server;
  };
  const Case cases[] = {
      {"HTTP_PROXY without a scheme: an http proxy",
       {{"HTTP_PROXY", "{proxy}"}},
       "http://site.test/page?q",
       {"HEAD http://site.test/page?q HTTP/1.1"},
       {}},
      {"ALL_PROXY, its host exempt by NO_PROXY",
       {{"ALL_PROXY", "http://{proxy}"}, {"NO_PROXY", "127.0.0.1"}},
       "http://{server}/direct",
       {},
       {"HEAD /direct HTTP/1.1"}},
      {"HTTPS_PROXY is not for an http URL",
       {{"HTTPS_PROXY", "http://{proxy}"}},
       "http://{server}/plain",
       {},
       {"HEAD /plain HTTP/1.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Servers of the case's own: WinHTTP keeps a connection open for a while
    // after its client is gone, and a loopback server serves one at a time.
    RecordingServer proxy;
    RecordingServer server;
    std::map<std::string, std::string> env;
    for (const auto& [name, value] : c.env) env[name] = filled(value, proxy, server);
    int system_asked = 0;
    const SystemProxyLookup system_proxy = [&]() -> std::optional<platform::SystemProxy> {
      ++system_asked;
      return std::nullopt;
    };

    int automatic_asked = 0;
    const AutoProxyLookup auto_proxy = [&]() -> std::optional<AutoProxySetup> {
      ++automatic_asked;
      return std::nullopt;
    };

    auto client = HttpClient::create(ClientSettings{}, fake_env(env), system_proxy, auto_proxy,
                                     platform::wall_clock_now);
    ASSERT_TRUE(client.ok()) << client.error().message();
    auto response = client.value().send(Method::Head, parsed_url(filled(c.url, proxy, server)));
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(response.value().status_code, 200);
    EXPECT_EQ(proxy.lines(), c.at_proxy);
    EXPECT_EQ(server.lines(), c.at_server);
    // A proxy variable in use leaves the system settings and the automatic
    // configuration unasked.
    EXPECT_EQ(system_asked, 0);
    EXPECT_EQ(automatic_asked, 0);
  }
}

TEST(HttpClientCreate, WithoutAProxyVariableTheGivenAutomaticConfigurationRoutes) {
  struct Case {
    const char* what;
    bool configured;                    // the lookup gives a configuration
    std::vector<std::string> at_proxy;  // request lines
    std::vector<std::string> at_server;
  };
  const Case cases[] = {
      {"a script that names the proxy", true, {"HEAD http://site.test/page HTTP/1.1"}, {}},
      {"no configuration: direct", false, {}, {"HEAD /page HTTP/1.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingServer proxy;
    RecordingServer server;
    std::vector<Asked> asked;
    int automatic_asked = 0;
    const AutoProxyLookup auto_proxy = [&]() -> std::optional<AutoProxySetup> {
      ++automatic_asked;
      if (!c.configured) return std::nullopt;
      auto resolver = std::make_unique<ScriptedResolver>(asked);
      resolver->answers.insert_or_assign(
          platform::AutoProxyMethod::Script,
          platform::AutoProxyAnswer{false, "PROXY " + proxy.address(), ""});
      return AutoProxySetup{{false, "http://pac.test/proxy.pac"}, std::move(resolver)};
    };
    const SystemProxyLookup no_system_proxy = [] { return std::optional<platform::SystemProxy>(); };

    auto client = HttpClient::create(ClientSettings{}, fake_env({}), no_system_proxy, auto_proxy,
                                     platform::wall_clock_now);
    ASSERT_TRUE(client.ok()) << client.error().message();
    const std::string url = c.configured ? "http://site.test/page" : server.url("/page");
    auto response = client.value().send(Method::Head, parsed_url(url));
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(automatic_asked, 1);
    EXPECT_EQ(asked.size(), c.configured ? 1u : 0u);
    EXPECT_EQ(proxy.lines(), c.at_proxy);
    EXPECT_EQ(server.lines(), c.at_server);
  }
}

}  // namespace
}  // namespace tarlix::http
