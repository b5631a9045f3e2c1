// The proxies chosen for each request of a run: the environment first, then
// the automatic configuration through a scripted resolver, with its
// failures falling back to the fixed setting or to none.
#include "http/proxy_route.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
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
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing_support::parsed_url;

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
  ProxyRouter router =
      make_router({}, kScriptOnly, {{AutoProxyMethod::Script, proxies("PROXY a:1; DIRECT")}});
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
  ProxyRouter detected = make_router(
      {}, kBoth,
      {{AutoProxyMethod::Detection, proxies("d:1")}, {AutoProxyMethod::Script, proxies("s:1")}});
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
      {"script, nothing else set",
       kScriptOnly,
       {},
       ProxySource::None,
       {""},
       "⚠️  代理自动配置不可用，改为直接连接：script failed"},
      {"script, with a fixed proxy",
       kScriptOnly,
       fixed_proxy("f:8080"),
       ProxySource::FixedSetting,
       {"http://f:8080"},
       "⚠️  代理自动配置不可用，改为使用系统设置的固定代理：script failed"},
      {"detection alone",
       kDetectionOnly,
       {},
       ProxySource::None,
       {""},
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

TEST_F(ProxyRouteTest, DetectionThatFindsNoScriptMeansNoProxyWithoutAWarning) {
  const Error nothing_found = Error("no script on this network")
                                  .with_detail(std::make_shared<platform::NoProxyScriptFound>());
  struct Case {
    const char* what;
    platform::AutoProxyConfig config;
    ProxySettings settings;
    std::map<AutoProxyMethod, Result<AutoProxyAnswer>> answers;
    ProxySource source;
    std::vector<std::string> proxies;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"detection alone",
       kDetectionOnly,
       ProxySettings{},
       {{AutoProxyMethod::Detection, nothing_found}},
       ProxySource::None,
       {""},
       {}},
      {"detection and a fixed proxy",
       kDetectionOnly,
       fixed_proxy("f:8080"),
       {{AutoProxyMethod::Detection, nothing_found}},
       ProxySource::FixedSetting,
       {"http://f:8080"},
       {}},
      {"detection, then a script that answers",
       kBoth,
       ProxySettings{},
       {{AutoProxyMethod::Detection, nothing_found}, {AutoProxyMethod::Script, proxies("s:1")}},
       ProxySource::Script,
       {"http://s:1"},
       {}},
      {"detection, then a script that fails",
       kBoth,
       ProxySettings{},
       {{AutoProxyMethod::Detection, nothing_found}, {AutoProxyMethod::Script, Error("404")}},
       ProxySource::None,
       {""},
       {"⚠️  代理自动配置不可用，改为直接连接：404"}},
      {"a detected script that fails is no empty network",
       kDetectionOnly,
       ProxySettings{},
       {{AutoProxyMethod::Detection, Error("the detected script could not be run")}},
       ProxySource::None,
       {""},
       {"⚠️  代理自动配置不可用，改为直接连接：the detected script could not be run"}},
  };
  for (const Case& c : cases) {
    asked_.clear();
    ProxyRouter router = make_router(c.settings, c.config, c.answers);
    std::vector<ProxyRoute> routes;
    auto lines = testing_support::capture_log("tarlix=debug", [&] {
      for (const char* target : {"http://site.test/", "https://b.test/"}) {
        routes.push_back(router.route(parsed_url(target), far()));
      }
    });
    for (const ProxyRoute& route : routes) {
      EXPECT_EQ(route.source, c.source) << c.what;
      EXPECT_EQ(proxy_urls(route.proxies), c.proxies) << c.what;
    }
    ASSERT_FALSE(asked_.empty()) << c.what;
    EXPECT_EQ(asked_[0].method, AutoProxyMethod::Detection) << c.what;
    // Detection is asked once in the run, whatever it found.
    EXPECT_EQ(std::count_if(asked_.begin(), asked_.end(),
                            [](const Asked& a) { return a.method == AutoProxyMethod::Detection; }),
              1)
        << c.what;
    std::vector<std::string> warnings, detection_lines;
    for (const testing_support::LogLine& line : lines) {
      if (line.level == "WARN") warnings.push_back(line.message);
      if (line.message.starts_with("proxy detection: ")) detection_lines.push_back(line.message);
    }
    EXPECT_EQ(warnings, c.warnings) << c.what;
    const bool found_nothing = c.answers.at(AutoProxyMethod::Detection)
                                   .error()
                                   .find_detail<platform::NoProxyScriptFound>() != nullptr;
    EXPECT_EQ(detection_lines,
              found_nothing ? std::vector<std::string>{"proxy detection: no script on this network"}
                            : std::vector<std::string>{})
        << c.what;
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

TEST_F(ProxyRouteTest, TheLookupDeadlineIsTheEarlierOfTheRequestsAndTheScriptLimit) {
  ProxyRouter router =
      make_router({}, kScriptOnly, {{AutoProxyMethod::Script, proxies("s:1")}}, milliseconds(500));
  const Deadline soon = steady_clock::now() + milliseconds(100);
  EXPECT_EQ(router.lookup_deadline(soon), soon);
  const auto before = steady_clock::now();
  const Deadline limited = router.lookup_deadline(far());
  EXPECT_GE(limited, before + milliseconds(500));
  EXPECT_LE(limited, steady_clock::now() + milliseconds(500));

  // The resolver gets the lookup deadline as it is, for every URL.
  router.route(parsed_url("http://a.test/"), limited);
  router.route(parsed_url("http://b.test/"), limited);
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].deadline, limited);
  EXPECT_EQ(asked_[1].deadline, limited);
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
