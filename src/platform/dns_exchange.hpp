// The sockets of a DNS exchange: one connected socket to one server, over UDP
// or over TCP, that sends bytes and receives bytes until a deadline. What
// the bytes mean, which of them answer, and what the user reads of a
// failure is the DNS stage's (dns/exchange.hpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/socket_address.hpp"

namespace tarlix::platform {

/// The step at which a socket call stopped.
enum class SocketStep : std::uint8_t {
  Open,      ///< making the socket (or starting the sockets library)
  Connect,   ///< connecting to the server
  Send,      ///< sending
  Receive,   ///< waiting for bytes or reading them
  Deadline,  ///< the deadline passed first; no system error
};

/// Why a socket call got nowhere: its step and the system's text of the
/// error (empty for SocketStep::Deadline).
struct SocketFailure {
  SocketStep step = SocketStep::Open;
  std::string system_text;
};

/// What one call to DnsSocket::receive read.
struct Received {
  std::size_t size = 0;  ///< bytes written to the buffer; 0: a stream's server closed it
  std::optional<SocketEndpoint> sender;  ///< a datagram's sender, where the system says
};

/// A non-blocking socket connected to one server, closed when it goes out
/// of scope. Movable, not copyable.
class DnsSocket {
 public:
  enum class Kind : std::uint8_t { Datagram, Stream };
  using Clock = std::chrono::steady_clock;

  /// Opens a socket of `kind` for `server`'s address family, binds it to
  /// the first of `source_ports` the system lets it have (none tried for an
  /// empty list; the system picks the port where all are taken or binding
  /// is refused), and connects it to `server`. A datagram socket is
  /// connected at once, so that the system reports an ICMP error (a closed
  /// port, an unreachable network) to a later call instead of letting the
  /// wait run out; a stream's connection is waited for until `deadline`.
  /// The same set-up for both kinds.
  ///
  /// Fails with SocketStep::Open, SocketStep::Connect or SocketStep::Deadline.
  static std::variant<DnsSocket, SocketFailure> connect(Kind kind, const SocketEndpoint& server,
                                                        std::span<const std::uint16_t> source_ports,
                                                        Clock::time_point deadline);

  DnsSocket(DnsSocket&& other) noexcept;
  DnsSocket& operator=(DnsSocket&& other) noexcept;
  DnsSocket(const DnsSocket&) = delete;
  DnsSocket& operator=(const DnsSocket&) = delete;
  ~DnsSocket();

  /// Sends all of `bytes`: a datagram socket as one datagram, a stream
  /// waiting for room until `deadline`. nullopt once sent; else fails with
  /// SocketStep::Send or SocketStep::Deadline.
  std::optional<SocketFailure> send(std::string_view bytes, Clock::time_point deadline);

  /// Waits until `deadline` for bytes and reads at most `buffer.size()` of
  /// them: for a datagram socket the next datagram (with its sender; on
  /// Windows one larger than the buffer is dropped and the wait goes on),
  /// for a stream what has come, 0 bytes once the server closed it. Never
  /// waits past the deadline. Fails with SocketStep::Receive (an ICMP error
  /// such as a refused port included) or SocketStep::Deadline.
  std::variant<Received, SocketFailure> receive(std::span<char> buffer, Clock::time_point deadline);

 private:
  explicit DnsSocket(std::uintptr_t native) : native_(native) {}
  void close();

  std::uintptr_t native_;  // the system's socket handle or descriptor
};

}  // namespace tarlix::platform
