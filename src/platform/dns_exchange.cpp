#include "platform/dns_exchange.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/ip_address.hpp"
#include "platform/socket_address.hpp"
#include "platform/sockets_library.hpp"
#include "platform/system_error.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tarlix::platform {

namespace {

using Clock = std::chrono::steady_clock;

// --- The few calls that differ between the systems --------------------------

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr NativeSocket kInvalidSocket = INVALID_SOCKET;
using PollEntry = WSAPOLLFD;
constexpr short kReadable = POLLRDNORM;
constexpr short kWritable = POLLWRNORM;

int last_socket_error() { return WSAGetLastError(); }
bool would_block(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool interrupted(int error) { return error == WSAEINTR; }
bool address_in_use(int error) { return error == WSAEADDRINUSE || error == WSAEACCES; }
void close_native(NativeSocket socket) { closesocket(socket); }
int poll_native(PollEntry& entry, int milliseconds) { return WSAPoll(&entry, 1, milliseconds); }

NativeSocket open_socket(int family, int type) {
  const NativeSocket socket = ::socket(family, type, 0);
  if (socket == kInvalidSocket) return socket;
  u_long non_blocking = 1;
  // The header defines FIONBIO as an unsigned value beyond the range of the
  // parameter, whose bits are what counts.
  ioctlsocket(socket, static_cast<long>(FIONBIO), &non_blocking);
  return socket;
}

long send_native(NativeSocket socket, const char* data, std::size_t size) {
  return ::send(socket, data, static_cast<int>(size), 0);
}

long receive_native(NativeSocket socket, char* buffer, std::size_t size, sockaddr_storage* from,
                    int* from_size) {
  return ::recvfrom(socket, buffer, static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(from),
                    from_size);
}
using AddressSize = int;
#else
using NativeSocket = int;
constexpr NativeSocket kInvalidSocket = -1;
using PollEntry = pollfd;
constexpr short kReadable = POLLIN;
constexpr short kWritable = POLLOUT;

int last_socket_error() { return errno; }
bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}
bool interrupted(int error) { return error == EINTR; }
bool address_in_use(int error) { return error == EADDRINUSE || error == EACCES; }
void close_native(NativeSocket socket) { ::close(socket); }
int poll_native(PollEntry& entry, int milliseconds) { return ::poll(&entry, 1, milliseconds); }

NativeSocket open_socket(int family, int type) {
  return ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

long send_native(NativeSocket socket, const char* data, std::size_t size) {
  // A connection the server has closed must give an error, not SIGPIPE.
  return static_cast<long>(::send(socket, data, size, MSG_NOSIGNAL));
}

long receive_native(NativeSocket socket, char* buffer, std::size_t size, sockaddr_storage* from,
                    socklen_t* from_size) {
  return static_cast<long>(
      ::recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(from), from_size));
}
using AddressSize = socklen_t;
#endif

// --- Addresses ---------------------------------------------------------------

struct NativeAddress {
  sockaddr_storage storage{};
  AddressSize size = 0;
  int family = AF_INET;
};

NativeAddress native_address(const IpAddress& address, std::uint16_t port) {
  NativeAddress out;
  if (address.is_v4()) {
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    std::memcpy(&in4.sin_addr, address.bytes().data(), 4);
    std::memcpy(&out.storage, &in4, sizeof in4);
    out.size = sizeof in4;
    out.family = AF_INET;
  } else {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    std::memcpy(&in6.sin6_addr, address.bytes().data(), 16);
    std::memcpy(&out.storage, &in6, sizeof in6);
    out.size = sizeof in6;
    out.family = AF_INET6;
  }
  return out;
}

// The wildcard address of `family` on `port`.
NativeAddress any_address(int family, std::uint16_t port) {
  return native_address(family == AF_INET ? IpAddress::v4({0, 0, 0, 0}) : IpAddress::v6({}), port);
}

// --- Waiting -------------------------------------------------------------------

enum class Wait : std::uint8_t { Ready, TimedOut, Failed };

// Waits until `socket` is ready for `events` or the deadline passes. The
// wait is cut into whole milliseconds rounded up, so it never ends early.
Wait wait_for(NativeSocket socket, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return Wait::TimedOut;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    PollEntry entry{};
    entry.fd = socket;
    entry.events = events;
    const int ready = poll_native(entry, static_cast<int>(milliseconds));
    if (ready > 0) return Wait::Ready;
    if (ready < 0 && !interrupted(last_socket_error())) return Wait::Failed;
  }
}

SocketFailure failure(SocketStep step, int code) { return {step, system_error_text(code)}; }

SocketFailure deadline_passed() { return {SocketStep::Deadline, {}}; }

