// The tests' system calls on POSIX systems.
#include "support/system.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarlix::testing_support {

std::optional<std::string> wine_version() { return std::nullopt; }

bool windows_paths() { return false; }

// The final 1 overwrites an existing value; the C library and the program read the same
// environment.
void set_environment_variable(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_environment_variable(const std::string& name) { ::unsetenv(name.c_str()); }

// Without TZ, the C library falls back to the system's own zone.
void use_time_zone(const std::optional<std::string>& zone) {
  if (zone) {
    ::setenv("TZ", zone->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

bool time_zones_by_name() { return true; }

int duplicate_descriptor(int fd) { return ::dup(fd); }

// dup2 takes the source first; its result is not checked.
void replace_descriptor(int fd, int source) { ::dup2(source, fd); }

void close_descriptor(int fd) { ::close(fd); }

std::FILE* open_scratch_file() { return std::tmpfile(); }

// Writes to a descriptor opened read-only fail, which is what the callers want from it.
int open_null_device_for_reading() { return ::open("/dev/null", O_RDONLY); }

// Writes to /dev/full fail with ENOSPC, matching disk_full_error.
int open_full_device_for_writing() { return ::open("/dev/full", O_WRONLY); }

SystemError disk_full_error() { return {ENOSPC, std::strerror(ENOSPC)}; }

SystemError missing_directory_error() { return {ENOENT, std::strerror(ENOENT)}; }

std::optional<int> interrupted_error_code() { return EINTR; }

std::string unknown_host_text() { return gai_strerror(EAI_NONAME); }

// Only the soft limit changes; the hard limit is kept. For example, 4096 bytes makes a write past
// byte 4096 fail with EFBIG. A failure fills why_not_ and leaves active_ false.
FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  struct rlimit old_limit {};
  if (::getrlimit(RLIMIT_FSIZE, &old_limit) != 0) {
    why_not_ = std::strerror(errno);
    return;
  }
  struct rlimit limit = old_limit;
  limit.rlim_cur = bytes;
  // A write beyond the limit would otherwise end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    why_not_ = std::strerror(errno);
    // Undoes the signal change, since no limit was set.
    std::signal(SIGXFSZ, SIG_DFL);
    return;
  }
  // saved_ keeps the soft and then the hard limit, in the order release reads them.
  saved_ = {old_limit.rlim_cur, old_limit.rlim_max};
  active_ = true;
}

// Does nothing unless a limit was set, so a second call or the destructor after release is
// harmless. The limit is restored before SIGXFSZ goes back to ending the process.
void FileSizeLimit::release() {
  if (!active_) return;
  struct rlimit limit {};
  limit.rlim_cur = saved_[0];
  limit.rlim_max = saved_[1];
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_DFL);
  active_ = false;
}

SystemError FileSizeLimit::file_too_large_error() { return {EFBIG, std::strerror(EFBIG)}; }

std::optional<std::array<std::uint8_t, 16>> system_ipv6_bytes(const char* text) {
  std::array<std::uint8_t, 16> bytes{};
  // inet_pton gives 1 on success, 0 for text it refuses and -1 for an unknown family; anything but
  // 1 becomes nullopt.
  if (::inet_pton(AF_INET6, text, bytes.data()) != 1) return std::nullopt;
  return bytes;
}

std::vector<unsigned char> system_socket_address(const char* text, std::uint16_t port) {
  addrinfo hints{};
  // The numeric flags stop any name or service lookup. The family is left unspecified, so both
  // IPv4 and IPv6 text are read. Only the first result is used.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(text, service.c_str(), &hints, &found) != 0 || found == nullptr) return {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(found->ai_addr);
  // Copied before freeaddrinfo, because ai_addr belongs to the list that it frees.
  std::vector<unsigned char> record(bytes, bytes + found->ai_addrlen);
  freeaddrinfo(found);
  return record;
}

std::vector<unsigned char> unix_socket_address() {
  sockaddr_storage storage{};
  storage.ss_family = AF_UNIX;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&storage);
  return {bytes, bytes + sizeof storage};
}

