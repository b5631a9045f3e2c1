// The list of proxies planned from what the system's resolver answers, in
// the forms WinHTTP hands a script's answer and a proxy list over.
#include "http/proxy_list.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "proxy_urls.hpp"

namespace tarlix::http {
namespace {

struct Case {
  const char* what;
  platform::AutoProxyAnswer answer;
  const char* scheme;
  const char* host;
  std::vector<std::string> expected;  // the proxies' URLs, "" for direct
};

platform::AutoProxyAnswer named(const char* proxy, const char* bypass = "") {
  return {false, proxy, bypass};
}

TEST(ProxyListTest, PlansTheProxiesInTheOrderGiven) {
  const Case cases[] = {
      {"a direct answer", {true, "", ""}, "http", "a.test", {""}},
      {"a direct answer ignores leftover text", {true, "p:1", ""}, "http", "a.test", {""}},
      {"one proxy", named("127.0.0.1:3128"), "http", "a.test", {"http://127.0.0.1:3128"}},
      {"a proxy, then direct",
       named("127.0.0.1:3128; DIRECT"),
       "http",
       "a.test",
       {"http://127.0.0.1:3128", ""}},
      {"script words",
       named("PROXY a:1; PROXY b:2"),
       "https",
       "a.test",
       {"http://a:1", "http://b:2"}},
      {"script words in any case, with extra blanks",
       named(" proxy  a:1 ;\tHttp b:2 ; direct"),
       "http",
       "a.test",
       {"http://a:1", "http://b:2", ""}},
      {"direct first", named("DIRECT; PROXY a:1"), "http", "a.test", {"", "http://a:1"}},
      {"semicolons alone", named("a:1;b:2"), "http", "a.test", {"http://a:1", "http://b:2"}},
      {"blanks alone", named("a:1 b:2"), "http", "a.test", {"http://a:1", "http://b:2"}},
      {"an https proxy keeps its kind",
       named("HTTPS secure:443; PROXY a:1"),
       "http",
       "a.test",
       {"https://secure:443", "http://a:1"}},
      {"socks proxies keep their kind",
       named("SOCKS s:1; SOCKS5 t:2"),
       "http",
       "a.test",
       {"socks://s:1", "socks5://t:2"}},
      {"a kind written as a URL scheme",
       named("http://a:1;https://b:2"),
       "http",
       "a.test",
       {"http://a:1", "https://b:2"}},
      {"per-scheme entries for an http URL",
       named("http=a:1;https=b:2"),
       "http",
       "a.test",
       {"http://a:1"}},
      {"per-scheme entries for an https URL",
       named("http=a:1 https=b:2"),
       "https",
       "a.test",
       {"http://b:2"}},
      {"a per-scheme entry with its kind",
       named("HTTPS=http://b:2"),
       "https",
       "a.test",
       {"http://b:2"}},
      {"no entry for the scheme: direct", named("ftp=f:21"), "http", "a.test", {""}},
      {"a repeated entry is tried once",
       named("PROXY a:1; PROXY a:1; DIRECT; DIRECT"),
       "http",
       "a.test",
       {"http://a:1", ""}},
      {"a word without a proxy is skipped",
       named("PROXY; PROXY a:1"),
       "http",
       "a.test",
       {"http://a:1"}},
      {"an empty list: direct", named(" ; "), "http", "a.test", {""}},
      {"an IPv6 proxy", named("PROXY [::1]:3128"), "http", "a.test", {"http://[::1]:3128"}},
      {"a host in the bypass list", named("a:1", "*.corp;<local>"), "http", "www.corp", {""}},
      {"a name without a dot is local", named("a:1", "*.corp;<local>"), "http", "intranet", {""}},
      {"a host outside the bypass list",
       named("a:1", "*.corp;<local>"),
       "http",
       "a.test",
       {"http://a:1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proxy_urls(plan_proxy_list(c.answer, c.scheme, c.host)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace tarlix::http
