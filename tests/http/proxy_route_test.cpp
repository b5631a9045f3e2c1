// The proxies chosen for each request of a run: the environment first, then
// the automatic configuration through a scripted resolver, with its
// failures falling back to the fixed setting or to none.
#include "http/proxy_route.hpp"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/parsed_url.hpp"
#include "proxy_urls.hpp"
#include "scripted_resolver.hpp"

namespace tarlix::http {
namespace {

using platform::AutoProxyAnswer;
using platform::AutoProxyMethod;
using testing_support::parsed_url;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

AutoProxyAnswer proxies(const char* list) { return {false, list, ""}; }

ProxySettings fixed_proxy(const char* proxy) {
  ProxySettings settings;
  settings.http = settings.https = read_proxy_setting(proxy);
  return settings;
}

class ProxyRouteTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::init_logging_once(); }

  // A router with the configuration `config`, whose resolver answers from
  // `answers`.
  ProxyRouter make_router(ProxySettings settings, platform::AutoProxyConfig config,
                          std::map<AutoProxyMethod, Result<AutoProxyAnswer>> answers,
                          milliseconds script_limit = kProxyScriptTimeLimit) {
    auto resolver = std::make_unique<ScriptedResolver>(asked_);
    resolver->answers = std::move(answers);
    return ProxyRouter(std::move(settings), std::move(config), std::move(resolver), script_limit);
  }

  Deadline far() const { return steady_clock::now() + std::chrono::seconds(10); }

  std::vector<Asked> asked_;
};

const platform::AutoProxyConfig kScriptOnly{false, "http://pac.test/proxy.pac"};
const platform::AutoProxyConfig kDetectionOnly{true, ""};
const platform::AutoProxyConfig kBoth{true, "http://pac.test/proxy.pac"};

TEST_F(ProxyRouteTest, TheScriptsAnswerIsTriedInOrderAndKeptForTheRun) {
  ProxyRouter router = make_router({}, kScriptOnly,
                                   {{AutoProxyMethod::Script, proxies("PROXY a:1; DIRECT")}});
  for (int request = 0; request < 2; ++request) {
    ProxyRoute route = router.route(parsed_url("http://site.test/"), far());
    EXPECT_EQ(route.source, ProxySource::Script);
    EXPECT_EQ(proxy_urls(route.proxies), (std::vector<std::string>{"http://a:1", ""}));
  }
  router.route(parsed_url("http://other.test/"), far());
  ASSERT_EQ(asked_.size(), 2u);  // once per URL
  EXPECT_EQ(asked_[0].url, "http://site.test/");
  EXPECT_EQ(asked_[0].method, AutoProxyMethod::Script);
  EXPECT_EQ(asked_[1].url, "http://other.test/");
}

TEST_F(ProxyRouteTest, DetectionComesFirstAndItsFailureLeavesTheScript) {
  ProxyRouter detected = make_router({}, kBoth,
                                     {{AutoProxyMethod::Detection, proxies("d:1")},
                                      {AutoProxyMethod::Script, proxies("s:1")}});
  ProxyRoute route = detected.route(parsed_url("http://site.test/"), far());
  EXPECT_EQ(route.source, ProxySource::Detection);
  EXPECT_EQ(proxy_urls(route.proxies), (std::vector<std::string>{"http://d:1"}));

  asked_.clear();
  ProxyRouter scripted = make_router({}, kBoth, {{AutoProxyMethod::Script, proxies("s:1")}});
  std::vector<testing_support::LogLine> lines;
  lines = testing_support::capture_log([&] {
    route = scripted.route(parsed_url("http://site.test/"), far());
    scripted.route(parsed_url("http://other.test/"), far());
  });
  EXPECT_EQ(route.source, ProxySource::Script);
  EXPECT_EQ(proxy_urls(route.proxies), (std::vector<std::string>{"http://s:1"}));
  // Detection is not tried again once it has found nothing; no warning, as
  // the script answered.
  ASSERT_EQ(asked_.size(), 3u);
  EXPECT_EQ(asked_[0].method, AutoProxyMethod::Detection);
  EXPECT_EQ(asked_[1].method, AutoProxyMethod::Script);
  EXPECT_EQ(asked_[2].method, AutoProxyMethod::Script);
  EXPECT_TRUE(lines.empty());
}

