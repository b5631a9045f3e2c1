#include "platform/windows_proxy.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#endif

namespace tarlix::platform {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
    char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

#ifdef _WIN32

constexpr wchar_t kInternetSettings[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string to_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                 nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::optional<std::wstring> read_string(const wchar_t* name) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr,
                   value.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return value;
}

#endif  // _WIN32

}  // namespace

SystemProxy parse_proxy_server(std::string_view value) {
  SystemProxy proxy;
  value = trim(value);
  if (value.empty()) return proxy;
  if (value.find('=') == std::string_view::npos) {
    proxy.http = proxy.https = std::string(value);
    return proxy;
  }
  while (!value.empty()) {
    std::size_t end = value.find(';');
    std::string_view item = trim(value.substr(0, end));
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view scheme = trim(item.substr(0, eq));
    std::string_view server = trim(item.substr(eq + 1));
    if (equals_ignoring_case(scheme, "http")) proxy.http = std::string(server);
    if (equals_ignoring_case(scheme, "https")) proxy.https = std::string(server);
  }
  return proxy;
}

std::optional<SystemProxy> system_proxy() {
#ifdef _WIN32
  DWORD enabled = 0;
  DWORD size = sizeof(enabled);
  if (RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", RRF_RT_REG_DWORD,
                   nullptr, &enabled, &size) != ERROR_SUCCESS ||
      enabled == 0) {
    return std::nullopt;
  }
  auto server = read_string(L"ProxyServer");
  if (!server) return std::nullopt;
  SystemProxy proxy = parse_proxy_server(to_utf8(*server));
  if (proxy.http.empty() && proxy.https.empty()) return std::nullopt;
  return proxy;
#else
  return std::nullopt;
#endif
}

}  // namespace tarlix::platform