// The failure of a wait that did not end ready, at `step`.
SocketFailure failed_wait(Wait wait, SocketStep step) {
  return wait == Wait::TimedOut ? deadline_passed() : failure(step, last_socket_error());
}

// Binds `socket` to the first of `ports` the system lets it have; where all
// are taken (or binding is refused), the system picks one when it connects.
void bind_source_port(NativeSocket socket, int family, std::span<const std::uint16_t> ports) {
  for (std::uint16_t port : ports) {
    const NativeAddress local = any_address(family, port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local.storage), local.size) == 0) return;
    if (!address_in_use(last_socket_error())) return;
  }
}

// Waits for a connection begun without blocking; nullopt once it is made.
std::optional<SocketFailure> finish_connecting(NativeSocket socket, Clock::time_point deadline) {
  const Wait wait = wait_for(socket, kWritable, deadline);
  if (wait != Wait::Ready) return failed_wait(wait, SocketStep::Connect);
  int connect_error = 0;
  AddressSize size = sizeof connect_error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&connect_error), &size) !=
      0) {
    return failure(SocketStep::Connect, last_socket_error());
  }
  if (connect_error != 0) return failure(SocketStep::Connect, connect_error);
  return std::nullopt;
}

NativeSocket native_of(std::uintptr_t handle) { return static_cast<NativeSocket>(handle); }

}  // namespace

std::variant<DnsSocket, SocketFailure> DnsSocket::connect(
    Kind kind, const SocketEndpoint& server, std::span<const std::uint16_t> source_ports,
    Clock::time_point deadline) {
  if (int status = start_sockets_once(); status != 0) return failure(SocketStep::Open, status);
  const NativeAddress address = native_address(server.address, server.port);
  const NativeSocket native =
      open_socket(address.family, kind == Kind::Datagram ? SOCK_DGRAM : SOCK_STREAM);
  if (native == kInvalidSocket) return failure(SocketStep::Open, last_socket_error());
  DnsSocket socket(static_cast<std::uintptr_t>(native));
  bind_source_port(native, address.family, source_ports);
  if (::connect(native, reinterpret_cast<const sockaddr*>(&address.storage), address.size) != 0) {
    const int error = last_socket_error();
    if (!would_block(error)) return failure(SocketStep::Connect, error);
    if (auto failed = finish_connecting(native, deadline)) return std::move(*failed);
  }
  return socket;
}

DnsSocket::DnsSocket(DnsSocket&& other) noexcept
    : native_(std::exchange(other.native_, static_cast<std::uintptr_t>(kInvalidSocket))) {}

DnsSocket& DnsSocket::operator=(DnsSocket&& other) noexcept {
  if (this != &other) {
    close();
    native_ = std::exchange(other.native_, static_cast<std::uintptr_t>(kInvalidSocket));
  }
  return *this;
}

DnsSocket::~DnsSocket() { close(); }

void DnsSocket::close() {
  if (native_of(native_) != kInvalidSocket) close_native(native_of(native_));
  native_ = static_cast<std::uintptr_t>(kInvalidSocket);
}

std::optional<SocketFailure> DnsSocket::send(std::string_view bytes, Clock::time_point deadline) {
  const NativeSocket native = native_of(native_);
  while (!bytes.empty()) {
    const long sent = send_native(native, bytes.data(), bytes.size());
    if (sent < 0) {
      const int error = last_socket_error();
      if (!would_block(error) && !interrupted(error)) return failure(SocketStep::Send, error);
      const Wait wait = wait_for(native, kWritable, deadline);
      if (wait != Wait::Ready) return failed_wait(wait, SocketStep::Send);
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return std::nullopt;
}

std::variant<Received, SocketFailure> DnsSocket::receive(std::span<char> buffer,
                                                         Clock::time_point deadline) {
  const NativeSocket native = native_of(native_);
  for (;;) {
    const Wait wait = wait_for(native, kReadable, deadline);
    if (wait != Wait::Ready) return failed_wait(wait, SocketStep::Receive);
    sockaddr_storage from{};
    AddressSize from_size = sizeof from;
    const long received = receive_native(native, buffer.data(), buffer.size(), &from, &from_size);
    if (received < 0) {
      const int error = last_socket_error();
      if (would_block(error) || interrupted(error)) continue;
#ifdef _WIN32
      // A datagram larger than the buffer, which the caller cannot use.
      if (error == WSAEMSGSIZE) continue;
#endif
      return failure(SocketStep::Receive, error);
    }
    return Received{static_cast<std::size_t>(received),
                    read_socket_address(&from, static_cast<std::size_t>(from_size))};
  }
}

}  // namespace tarlix::platform