namespace {

// The loopback address of `family` on `port`.
sockaddr_storage loopback_address(Loopback family, std::uint16_t port, socklen_t& size) {
  // size becomes the length of the concrete record, which bind needs, not the size of the storage.
  sockaddr_storage storage{};
  if (family == Loopback::V4) {
    auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
    in4->sin_family = AF_INET;
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in4->sin_port = htons(port);
    size = sizeof(sockaddr_in);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    in6->sin6_port = htons(port);
    size = sizeof(sockaddr_in6);
  }
  return storage;
}

// Any family other than AF_INET is read as IPv6.
std::uint16_t port_of(const sockaddr_storage& storage) {
  return storage.ss_family == AF_INET
             ? ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port)
             : ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
}

// A socket of `type` bound to the loopback address of `family` on `port`.
int bound_socket(int type, std::uint16_t& port, Loopback family) {
  const int domain = family == Loopback::V4 ? AF_INET : AF_INET6;
  // SOCK_CLOEXEC keeps the socket from passing into programs that the process starts.
  const int socket = ::socket(domain, type | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  socklen_t size = 0;
  sockaddr_storage address = loopback_address(family, port, size);
  // getsockname reads back the bound address. With port 0 the system picks one, say 40123, and
  // that number is stored in port.
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      (type == SOCK_STREAM && ::listen(socket, 8) != 0) ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(socket);
    return -1;
  }
  port = port_of(address);
  return socket;
}

}  // namespace

SocketHandle listen_on_loopback(std::uint16_t& port) {
  // Any value the caller put in port is ignored; the system chooses.
  port = 0;
  return listen_on_loopback(port, Loopback::V4);
}

SocketHandle listen_on_loopback(std::uint16_t& port, Loopback family) {
  const int socket = bound_socket(SOCK_STREAM, port, family);
  return socket < 0 ? kNoSocket : socket;
}

SocketHandle bind_udp_on_loopback(std::uint16_t& port, Loopback family) {
  const int socket = bound_socket(SOCK_DGRAM, port, family);
  return socket < 0 ? kNoSocket : socket;
}

long receive_datagram(SocketHandle socket, char* buffer, std::size_t size, DatagramPeer& from) {
  // length goes in as the room in from.address and comes back as the sender's address length, kept
  // in from.size for send_datagram.
  socklen_t length = sizeof from.address;
  const ssize_t n = ::recvfrom(static_cast<int>(socket), buffer, size, 0,
                               reinterpret_cast<sockaddr*>(from.address.data()), &length);
  from.size = static_cast<int>(length);
  return static_cast<long>(n);
}

bool send_datagram(SocketHandle socket, std::string_view data, const DatagramPeer& to) {
  // True only when the whole datagram went out.
  return ::sendto(static_cast<int>(socket), data.data(), data.size(), 0,
                  reinterpret_cast<const sockaddr*>(to.address.data()),
                  static_cast<socklen_t>(to.size)) == static_cast<ssize_t>(data.size());
}

std::uint16_t peer_port(const DatagramPeer& peer) {
  sockaddr_storage storage{};
  // Copies no more than either buffer holds, then reads the port through port_of.
  std::memcpy(&storage, peer.address.data(), std::min(sizeof storage, peer.address.size()));
  return port_of(storage);
}

SocketHandle accept_connection(SocketHandle listener) {
  // The peer's address is not wanted; SOCK_CLOEXEC matches the listening socket.
  const int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return connection < 0 ? kNoSocket : connection;
}

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

bool send_all(SocketHandle socket, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error, not SIGPIPE. A count of 0 also counts as broken.
    const ssize_t n = ::send(static_cast<int>(socket), data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool wait_readable(SocketHandle socket, std::chrono::milliseconds timeout) {
  pollfd entry{static_cast<int>(socket), POLLIN, 0};
  // poll gives 0 only on timeout; an error (-1) counts as readable, so the caller's next read
  // reports it.
  return ::poll(&entry, 1, static_cast<int>(timeout.count())) != 0;
}

void close_socket(SocketHandle socket) {
  // close() alone would not wake a thread blocked in accept().
  ::shutdown(static_cast<int>(socket), SHUT_RDWR);
  ::close(static_cast<int>(socket));
}

}  // namespace tarlix::testing_support
