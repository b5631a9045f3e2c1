// The current user's Internet Settings, written into the registry of the
// test's Windows (the Wine prefix of the test run) and read back; the
// values that were there before are put back afterwards.
#include "platform/system_proxy.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarlix::platform {
namespace {

constexpr wchar_t kInternetSettings[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// One registry value as it was: its type and bytes, or absent.
struct SavedValue {
  const wchar_t* name;
  std::optional<std::pair<DWORD, std::vector<BYTE>>> content;
};

SavedValue save(const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_ANY, &type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return {name, std::nullopt};
  }
  std::vector<BYTE> bytes(size);
  RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_ANY, &type, bytes.data(), &size);
  bytes.resize(size);
  return {name, std::make_pair(type, std::move(bytes))};
}

void set_dword(const wchar_t* name, DWORD value) {
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CURRENT_USER, kInternetSettings, name, REG_DWORD, &value, sizeof value),
      ERROR_SUCCESS);
}

void set_string(const wchar_t* name, const std::wstring& value) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kInternetSettings, name, REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

void remove(const wchar_t* name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kInternetSettings, name); }

class SystemProxyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const SavedValue& value : saved_) {
      if (!value.content) {
        remove(value.name);
      } else {
        RegSetKeyValueW(HKEY_CURRENT_USER, kInternetSettings, value.name, value.content->first,
                        value.content->second.data(),
                        static_cast<DWORD>(value.content->second.size()));
      }
    }
  }

  const std::vector<SavedValue> saved_ = {save(L"ProxyEnable"), save(L"ProxyServer"),
                                          save(L"ProxyOverride")};
};

TEST_F(SystemProxyTest, AnEnabledServerIsTakenForBothSchemesOrPerScheme) {
  set_dword(L"ProxyEnable", 1);
  set_string(L"ProxyServer", L"proxy.corp:8080");
  remove(L"ProxyOverride");
  std::optional<SystemProxy> proxy = system_proxy();
  ASSERT_TRUE(proxy.has_value());
  EXPECT_EQ(proxy->http, "proxy.corp:8080");
  EXPECT_EQ(proxy->https, "proxy.corp:8080");
  EXPECT_EQ(proxy->bypass, "");

  set_string(L"ProxyServer", L"http=\u4F8B\u5B50.test:1;https=b:2;ftp=c:3");
  proxy = system_proxy();
  ASSERT_TRUE(proxy.has_value());
  EXPECT_EQ(proxy->http, "\xE4\xBE\x8B\xE5\xAD\x90.test:1");
  EXPECT_EQ(proxy->https, "b:2");
}

TEST_F(SystemProxyTest, TheExceptionsComeWithTheProxy) {
  set_dword(L"ProxyEnable", 1);
  set_string(L"ProxyServer", L"proxy.corp:8080");
  set_string(L"ProxyOverride", L"*.corp;\u4F8B\u5B50.test;<local>");
  std::optional<SystemProxy> proxy = system_proxy();
  ASSERT_TRUE(proxy.has_value());
  EXPECT_EQ(proxy->bypass, "*.corp;\xE4\xBE\x8B\xE5\xAD\x90.test;<local>");
}

TEST_F(SystemProxyTest, NoProxyUnlessEnabledWithAnHttpOrHttpsServer) {
  struct Setting {
    const char* what;
    std::optional<DWORD> enable;
    std::optional<std::wstring> server;
  };
  const Setting settings[] = {
      {"switched off", 0, L"proxy.corp:8080"},
      {"no switch", std::nullopt, L"proxy.corp:8080"},
      {"no server", 1, std::nullopt},
      {"an empty server", 1, L""},
      {"only other schemes", 1, L"ftp=c:3;socks=s:1"},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    if (s.enable) {
      set_dword(L"ProxyEnable", *s.enable);
    } else {
      remove(L"ProxyEnable");
    }
    if (s.server) {
      set_string(L"ProxyServer", *s.server);
    } else {
      remove(L"ProxyServer");
    }
    EXPECT_FALSE(system_proxy().has_value());
  }
}

}  // namespace
}  // namespace tarlix::platform
