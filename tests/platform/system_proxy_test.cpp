// The text of the Windows `ProxyServer` setting, read on every system: one
// proxy for every scheme, or a list of proxies per scheme of which the http
// and https ones count. Reading the setting from the registry is tested in
// system_proxy_windows_test.cpp.
#include "platform/system_proxy.hpp"

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

struct ProxyServerCase {
  const char* what;
  const char* value;
  const char* http;
  const char* https;
};

TEST(ParseProxyServer, ReadsOneServerOrTheHttpAndHttpsEntriesOfAList) {
  const ProxyServerCase cases[] = {
      {"one server for both schemes", "proxy.corp:8080", "proxy.corp:8080", "proxy.corp:8080"},
      {"blanks around the one server", " \tproxy.corp:8080 ", "proxy.corp:8080", "proxy.corp:8080"},
      {"a non-ASCII name", "\xE4\xBE\x8B\xE5\xAD\x90.test:1", "\xE4\xBE\x8B\xE5\xAD\x90.test:1",
       "\xE4\xBE\x8B\xE5\xAD\x90.test:1"},
      {"one per scheme", "http=a:1;https=b:2", "a:1", "b:2"},
      {"the order does not matter", "https=b:2;http=a:1", "a:1", "b:2"},
      {"schemes in any case, blanks around names, values and entries", " HTTP = a:1 ; Https=b:2 ;",
       "a:1", "b:2"},
      {"other schemes are left out", "ftp=c:3;socks=s:1;http=a:1", "a:1", ""},
      {"only https", "socks=s:1;https=b:2", "", "b:2"},
      {"only other schemes", "ftp=c:3;socks=s:1", "", ""},
      {"an entry without a scheme in a list is left out", "a:1;https=b:2", "", "b:2"},
      {"an empty entry", "http=;https=b:2", "", "b:2"},
      {"empty entries between the separators", ";;http=a:1;;", "a:1", ""},
      {"nothing", "", "", ""},
      {"only blanks", " \t ", "", ""},
  };
  for (const ProxyServerCase& c : cases) {
    SCOPED_TRACE(c.what);
    const SystemProxy proxy = parse_proxy_server(c.value);
    EXPECT_EQ(proxy.http, c.http);
    EXPECT_EQ(proxy.https, c.https);
    EXPECT_EQ(proxy.bypass, "") << "the exceptions are another setting";
  }
}

}  // namespace
}  // namespace tarlix::platform
