#include "platform/dns_exchange.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random.hpp"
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

// A socket closed when it goes out of scope.
class Socket {
 public:
  explicit Socket(NativeSocket native) : native_(native) {}
  ~Socket() {
    if (native_ != kInvalidSocket) close_native(native_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  NativeSocket native() const { return native_; }
  bool valid() const { return native_ != kInvalidSocket; }

 private:
  NativeSocket native_;
};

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
Wait wait_for(const Socket& socket, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return Wait::TimedOut;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    PollEntry entry{};
    entry.fd = socket.native();
    entry.events = events;
    const int ready = poll_native(entry, static_cast<int>(milliseconds));
    if (ready > 0) return Wait::Ready;
    if (ready < 0 && !interrupted(last_socket_error())) return Wait::Failed;
  }
}

Error system_failure(const char* what, int code) { return Error(what, Error(system_error_text(code))); }

Error timed_out() { return Error("应答超时"); }

// An answer that came but cannot be used.
Error garbled(Error error) {
  return std::move(error).with_detail(std::make_shared<GarbledAnswer>());
}

// An answer that does not even read as a DNS message.
Error malformed(const dnswire::ParseResult& parsed) {
  return garbled(Error("应答格式错误", Error(std::string(dnswire::describe(parsed.error())))));
}

// A random ID, and a random port in the dynamic range.
struct QueryIdentity {
  std::uint16_t id = 0;
  std::uint16_t ports[8] = {};
};

Result<QueryIdentity> draw_identity() {
  std::array<std::uint8_t, 18> bytes{};
  if (auto filled = fill_random(bytes); !filled) return std::move(filled).error();
  QueryIdentity identity;
  identity.id = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  for (std::size_t i = 0; i < 8; ++i) {
    const auto value = static_cast<std::uint16_t>(bytes[2 + 2 * i] << 8 | bytes[3 + 2 * i]);
    identity.ports[i] = static_cast<std::uint16_t>(49152 + value % 16384);
  }
  return identity;
}

// Binds `socket` to one of the random ports; where all are taken (or
// binding is refused), the system picks one when the socket connects.
void bind_random_port(const Socket& socket, int family, const QueryIdentity& identity) {
  for (std::uint16_t port : identity.ports) {
    const NativeAddress local = any_address(family, port);
    if (::bind(socket.native(), reinterpret_cast<const sockaddr*>(&local.storage), local.size) == 0) {
      return;
    }
    if (!address_in_use(last_socket_error())) return;
  }
}

// The message in `bytes`, if it answers the query `id` for `question`:
// nullopt for bytes to drop, an error for a malformed answer of the server.
std::optional<Result<dnswire::Message>> read_answer(std::string_view bytes, std::uint16_t id,
                                                    const dnswire::Question& question) {
  dnswire::ParseResult parsed = dnswire::parse_message(bytes);
  if (!parsed) {
    const bool our_id = bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == id >> 8 &&
                        static_cast<std::uint8_t>(bytes[1]) == (id & 0xFF);
    if (!our_id) return std::nullopt;
    return Result<dnswire::Message>(malformed(parsed));
  }
  if (!dnswire::answers_query(parsed.value(), id, question)) return std::nullopt;
  return Result<dnswire::Message>(std::move(parsed).value());
}

}  // namespace

Result<dnswire::Message> exchange_dns_udp(const DnsRequest& request) {
  if (int status = start_sockets_once(); status != 0) {
    return system_failure("无法创建套接字", status);
  }
  Result<QueryIdentity> identity = draw_identity();
  if (!identity) return std::move(identity).error();
  const std::uint16_t id = identity.value().id;

  const NativeAddress server = native_address(request.server, request.port);
  Socket socket(open_socket(server.family, SOCK_DGRAM));
  if (!socket.valid()) return system_failure("无法创建套接字", last_socket_error());
  bind_random_port(socket, server.family, identity.value());
  // Connected, so that the system reports an ICMP error (a closed port, an
  // unreachable network) at once instead of letting the wait run out.
  if (::connect(socket.native(), reinterpret_cast<const sockaddr*>(&server.storage), server.size) !=
      0) {
    return system_failure("无法发送查询", last_socket_error());
  }
  const std::string query = dnswire::encode_query(id, request.question);
  if (send_native(socket.native(), query.data(), query.size()) < 0) {
    return system_failure("无法发送查询", last_socket_error());
  }

  // One buffer of the largest datagram, whatever the server says it sends.
  std::string buffer(65535, '\0');
  for (;;) {
    const Wait wait = wait_for(socket, kReadable, request.deadline);
    if (wait == Wait::TimedOut) return timed_out();
    if (wait == Wait::Failed) return system_failure("接收应答失败", last_socket_error());
    sockaddr_storage from{};
    AddressSize from_size = sizeof from;
    const long received = receive_native(socket.native(), buffer.data(), buffer.size(), &from,
                                         &from_size);
    if (received < 0) {
      const int error = last_socket_error();
      if (would_block(error) || interrupted(error)) continue;
#ifdef _WIN32
      // A datagram larger than the buffer; it cannot be a DNS message.
      if (error == WSAEMSGSIZE) continue;
#endif
      return system_failure("接收应答失败", error);
    }
    const auto sender = read_socket_address(&from, static_cast<std::size_t>(from_size));
    if (!sender || !(sender->address == request.server) || sender->port != request.port) continue;
    auto answer = read_answer(std::string_view(buffer.data(), static_cast<std::size_t>(received)),
                              id, request.question);
    if (answer) return std::move(*answer);
  }
}

