// A proxy as the run's settings name it ("proxy.corp:3128",
// "http://user:pw@proxy.corp:3128", "socks5://[::1]:1080"), read once where
// the setting is read, into the value that both transports take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tarlix::http {

/// A proxy to send requests through. Which kinds a transport can use is the
/// transport's own business: libcurl speaks to http, https and SOCKS
/// proxies, WinHTTP to http proxies only.
struct ProxyServer {
  /// The setting as a URL: as written, with "http://" in front when it names
  /// no scheme. libcurl is handed this text, so that what its messages quote
  /// is the user's own (and its password is masked like any URL's).
  std::string url;
  std::string scheme;      ///< lower-case: "http", "https", "socks5", ...
  std::string host;        ///< as the URL parser writes it; an IPv6 address in brackets
  std::uint16_t port = 0;  ///< the port written, else 443 for https and 1080 for the others
  std::string username;    ///< percent-decoded; "" for none
  std::string password;    ///< percent-decoded; "" for none

  /// True when the setting carried a user name or a password.
  bool has_credentials() const { return !username.empty() || !password.empty(); }
  /// "host:port", as a proxy is named to WinHTTP.
  std::string authority() const { return host + ":" + std::to_string(port); }
};

/// Reads `setting`, a proxy URL or a bare "host:port" (an http proxy). A port
/// written out counts even when it is the scheme's default ("http://p:80"
/// listens on 80, "http://p" on 1080). Fails with "the proxy <setting> is not
/// a valid URL: <reason>" (the reason as url::describe gives it, or "no
/// host"), the setting as written with its password shown as "***".
Result<ProxyServer> parse_proxy_url(std::string_view setting);

/// A proxy setting as read: its text as a URL (ProxyServer::url) and the
/// proxy it names, or the failure that a request which chooses it fails with.
struct ProxySetting {
  std::string url;
  Result<ProxyServer> server;
};

/// Reads `setting` (not empty) with parse_proxy_url. Cannot fail: a
/// setting that names no proxy keeps its failure in `server`.
ProxySetting read_proxy_setting(std::string_view setting);

/// Where a request goes as the debug lines and the JSON document show it:
/// the proxy's URL with its password masked, or "DIRECT" for nullopt.
std::string shown_proxy(const std::optional<ProxySetting>& proxy);

}  // namespace tarlix::http