TEST_F(ProxyRouteTest, WithoutAnAnswerTheRunFallsBackOnceWithOneWarning) {
  struct Case {
    const char* what;
    platform::AutoProxyConfig config;
    ProxySettings settings;
    ProxySource source;
    std::vector<std::string> proxies;
    std::string warning;
  };
  const Case cases[] = {
      {"script, nothing else set", kScriptOnly, {}, ProxySource::None, {""},
       "⚠️  代理自动配置不可用，改为直接连接：script failed"},
      {"script, with a fixed proxy", kScriptOnly, fixed_proxy("f:8080"),
       ProxySource::FixedSetting, {"http://f:8080"},
       "⚠️  代理自动配置不可用，改为使用系统设置的固定代理：script failed"},
      {"detection alone", kDetectionOnly, {}, ProxySource::None, {""},
       "⚠️  代理自动配置不可用，改为直接连接：nothing detected"},
  };
  for (const Case& c : cases) {
    asked_.clear();
    ProxyRouter router = make_router(c.settings, c.config,
                                     {{AutoProxyMethod::Script, Error("script failed")},
                                      {AutoProxyMethod::Detection, Error("nothing detected")}});
    std::vector<ProxyRoute> routes;
    auto lines = testing_support::capture_log([&] {
      for (const char* target : {"http://site.test/", "http://site.test/", "https://b.test/"}) {
        routes.push_back(router.route(parsed_url(target), far()));
      }
    });
    for (const ProxyRoute& route : routes) {
      EXPECT_EQ(route.source, c.source) << c.what;
      EXPECT_EQ(proxy_urls(route.proxies), c.proxies) << c.what;
    }
    EXPECT_EQ(asked_.size(), 1u) << c.what;  // never again after the failure
    EXPECT_EQ(testing_support::messages_of(lines), std::vector<std::string>{c.warning}) << c.what;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, "WARN") << c.what;
  }
}

TEST_F(ProxyRouteTest, TheEnvironmentAndItsExceptionsWinOverTheConfiguration) {
  ProxySettings environment;
  environment.http = read_proxy_setting("env:3128");
  environment.from_environment = true;
  ProxyRouter by_environment =
      make_router(environment, kBoth, {{AutoProxyMethod::Script, proxies("s:1")}});
  ProxyRoute route = by_environment.route(parsed_url("http://site.test/"), far());
  EXPECT_EQ(route.source, ProxySource::Environment);
  EXPECT_EQ(proxy_urls(route.proxies), (std::vector<std::string>{"http://env:3128"}));

  ProxySettings exempt;
  exempt.no_proxy = parse_no_proxy(".internal.test");
  ProxyRouter with_exceptions =
      make_router(exempt, kScriptOnly, {{AutoProxyMethod::Script, proxies("s:1")}});
  route = with_exceptions.route(parsed_url("http://www.internal.test/"), far());
  EXPECT_EQ(route.source, ProxySource::None);
  EXPECT_EQ(proxy_urls(route.proxies), (std::vector<std::string>{""}));
  EXPECT_TRUE(asked_.empty());
}

TEST_F(ProxyRouteTest, TheResolverGetsTheEarlierOfTheRequestsDeadlineAndTheScriptLimit) {
  ProxyRouter router = make_router({}, kScriptOnly,
                                   {{AutoProxyMethod::Script, proxies("s:1")}}, milliseconds(500));
  const Deadline soon = steady_clock::now() + milliseconds(100);
  router.route(parsed_url("http://a.test/"), soon);
  const auto before = steady_clock::now();
  router.route(parsed_url("http://b.test/"), far());
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].deadline, soon);
  EXPECT_GE(asked_[1].deadline, before + milliseconds(500));
  EXPECT_LE(asked_[1].deadline, steady_clock::now() + milliseconds(500));
}

TEST_F(ProxyRouteTest, ProxiesAreShownAsUrlsWithoutTheirPasswords) {
  const std::pair<const char*, const char*> cases[] = {
      {"proxy.test:3128", "http://proxy.test:3128"},
      {"http://user:secret@proxy.test:3128", "http://user:***@proxy.test:3128"},
      {"https://secure.test:443", "https://secure.test:443"},
      {"user:secret@[bad", "http://user:***@[bad"},
  };
  for (const auto& [setting, shown] : cases) {
    EXPECT_EQ(shown_proxy(read_proxy_setting(setting)), shown) << setting;
  }
  EXPECT_EQ(shown_proxy(std::nullopt), "DIRECT");
}

}  // namespace
}  // namespace tarlix::http
