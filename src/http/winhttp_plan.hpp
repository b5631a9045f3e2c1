// What the WinHTTP transport asks of WinHTTP for one request, worked out from
// the request alone: the server, the request target, the header fields it
// adds by hand and the proxy; and the time of each phase,
// read from the instants of WinHTTP's status callbacks. Kept apart from the
// WinHTTP calls (winhttp_transport.cpp, Windows only) so that it builds and
// is tested on every system.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "http/proxy_server.hpp"
#include "http/transport.hpp"
#include "records/exchange.hpp"

namespace tarlix::http {

/// One request as WinHTTP is asked to send it.
struct WinHttpRequestPlan {
  std::string verb;        ///< "HEAD" or "GET"
  std::string server;      ///< the host to connect to; an IPv6 address without brackets
  std::uint16_t port = 0;  ///< the port, the scheme's default when the URL has none
  bool secure = false;     ///< https: TLS to the server (through a tunnel when proxied)
  std::string target;      ///< the path, and "?" with the query when there is one
  /// The header fields added to WinHTTP's own (User-Agent, which the session
  /// names, and Connection: Keep-Alive, which WinHTTP always sends), each
  /// ending in CR LF: Host (the URL's host, with the port unless it is the
  /// default; WinHTTP would write an IPv6 host without its brackets),
  /// Accept "*/*", Authorization with the URL's user name and password
  /// (Basic) when it has either, and Proxy-Authorization with the proxy's
  /// (Basic) for an http URL through a proxy that has credentials. Over
  /// https a field added by hand would travel inside the tunnel to the
  /// server, so the proxy's credentials answer its challenge instead (see
  /// `answers_proxy_challenge`).
  std::string fields;
  std::optional<ProxyServer> proxy;  ///< the proxy to go through; nullopt for direct

  /// True when a 407 challenge of the proxy is answered with its
  /// credentials: an https request through a proxy that has them.
  bool answers_proxy_challenge() const {
    return secure && proxy.has_value() && proxy->has_credentials();
  }
};

/// Plans `request` (an http or https URL). Fails, for a proxy of a kind other
/// than http (WinHTTP speaks plain HTTP to a proxy only), with "the proxy
/// <url> uses <scheme>, which this build cannot use: only http proxies are
/// supported", the proxy's URL with its password shown as "***".
Result<WinHttpRequestPlan> plan_winhttp_request(const TransportRequest& request);

/// The instants of one exchange that WinHTTP's status callbacks report.
struct ExchangeInstants {
  using Instant = std::chrono::steady_clock::time_point;
  Instant started{};                      ///< the request was handed to WinHTTP
  std::optional<Instant> resolving;       ///< RESOLVING_NAME
  std::optional<Instant> resolved;        ///< NAME_RESOLVED
  std::optional<Instant> connecting;      ///< CONNECTING_TO_SERVER: a new connection
  std::optional<Instant> connected;       ///< CONNECTED_TO_SERVER
  std::optional<Instant> sent;            ///< REQUEST_SENT
  std::optional<Instant> first_response;  ///< the first RESPONSE_RECEIVED after `sent`
  std::optional<Instant> headers;         ///< HEADERS_AVAILABLE
  Instant finished{};                     ///< the last byte of the response was read
};

/// What happens during an exchange that its phases are measured by: the
/// status callbacks WinHTTP reports, and the transport sending the request
/// once more on the same handle.
enum class ExchangeEvent : std::uint8_t {
  Resolving,         ///< RESOLVING_NAME
  Resolved,          ///< NAME_RESOLVED
  Connecting,        ///< CONNECTING_TO_SERVER
  Connected,         ///< CONNECTED_TO_SERVER
  Sent,              ///< REQUEST_SENT
  ResponseReceived,  ///< RESPONSE_RECEIVED
  HeadersAvailable,  ///< HEADERS_AVAILABLE
  SendingAgain,      ///< the request is about to be sent again (after a proxy's 407)
};

/// Notes in `instants` that `event` happened `at`: a callback's instant is
/// the latest of its kind, except `first_response`, which is the first
/// RESPONSE_RECEIVED after REQUEST_SENT. SendingAgain forgets `sent`,
/// `first_response` and `headers`, so that the first byte and the transfer
/// are those of the request sent last; the connection and the total keep
/// what came before. Cannot fail.
void note_event(ExchangeInstants& instants, ExchangeEvent event, ExchangeInstants::Instant at);

/// The phases of an exchange over TLS (`tls`) or plain TCP. On a new
/// connection: the name lookup from RESOLVING_NAME to NAME_RESOLVED (absent
/// when WinHTTP reported no lookup), the connect from CONNECTING_TO_SERVER
/// to CONNECTED_TO_SERVER, which holds the TLS handshake too, so that the
/// handshake is absent. On a reused connection (no CONNECTING_TO_SERVER):
/// zero lookup and connect, and a zero handshake over TLS. Then the first
/// byte from REQUEST_SENT to the first RESPONSE_RECEIVED (or, failing that,
/// HEADERS_AVAILABLE), the transfer from there to `finished`, and the total
/// from `started` to `finished`. A phase whose instants are missing is
/// absent; one that would end before it began is zero. Cannot fail.
PhaseTimings phase_timings(const ExchangeInstants& instants, bool tls);

}  // namespace tarlix::http
