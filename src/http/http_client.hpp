// The HTTP client of a run: fixed settings, our own redirect handling, a
// proxy chosen per request, and separate time limits for the response head
// and the body.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/ip_address.hpp"
#include "common/result.hpp"
#include "http/proxy.hpp"
#include "http/proxy_route.hpp"
#include "http/transport.hpp"
#include "platform/auto_proxy.hpp"
#include "platform/clock.hpp"
#include "records/exchange.hpp"
#include "records/header_map.hpp"
#include "url/url.hpp"

namespace tarlix::http {

/// The User-Agent field of every request.
inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

/// The addresses already looked up for one host and port.
struct HostAddresses {
  std::string host;  ///< a domain, as url::Url::host() writes it
  std::uint16_t port = 0;
  std::vector<IpAddress> addresses;  ///< in the order to try them
};

/// The client's settings. The defaults are the ones every run uses.
struct ClientSettings {
  /// From handing a request over to its final response head, redirects included.
  std::chrono::milliseconds request_time_limit{10'000};
  /// For reading a response body to its end, counted apart from the head.
  std::chrono::milliseconds body_time_limit{10'000};
  /// A request fails when its redirect chain reaches this many URLs, so at
  /// most `redirect_limit - 1` redirections are followed. At least 1.
  std::size_t redirect_limit = 5;
  std::string user_agent{kUserAgent};
  /// Offer HTTP/2 through ALPN on https URLs (plain http stays HTTP/1.1).
  bool offer_http2 = false;
  /// Requests for this host and port, the first one's and any redirect's
  /// back to it, carry its addresses to the transport (see
  /// TransportRequest), so that the name is not looked up a second time.
  std::optional<HostAddresses> known_host;
};

/// An automatic proxy configuration and the resolver that answers it.
struct AutoProxySetup {
  platform::AutoProxyConfig config;
  std::unique_ptr<platform::AutoProxyResolver> resolver;  ///< never nullptr
};

/// Where the client's automatic proxy configuration comes from: called at
/// most once, when the client is built; nullopt when there is none.
using AutoProxyLookup = std::function<std::optional<AutoProxySetup>()>;

/// The system's, as an AutoProxyLookup: the current user's settings
/// (platform::auto_proxy_config) and the system's resolver for them;
/// nullopt where either is missing, and always on systems other than
/// Windows. Cannot fail.
std::optional<AutoProxySetup> system_auto_proxy();

/// The final response of a request, its body still unread.
struct Response {
  std::uint16_t status_code = 0;
  HeaderMap headers;
  std::vector<RedirectHop> redirects;  ///< the redirects followed on the way, in order
};

/// Sends requests one at a time over connections that it keeps for reuse.
/// Responses with status 301, 302, 303, 307 or 308 and a usable `Location`
/// are followed with the same method; each hop chooses its proxies afresh
/// (see ProxyRouter) and tries them in order: when one cannot be reached
/// (Transport::proxy_unreachable) or its setting is not a valid URL (which
/// fails with parse_proxy_url's error, before the transport), the next
/// one is tried, and the last one's failure is the request's.
class HttpClient {
 public:
  /// Builds the client on the system's transport, with the process
  /// environment, the user's system proxy settings and automatic
  /// configuration, and the wall clock. See the overload below.
  static Result<HttpClient> create(const ClientSettings& settings = {});

  /// Builds the client on the system's transport: proxies from `env` as
  /// read_proxy_settings reads them, else from `system_proxy` and the
  /// automatic configuration that `auto_proxy` gives (asked only when no
  /// proxy variable of `env` is in use); trusted authorities from the system
  /// store, or from the files that SSL_CERT_FILE and SSL_CERT_DIR of `env`
  /// name when one is set (on Windows the system store alone: the WinHTTP
  /// transport has no use for them); `wall_clock` for the time a rejected
  /// certificate is judged at (see send). Fails when the transport cannot be
  /// set up, with its reason.
  static Result<HttpClient> create(const ClientSettings& settings, const EnvLookup& env,
                                   const SystemProxyLookup& system_proxy,
                                   const AutoProxyLookup& auto_proxy, WallClock wall_clock);

  /// A client over the given transport and proxies.
  HttpClient(std::unique_ptr<Transport> transport, ProxySettings proxies, ClientSettings settings,
             WallClock wall_clock = platform::wall_clock_now);

  /// A client over the given transport, its proxies chosen by `proxies`.
  HttpClient(std::unique_ptr<Transport> transport, ProxyRouter proxies, ClientSettings settings,
             WallClock wall_clock = platform::wall_clock_now);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  /// Sends `method` for `url`, follows redirects and returns the final
  /// response's head. Fails on a transport error, when the head is not in
  /// hand within the request time limit, when a redirect arrives with the
  /// chain full ("too many redirects (5)"), or when a redirect leads to a
  /// scheme other than http and https ("redirect to unsupported scheme ftp").
  /// When a server's certificate fails verification, the transport's error
  /// becomes the cause of one that names the problem for the host asked for
  /// (certificate_rejection_cause, at the client's wall clock's time) and carries a
  /// RejectedCertificate (records/certificate_info.hpp).
  Result<Response> send(Method method, const url::Url& url);

  /// Hands the body of the response `send` returned to `sink`, chunk by
  /// chunk, within the body time limit. Fails when the transfer breaks, the
  /// time runs out or the sink refuses a chunk (with the sink's error).
  Result<void> read_body(BodySink& sink);

  /// The timing and connection of the last exchange (the final hop of the
  /// last request), complete once it has ended; its `proxy` names the
  /// proxy that served it.
  ExchangeInfo last_exchange() const;

 private:
  // The addresses of settings_.known_host when `url` is for that host and
  // port; none otherwise.
  std::vector<IpAddress> known_addresses(const url::Url& url) const;
  // Sends `request` through each proxy of `route` in turn until one serves.
  Result<ResponseHead> send_by_route(TransportRequest request, const ProxyRoute& route,
                                     Deadline deadline);

  std::unique_ptr<Transport> transport_;
  ProxyRouter proxies_;
  ClientSettings settings_;
  WallClock wall_clock_;
  std::string last_proxy_;  // the proxy of the last exchange, as shown; "" for none
};

}  // namespace tarlix::http
