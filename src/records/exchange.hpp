// What the HTTP client learns about one exchange besides its response: the
// time of each phase, the connection it ran on, and the redirects on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/duration.hpp"
#include "records/certificate_info.hpp"

namespace tarlix {

/// The phases of one HTTP exchange, each its own span (they do not include
/// each other). A phase is absent when the transport cannot tell it apart
/// from another (the TLS handshake inside the connect, say) or when it does
/// not exist (no TLS handshake over plain http). A reused connection has
/// zero name lookup, connect and TLS handshake.
struct PhaseTimings {
  std::optional<Duration> name_lookup;    ///< resolving the host name
  std::optional<Duration> connect;        ///< the TCP connection
  std::optional<Duration> tls_handshake;  ///< the TLS handshake
  std::optional<Duration> first_byte;     ///< request sent until the first response byte
  std::optional<Duration> transfer;       ///< first response byte until the last
  std::optional<Duration> total;          ///< the whole exchange
};

/// The TLS session of an exchange; a text is "" when the transport cannot
/// tell it.
struct TlsSession {
  std::string version;  ///< e.g. "TLSv1.3"
  std::string cipher;   ///< e.g. "TLS_AES_256_GCM_SHA384"
  /// The certificate the server presented; absent when the transport could
  /// not read it.
  std::optional<CertificateInfo> certificate = std::nullopt;
};

/// The connection one exchange ran on.
struct ConnectionInfo {
  std::string
      remote_address;  ///< the address connected to (a proxy's, through one); "" when unknown
  std::uint16_t remote_port = 0;
  std::string http_version;       ///< "1.1"; "" when unknown
  std::optional<TlsSession> tls;  ///< absent for plain http
  /// The exchange ran on a connection that an earlier exchange opened and
  /// kept: no new TCP connection and no new TLS session of its own.
  bool reused = false;
  /// The proxy the exchange went through, as a URL with its password
  /// masked ("http://proxy.corp:3128"); "" for a direct connection.
  std::string proxy;
};

/// The timing and connection of one exchange.
struct ExchangeInfo {
  PhaseTimings timings;
  ConnectionInfo connection;
};

/// One redirect on the way to the final response.
struct RedirectHop {
  std::string url;  ///< the URL that answered with the redirect, password masked
  std::uint16_t status = 0;
  std::string location;  ///< its Location field, resolved, password masked
};

}  // namespace tarlix
