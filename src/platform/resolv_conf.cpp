#include "platform/resolv_conf.hpp"

#include "platform/sockets_library.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/socket.h>
#endif

namespace tarlix::platform {

namespace {

constexpr std::string_view kKeyword = "nameserver";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a hex, octal or decimal digit in `base`, or -1.
int digit_value(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// One part of an inet_aton address at the start of `text`, as strtoul
// with base 0 reads it after a digit: "0x" and hex digits, "0" and octal
// digits, or decimal digits. Moves `text` past the part; nullopt beyond
// 32 bits.
std::optional<std::uint32_t> read_part(std::string_view& text) {
  unsigned base = 10;
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      digit_value(text[2], 16) >= 0) {
    base = 16;
    text.remove_prefix(2);
  } else if (text[0] == '0') {
    base = 8;
  }
  std::uint64_t value = 0;
  bool too_big = false;
  while (!text.empty() && digit_value(text.front(), base) >= 0) {
    value = value * base + static_cast<unsigned>(digit_value(text.front(), base));
    if (value > 0xFFFFFFFFu) too_big = true, value = 0x100000000u;
    text.remove_prefix(1);
  }
  if (too_big) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// An IPv6 address, whose "%zone" is dropped (an address of ours has none).
std::optional<IpAddress> read_ipv6(std::string_view text) {
  const std::string address(text.substr(0, text.find('%')));
  if (address.empty()) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  start_sockets_once();  // Windows wants its sockets library started first
  if (inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1) return IpAddress::v6(bytes);
  return std::nullopt;
}

}  // namespace

std::optional<IpAddress> read_inet_aton(std::string_view text) {
  // a.b.c.d, a.b.c (c of 16 bits), a.b (b of 24 bits) or a (32 bits).
  std::array<std::uint32_t, 4> parts{};
  std::size_t count = 0;
  for (;;) {
    if (text.empty() || !is_digit(text.front())) return std::nullopt;
    const std::optional<std::uint32_t> part = read_part(text);
    if (!part) return std::nullopt;
    parts[count++] = *part;
    if (text.empty()) break;
    if (text.front() != '.' || count == 4) return std::nullopt;
    text.remove_prefix(1);
  }
  constexpr std::array<std::uint32_t, 4> kLastMax = {0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
  }
  if (parts[count - 1] > kLastMax[count - 1]) return std::nullopt;
  std::uint32_t value = parts[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) value |= parts[i] << (24 - 8 * i);
  return IpAddress::v4({static_cast<std::uint8_t>(value >> 24),
                        static_cast<std::uint8_t>(value >> 16),
                        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

std::optional<IpAddress> read_nameserver_line(std::string_view line) {
  line = line.substr(0, line.find('\0'));  // the C library sees a C string
  if (!line.starts_with(kKeyword) || line.size() == kKeyword.size() ||
      !is_blank(line[kKeyword.size()])) {
    return std::nullopt;
  }
  line.remove_prefix(kKeyword.size());
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  std::size_t stop = 0;
  while (stop < line.size() && !is_blank(line[stop])) ++stop;
  const std::string_view address = line.substr(0, stop);
  if (std::optional<IpAddress> v4 = read_inet_aton(address)) return v4;
  return read_ipv6(address);
}

std::vector<IpAddress> parse_resolv_conf(std::string_view text) {
  std::vector<IpAddress> servers;
  while (!text.empty() && servers.size() < kMaxResolvConfServers) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (std::optional<IpAddress> server = read_nameserver_line(line)) servers.push_back(*server);
  }
  return servers;
}

bool names_only_local_stub(const std::vector<IpAddress>& servers) {
  if (servers.empty()) return false;
  for (const IpAddress& server : servers) {
    if (!(server == IpAddress::v4({127, 0, 0, 53}) || server == IpAddress::v4({127, 0, 0, 54}))) {
      return false;
    }
  }
  return true;
}

}  // namespace tarlix::platform
