#include "platform/system_proxy.hpp"

#include "text/ascii.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>

#include "platform/wide_text.hpp"
#endif

namespace tarlix::platform {

namespace {

#ifdef _WIN32

constexpr wchar_t kInternetSettings[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::optional<std::wstring> read_string(const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, value.data(),
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

#endif  // _WIN32

}  // namespace

SystemProxy parse_proxy_server(std::string_view value) {
  SystemProxy proxy;
  value = text::trim(value, text::kTabOrSpace);
  if (value.empty()) return proxy;
  if (value.find('=') == std::string_view::npos) {
    proxy.http = proxy.https = std::string(value);
    return proxy;
  }
  text::for_each_item(value, ';', text::kTabOrSpace, [&](std::string_view item) {
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view scheme = text::trim(item.substr(0, eq), text::kTabOrSpace);
    std::string_view server = text::trim(item.substr(eq + 1), text::kTabOrSpace);
    if (text::ascii_iequals(scheme, "http")) proxy.http = std::string(server);
    if (text::ascii_iequals(scheme, "https")) proxy.https = std::string(server);
  });
  return proxy;
}

std::optional<SystemProxy> system_proxy() {
#ifdef _WIN32
  DWORD enabled = 0;
  DWORD size = sizeof(enabled);
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr,
                   &enabled, &size) != ERROR_SUCCESS ||
      enabled == 0) {
    return std::nullopt;
  }
  auto server = read_string(L"ProxyServer");
  if (!server) return std::nullopt;
  SystemProxy proxy = parse_proxy_server(to_utf8(*server));
  if (proxy.http.empty() && proxy.https.empty()) return std::nullopt;
  if (auto bypass = read_string(L"ProxyOverride")) proxy.bypass = to_utf8(*bypass);
  return proxy;
#else
  return std::nullopt;
#endif
}

}  // namespace tarlix::platform
