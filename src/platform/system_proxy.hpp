// The current user's system proxy settings: Windows Internet Settings on
// Windows; other systems have none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarlix::platform {

/// A system proxy configuration. An empty text means "no proxy".
struct SystemProxy {
  std::string http;    ///< proxy for http URLs, as "host:port"
  std::string https;   ///< proxy for https URLs, as "host:port"
  std::string bypass;  ///< the hosts reached directly, as `ProxyOverride` lists them; "" for none
};

/// The proxies in the current user's Internet Settings when `ProxyEnable` is
/// on and `ProxyServer` names one, with the exceptions in `ProxyOverride`;
/// nullopt otherwise. Automatic configuration (a PAC script or proxy
/// discovery) is not read. Always nullopt on systems other than Windows,
/// which have no such settings.
std::optional<SystemProxy> system_proxy();

/// Reads a `ProxyServer` value: either one "host:port" for every scheme, or
/// a list such as "http=host:port;https=host:port;ftp=host:port" of which
/// the http and https entries are taken.
SystemProxy parse_proxy_server(std::string_view value);

}  // namespace tarlix::platform
