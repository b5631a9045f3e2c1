// Which proxy a request goes through: the proxy environment variables, with
// the user's system proxy settings as the fallback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/no_proxy.hpp"
#include "http/proxy_server.hpp"
#include "platform/system_proxy.hpp"

namespace tarlix::http {

/// Reads one environment variable: nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

/// The process environment, as an EnvLookup.
EnvLookup process_environment();

/// Reads the current user's system proxy settings: nullopt when there are
/// none (platform::system_proxy is the real one).
using SystemProxyLookup = std::function<std::optional<platform::SystemProxy>()>;

/// The proxies configured for the run, each read once; nullopt means none.
struct ProxySettings {
  std::optional<ProxySetting> http;   ///< for http URLs
  std::optional<ProxySetting> https;  ///< for https URLs
  std::optional<ProxySetting> all;    ///< for either scheme when its own entry is none
  /// Hosts reached directly, from NO_PROXY.
  std::vector<NoProxyEntry> no_proxy;
  /// Hosts reached directly by the system settings' own exceptions, as
  /// parse_proxy_override reads them; empty unless the proxies came from
  /// the system settings.
  std::vector<std::string> system_bypass;
  /// True when a proxy variable of the environment is in use: the system's
  /// settings, automatic configuration included, are then not consulted.
  bool from_environment = false;
};

/// Reads the proxy variables: HTTP_PROXY, HTTPS_PROXY and ALL_PROXY (the
/// upper-case name first, then the lower-case one; an empty value counts as
/// unset) and the exceptions in NO_PROXY / no_proxy. When REQUEST_METHOD is
/// set (the process runs as a CGI script) HTTP_PROXY and http_proxy are
/// ignored, and a set HTTP_PROXY (even an empty one) is reported by the warning record "HTTP_PROXY
/// environment variable ignored in CGI". When no proxy variable is in use, the
/// proxies come from `system_proxy` (the current user's system settings),
/// together with its list of exceptions; an empty lookup stands for none.
/// Each proxy is read with read_proxy_setting, and the password of every
/// proxy returned joins the run's secrets (logging/secrets.hpp).
ProxySettings read_proxy_settings(const EnvLookup& env, const SystemProxyLookup& system_proxy);

/// The proxy for a request to `host` (a network name, url::Url::network_host:
/// an IPv6 address without brackets) on `port` over `scheme` ("http" or
/// "https"): the scheme's own entry, else `all`, unless the host and port
/// are exempt by `no_proxy` or the host matches `system_bypass`. nullopt
/// means direct.
std::optional<ProxySetting> select_proxy(const ProxySettings& settings, std::string_view scheme,
                                         std::string_view host, std::uint16_t port);

/// Splits the system settings' list of exceptions (`ProxyOverride`, such as
/// "*.corp.example;10.*;<local>") at its semicolons into host patterns:
/// blanks around an entry and IPv6 brackets are dropped, letters
/// lower-cased, empty entries skipped.
std::vector<std::string> parse_proxy_override(std::string_view value);

/// True when `host` matches one of `patterns` (as parse_proxy_override
/// makes them): "*" stands for any run of characters, dots included, and
/// every other character for itself; "<local>" matches a host name without
/// a dot (an address literal is no name). `host` is a network name (an IPv6
/// address without brackets); its letter case and a trailing dot do not
/// matter.
bool matches_proxy_override(const std::vector<std::string>& patterns, std::string_view host);

}  // namespace tarlix::http
