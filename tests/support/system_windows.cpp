// The tests' system calls on Windows.
#include "support/system.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

namespace tarlix::testing_support {
namespace {

// The first call, with no output buffer, returns the number of wide characters needed; the second
// fills them in. Empty text returns early because a zero-length conversion reports failure.
std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The text is what std::system_category gives for that Windows error code.
SystemError system_error(int code) { return {code, std::system_category().message(code)}; }

}  // namespace

std::optional<std::string> wine_version() {
  // Wine's ntdll exports its version; Windows' own has no such function.
  using VersionFunction = const char* (*)();
  // ntdll.dll is looked up among the modules already loaded; no module is loaded here.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return std::nullopt;
  // Through a generic function type, as GCC wants for a cast between two.
  const auto version = reinterpret_cast<VersionFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
  // Without the wine_get_version export, the program runs on Windows itself.
  if (version == nullptr) return std::nullopt;
  return std::string(version());
}

bool windows_paths() { return true; }

// _wputenv_s updates both the C library's copy of the environment and the
// process's own (which GetEnvironmentVariableW reads), but takes an empty
// value for "remove": a variable set to the empty text exists only in the
// process's own copy, the one the program reads.
void set_environment_variable(const std::string& name, const std::string& value) {
  if (value.empty()) {
    SetEnvironmentVariableW(wide(name).c_str(), L"");
  } else {
    // Non-empty values go through _wputenv_s, so both copies of the environment change.
    _wputenv_s(wide(name).c_str(), wide(value).c_str());
  }
}

// The empty value removes the variable from both copies.
void unset_environment_variable(const std::string& name) { _wputenv_s(wide(name).c_str(), L""); }

// An empty value removes TZ.
void use_time_zone(const std::optional<std::string>& zone) {
  // The narrow _putenv_s suffices for the ASCII name TZ.
  _putenv_s("TZ", zone ? zone->c_str() : "");
  // _tzset makes the C library's local time follow the new TZ at once.
  _tzset();
}

bool time_zones_by_name() { return false; }

// The C library's POSIX-style descriptor calls carry a leading underscore here.
int duplicate_descriptor(int fd) { return _dup(fd); }

void replace_descriptor(int fd, int source) { _dup2(source, fd); }

void close_descriptor(int fd) { _close(fd); }

// The C library's tmpfile makes its files in the root directory of the
// current drive, which users often may not write to.
std::FILE* open_scratch_file() {
  // GetTempPathW may write up to MAX_PATH + 1 characters, hence the sizes.
  wchar_t directory[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, directory) == 0) return nullptr;
  // With 0 as the unique number, GetTempFileNameW picks a name beginning with "tlx" and creates
  // the empty file; 0 means failure.
  if (GetTempFileNameW(directory, L"tlx", 0, path) == 0) return nullptr;
  // "D": deleted when closed.
  return _wfopen(path, L"w+bD");
}

// NUL is the Windows null device. Opened read-only, so writes to it fail.
int open_null_device_for_reading() { return _open("NUL", _O_RDONLY | _O_BINARY); }

// Windows has no device that always reports full, so callers get -1 and must skip.
int open_full_device_for_writing() { return -1; }

SystemError disk_full_error() { return system_error(ERROR_DISK_FULL); }

SystemError missing_directory_error() { return system_error(ERROR_PATH_NOT_FOUND); }

std::optional<int> interrupted_error_code() { return std::nullopt; }

// The Winsock code for an unknown host, worded by the system's message table.
std::string unknown_host_text() { return std::system_category().message(WSAHOST_NOT_FOUND); }

// active_ stays false, so active() is false, why_not() explains, and release has nothing to undo.
FileSizeLimit::FileSizeLimit(std::uint64_t) {
  why_not_ = "Windows has no per-process file size limit that makes a write fail part-way";
}

void FileSizeLimit::release() {}

SystemError FileSizeLimit::file_too_large_error() { return system_error(ERROR_FILE_TOO_LARGE); }

std::optional<std::array<std::uint8_t, 16>> system_ipv6_bytes(const char* text) {
  std::array<std::uint8_t, 16> bytes{};
  // InetPtonA returns 1 only when it accepted the text.
  if (InetPtonA(AF_INET6, text, bytes.data()) != 1) return std::nullopt;
  return bytes;
}

