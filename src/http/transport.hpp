// The transport under the HTTP client: one exchange at a time on a
// connection that it may keep open for the next one.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_address.hpp"
#include "common/result.hpp"
#include "http/proxy_server.hpp"
#include "http/response_head.hpp"
#include "records/exchange.hpp"
#include "url/url.hpp"

namespace tarlix::http {

/// The request methods the client sends.
enum class Method : std::uint8_t { Head, Get };

/// The instant at which an operation gives up.
using Deadline = std::chrono::steady_clock::time_point;

/// One request as the transport sends it: the method and the URL (an http
/// or https URL), through `proxy` (nullopt for a direct connection). The
/// header fields are the transport's own (see make_transport). A direct
/// request connects to `addresses`, in their order, when they are given
/// for the URL's host (a domain) and the libcurl transport can be told so;
/// otherwise the transport looks the host up itself, as it does for a
/// proxy's name and through a proxy (WinHTTP always does).
struct TransportRequest {
  Method method = Method::Get;
  url::Url url;
  std::optional<ProxyServer> proxy;
  std::vector<IpAddress> addresses;
};

/// Receives a response body chunk by chunk, as it arrives.
class BodySink {
 public:
  virtual ~BodySink() = default;

  /// Takes the next chunk of the body; the bytes are valid only during the
  /// call. Returning an error stops the transfer: the read then fails with
  /// that error. Must not throw.
  virtual Result<void> take(std::string_view chunk) = 0;
};

/// Sends one request at a time. A new `send` abandons a response whose body
/// was not read to its end.
class Transport {
 public:
  virtual ~Transport() = default;

  /// Sends `request` and waits until the head of its response (informational
  /// 1xx heads skipped) is in hand, or fails once `deadline` passes. A HEAD
  /// exchange is complete when this returns.
  virtual Result<ResponseHead> send(const TransportRequest& request, Deadline deadline) = 0;

  /// Reads the rest of the body of the response that `send` returned and
  /// hands it to `sink` chunk by chunk, or drops it when `sink` is nullptr.
  /// Holds no more of the body than one chunk at a time. Fails on a broken
  /// transfer, when the sink refuses a chunk (with the sink's error), or once
  /// `deadline` passes, which is checked on every chunk and while waiting.
  virtual Result<void> read_body(BodySink* sink, Deadline deadline) = 0;

  /// The timing and connection of the last exchange, complete once it has
  /// ended (after `send` for HEAD, after `read_body` otherwise).
  virtual ExchangeInfo last_exchange() const = 0;

  /// True when the last `send` failed at its proxy, before anything reached
  /// the server: the proxy's name could not be resolved, it could not be
  /// connected to, or it is of a kind this transport cannot use. The client
  /// then tries the next proxy of the request's list.
  virtual bool proxy_unreachable() const { return false; }
};

/// Where the libcurl transport finds trusted certificate authorities: a
/// bundle file and a hashed directory ("" for none; both "" means the
/// system's own). The WinHTTP transport trusts the system store alone.
struct TlsTrust {
  std::string ca_file;
  std::string ca_dir;
};

/// The operating system's transport, chosen by the build: libcurl on Linux
/// (curl_transport.cpp), WinHTTP on Windows. It keeps its connections for
/// reuse and speaks HTTP/1.1 (over TCP and TLS), to http and https URLs
/// only, with certificate and host-name verification on; with
/// `offer_http2` it also offers HTTP/2 through ALPN on TLS connections, and
/// speaks it where the server chooses it (on Windows only where the system
/// can: Windows 10 1607 and later; elsewhere it stays on HTTP/1.1 and says
/// so in a debug record of the client's). It follows no redirects, sends
/// the fields Host, User-Agent (`user_agent`) and Accept "*/*", with
/// Authorization (Basic) when the URL carries a user name or password and
/// Proxy-Authorization (Basic) to a proxy with credentials, and beyond
/// those only what the system cannot be kept from sending (WinHTTP's
/// "Connection: Keep-Alive"); it asks for no content coding, and reads no
/// proxy setting of its own. When a
/// server's certificate fails verification, its error carries a
/// CertificateRejection (certificate_failure.hpp) with what the system
/// could tell. Fails when the transport cannot be set up, with its reason.
Result<std::unique_ptr<Transport>> make_transport(const std::string& user_agent,
                                                  const TlsTrust& trust, bool offer_http2);

}  // namespace tarlix::http
