// The few operating-system calls and facts that the tests need, with one
// implementation for POSIX systems (system_posix.cpp) and one for Windows
// (system_windows.cpp), so that the test files themselves stay portable.
// Error numbers are those that the platform layer reports: errno values on
// POSIX systems, system error codes on Windows.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarlix::testing_support {

// --- The system ---------------------------------------------------------------

/// The version of Wine when the tests run under it (a Windows program on
/// Wine's implementation of the system), else nullopt. For the few cases
/// where Wine's WinHTTP falls short of the real one: they are skipped there
/// with the reason, and still run on Windows itself.
std::optional<std::string> wine_version();

/// True where paths are written the Windows way: "\" separates names as
/// "/" does, and "C:" names a drive.
bool windows_paths();

// --- Environment and time zone ---------------------------------------------

/// Sets the environment variable `name` to `value` (UTF-8) in this process,
/// for the C library and for the program's own reads alike.
void set_environment_variable(const std::string& name, const std::string& value);

/// Removes the environment variable `name` from this process.
void unset_environment_variable(const std::string& name);

/// Makes the C library's local time follow `zone` at once: a POSIX time zone
/// text such as "UTC" or "CST-8" (eight hours east of UTC), kept in TZ;
/// nullopt removes TZ, for the system's own time zone.
void use_time_zone(const std::optional<std::string>& zone);

/// True where TZ can name a zone of the time zone database ("Asia/Kolkata");
/// false on Windows, whose C library reads TZ only as a zone name, its
/// offset and a daylight-saving name whose changes follow the US rules
/// ("NST3:30NDT"), so that a zone with other rules cannot be chosen.
bool time_zones_by_name();

// --- Descriptors of the C library ------------------------------------------

/// A new descriptor for the file that `fd` refers to (dup), or -1.
int duplicate_descriptor(int fd);

/// Makes `fd` refer to the file of `source` (dup2); on Windows, the
/// standard handle of a standard descriptor follows.
void replace_descriptor(int fd, int source);

/// Closes the descriptor `fd`.
void close_descriptor(int fd);

/// A new, empty file open for reading and writing in binary mode, removed
/// when it is closed (tmpfile, in the user's temporary directory on
/// Windows). nullptr when it cannot be made.
std::FILE* open_scratch_file();

/// A new descriptor on the null device, open for reading only: writes to it
/// fail. -1 when it cannot be opened.
int open_null_device_for_reading();

/// A new descriptor on a device that is always full, open for writing:
/// every write to it fails with `disk_full_error()`. -1 where there is
/// none (Windows).
int open_full_device_for_writing();

// --- The system's own error numbers and texts -------------------------------

/// An error number and the system's text for it.
struct SystemError {
  int code;
  std::string text;
};

/// The device or disk is full (ENOSPC, ERROR_DISK_FULL).
SystemError disk_full_error();

/// A path names a directory that does not exist, when a file is created in
/// it (ENOENT, ERROR_PATH_NOT_FOUND).
SystemError missing_directory_error();

/// The error number of a write interrupted by a signal (EINTR); nullopt on
/// Windows, where writes are never interrupted.
std::optional<int> interrupted_error_code();

/// The resolver's text for a host name that does not exist (EAI_NONAME).
std::string unknown_host_text();

// --- Limits -------------------------------------------------------------------

/// While an object lives, every file the process writes is limited to a
/// given size: a write beyond it fails with `file_too_large_error()` instead
/// of raising a signal. Not available where the system has no such limit
/// (Windows).
class FileSizeLimit {
 public:
  /// Limits files to `bytes`; `active()` tells whether that worked.
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit() { release(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  /// True while the limit holds.
  bool active() const { return active_; }

  /// Why there is no limit, when `active()` is false.
  const std::string& why_not() const { return why_not_; }

  /// Lifts the limit before the object ends.
  void release();

  /// The error of a write beyond the limit (EFBIG).
  static SystemError file_too_large_error();

 private:
  bool active_ = false;
  std::string why_not_;
  std::array<std::uint64_t, 2> saved_{};  // the limits to restore
};

// --- Loopback sockets ---------------------------------------------------------

/// A TCP socket: a descriptor, or a Windows SOCKET.
using SocketHandle = std::intptr_t;
/// No socket.
inline constexpr SocketHandle kNoSocket = -1;

/// A new socket listening on 127.0.0.1, on a port that the system chooses
/// and that is stored in `port`; kNoSocket when one cannot be made.
SocketHandle listen_on_loopback(std::uint16_t& port);

/// The loopback address of one family: 127.0.0.1 or ::1.
enum class Loopback : bool { V4, V6 };

/// A new TCP socket listening on the loopback address of `family`, on
/// `port`, or where `port` is 0 on one that the system chooses, stored in
/// `port`; kNoSocket when one cannot be made (a port in use, no IPv6).
SocketHandle listen_on_loopback(std::uint16_t& port, Loopback family);

/// A new UDP socket bound to the loopback address of `family`, on `port`
/// or (0) on one that the system chooses, stored in `port`; kNoSocket when
/// one cannot be made.
SocketHandle bind_udp_on_loopback(std::uint16_t& port, Loopback family);

/// The sender of a datagram, kept to answer it.
struct DatagramPeer {
  std::array<std::uint8_t, 128> address{};  ///< the system's socket address record
  int size = 0;
};

/// Receives one datagram into `buffer`: its size (cut to `size`), or -1.
long receive_datagram(SocketHandle socket, char* buffer, std::size_t size, DatagramPeer& from);

/// Sends `data` as one datagram to `to`; false when the system refuses.
bool send_datagram(SocketHandle socket, std::string_view data, const DatagramPeer& to);

/// The port of a datagram's sender.
std::uint16_t peer_port(const DatagramPeer& peer);

/// The next connection to `listener`; kNoSocket once the listener is shut
/// down or closed.
SocketHandle accept_connection(SocketHandle listener);

/// Receives up to `size` bytes into `buffer`: their count, 0 at the end of
/// the stream, or -1 on an error.
long receive_some(SocketHandle socket, char* buffer, std::size_t size);

/// Sends all of `data`; false when the connection broke.
bool send_all(SocketHandle socket, std::string_view data);

/// Waits up to `timeout` for `socket` to have data, an end or an error to
/// read; false when the time ran out first.
bool wait_readable(SocketHandle socket, std::chrono::milliseconds timeout);

/// Shuts the socket down both ways and closes it, which wakes a thread
/// blocked on it.
void close_socket(SocketHandle socket);

// --- Reference parsers --------------------------------------------------------

/// The 16 bytes of the IPv6 address `text`, as the system's own parser
/// (inet_pton) reads them; nullopt when it refuses the text.
std::optional<std::array<std::uint8_t, 16>> system_ipv6_bytes(const char* text);

/// The socket address record that the system's getaddrinfo makes for the
/// numeric address `text` and `port` (a sockaddr_in or a sockaddr_in6, as
/// many bytes as it gives); empty when the system refuses the text.
std::vector<unsigned char> system_socket_address(const char* text, std::uint16_t port);

/// A zeroed record of the size of the system's storage for any socket
/// address (sockaddr_storage), of the family AF_UNIX, which holds no IP
/// address.
std::vector<unsigned char> unix_socket_address();

}  // namespace tarlix::testing_support