namespace {

bool start_sockets() {
  // Winsock must be started before any socket or getaddrinfo call. The static runs the startup
  // once, asking for version 2.2, and its result, failure included, is reused by every later call.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// The loopback address of `family` on `port`.
sockaddr_storage loopback_address(Loopback family, std::uint16_t port, int& size) {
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

std::uint16_t port_of(const sockaddr_storage& storage) {
  return storage.ss_family == AF_INET
             ? ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port)
             : ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
}

// A socket of `type` bound to the loopback address of `family` on `port`.
SocketHandle bound_socket(int type, std::uint16_t& port, Loopback family) {
  // Started here, so every socket function below has Winsock ready.
  if (!start_sockets()) return kNoSocket;
  const int domain = family == Loopback::V4 ? AF_INET : AF_INET6;
  const SOCKET socket = ::socket(domain, type, 0);
  if (socket == INVALID_SOCKET) return kNoSocket;
  int size = 0;
  sockaddr_storage address = loopback_address(family, port, size);
  // bind, then listen for a stream socket, then getsockname to learn the port the system chose
  // when port was 0.
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      (type == SOCK_STREAM && ::listen(socket, 8) != 0) ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::closesocket(socket);
    return kNoSocket;
  }
  port = port_of(address);
  return static_cast<SocketHandle>(socket);
}

}  // namespace

std::vector<unsigned char> system_socket_address(const char* text, std::uint16_t port) {
  // getaddrinfo is part of Winsock and needs it started too.
  if (!start_sockets()) return {};
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  // Numeric text only, with the family left open for IPv4 or IPv6; the first result's record is
  // copied before the list is freed.
  if (getaddrinfo(text, service.c_str(), &hints, &found) != 0 || found == nullptr) return {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(found->ai_addr);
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

SocketHandle listen_on_loopback(std::uint16_t& port) {
  port = 0;
  return listen_on_loopback(port, Loopback::V4);
}

SocketHandle listen_on_loopback(std::uint16_t& port, Loopback family) {
  return bound_socket(SOCK_STREAM, port, family);
}

SocketHandle bind_udp_on_loopback(std::uint16_t& port, Loopback family) {
  return bound_socket(SOCK_DGRAM, port, family);
}

long receive_datagram(SocketHandle socket, char* buffer, std::size_t size, DatagramPeer& from) {
  // Winsock lengths are int; length comes back as the sender's address size, kept for
  // send_datagram.
  int length = static_cast<int>(from.address.size());
  const int n = ::recvfrom(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0,
                           reinterpret_cast<sockaddr*>(from.address.data()), &length);
  from.size = length;
  // recvfrom returns SOCKET_ERROR, -1, on failure, which matches the contract.
  return n;
}

bool send_datagram(SocketHandle socket, std::string_view data, const DatagramPeer& to) {
  return ::sendto(static_cast<SOCKET>(socket), data.data(), static_cast<int>(data.size()), 0,
                  reinterpret_cast<const sockaddr*>(to.address.data()),
                  to.size) == static_cast<int>(data.size());
}

std::uint16_t peer_port(const DatagramPeer& peer) {
  sockaddr_storage storage{};
  // Copied into a sockaddr_storage so that port_of reads the family and port from an aligned
  // record.
  std::memcpy(&storage, peer.address.data(), sizeof storage);
  return port_of(storage);
}

SocketHandle accept_connection(SocketHandle listener) {
  const SOCKET connection = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  // INVALID_SOCKET, returned once the listener is closed, becomes kNoSocket.
  return connection == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(connection);
}

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  return ::recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0);
}

bool send_all(SocketHandle socket, std::string_view data) {
  while (!data.empty()) {
    // Windows raises no SIGPIPE, so no flag is needed. send may take part of the data; the loop
    // sends the rest.
    const int n =
        ::send(static_cast<SOCKET>(socket), data.data(), static_cast<int>(data.size()), 0);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool wait_readable(SocketHandle socket, std::chrono::milliseconds timeout) {
  // POLLRDNORM asks for readable data; a hang-up or an error is reported as well.
  WSAPOLLFD entry{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  // WSAPoll returns 0 only on timeout; SOCKET_ERROR counts as readable, so the next read reports
  // the error.
  return ::WSAPoll(&entry, 1, static_cast<INT>(timeout.count())) != 0;
}

// closesocket alone already wakes a thread blocked in accept() on the
// socket; the shutdown first ends a connection both ways, as on POSIX.
void close_socket(SocketHandle socket) {
  ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
  ::closesocket(static_cast<SOCKET>(socket));
}

}  // namespace tarlix::testing_support
