// The proxies of a route or a proxy list as their URLs, to compare with a
// table of expected ones.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http/proxy_server.hpp"

namespace tarlix::http {

// Each proxy's URL (ProxySetting::url), "" for a direct connection.
inline std::vector<std::string> proxy_urls(
    const std::vector<std::optional<ProxySetting>>& proxies) {
  std::vector<std::string> urls;
  for (const std::optional<ProxySetting>& proxy : proxies) urls.push_back(proxy ? proxy->url : "");
  return urls;
}

}  // namespace tarlix::http