Result<dnswire::Message> exchange_dns_tcp(const DnsRequest& request) {
  if (int status = start_sockets_once(); status != 0) {
    return system_failure("无法创建套接字", status);
  }
  Result<QueryIdentity> identity = draw_identity();
  if (!identity) return std::move(identity).error();
  const std::uint16_t id = identity.value().id;

  const NativeAddress server = native_address(request.server, request.port);
  Socket socket(open_socket(server.family, SOCK_STREAM));
  if (!socket.valid()) return system_failure("无法创建套接字", last_socket_error());
  if (::connect(socket.native(), reinterpret_cast<const sockaddr*>(&server.storage), server.size) !=
      0) {
    const int error = last_socket_error();
    if (!would_block(error)) return system_failure("TCP连接失败", error);
    const Wait wait = wait_for(socket, kWritable, request.deadline);
    if (wait == Wait::TimedOut) return timed_out();
    int connect_error = 0;
    AddressSize size = sizeof connect_error;
    if (wait == Wait::Failed ||
        ::getsockopt(socket.native(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&connect_error),
                     &size) != 0) {
      return system_failure("TCP连接失败", last_socket_error());
    }
    if (connect_error != 0) return system_failure("TCP连接失败", connect_error);
  }

  const std::string framed = dnswire::frame_for_tcp(dnswire::encode_query(id, request.question));
  std::string_view unsent = framed;
  while (!unsent.empty()) {
    const long sent = send_native(socket.native(), unsent.data(), unsent.size());
    if (sent < 0) {
      const int error = last_socket_error();
      if (!would_block(error) && !interrupted(error)) return system_failure("无法发送查询", error);
      const Wait wait = wait_for(socket, kWritable, request.deadline);
      if (wait == Wait::TimedOut) return timed_out();
      if (wait == Wait::Failed) return system_failure("无法发送查询", last_socket_error());
      continue;
    }
    unsent.remove_prefix(static_cast<std::size_t>(sent));
  }

  // The two length bytes, then exactly as many bytes as they announce; the
  // answer grows only as its bytes arrive.
  std::string answer;
  std::size_t wanted = 2;
  char chunk[4096];
  while (answer.size() < wanted) {
    const Wait wait = wait_for(socket, kReadable, request.deadline);
    if (wait == Wait::TimedOut) return timed_out();
    if (wait == Wait::Failed) return system_failure("接收应答失败", last_socket_error());
    const std::size_t room = std::min(sizeof chunk, wanted - answer.size());
    const long received = receive_native(socket.native(), chunk, room, nullptr, nullptr);
    if (received < 0) {
      const int error = last_socket_error();
      if (would_block(error) || interrupted(error)) continue;
      return system_failure("接收应答失败", error);
    }
    if (received == 0) {
      // A connection closed before the first byte carried no answer at all.
      return answer.empty() ? Error("TCP应答不完整") : garbled(Error("TCP应答不完整"));
    }
    answer.append(chunk, static_cast<std::size_t>(received));
    if (wanted == 2 && answer.size() == 2) {
      wanted += static_cast<std::size_t>(static_cast<std::uint8_t>(answer[0]) << 8 |
                                         static_cast<std::uint8_t>(answer[1]));
    }
  }

  const std::string_view message = std::string_view(answer).substr(2);
  dnswire::ParseResult parsed = dnswire::parse_message(message);
  if (!parsed) {
    return malformed(parsed);
  }
  if (!dnswire::answers_query(parsed.value(), id, request.question)) {
    return garbled(Error("应答与查询不符"));
  }
  return std::move(parsed).value();
}

}  // namespace tarlix::platform
