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

// The C library keeps three name servers (MAXNS) and ignores the rest.
constexpr std::size_t kMaxServers = 3;

constexpr std::string_view kKeyword = "nameserver";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An address as the resolver reads it: IPv4 dotted decimal, or IPv6 with
// an optional zone after "%" (dropped here: an address of ours has none).
std::optional<IpAddress> read_address(std::string_view text) {
  const std::string address(text.substr(0, text.find('%')));
  if (address.size() != text.size() && address.find(':') == std::string::npos) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  start_sockets_once();  // Windows wants its sockets library started first
  if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1) {
    if (address.size() != text.size()) return std::nullopt;
    return IpAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]});
  }
  if (inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1) return IpAddress::v6(bytes);
  return std::nullopt;
}

}  // namespace

std::vector<IpAddress> parse_resolv_conf(std::string_view text) {
  std::vector<IpAddress> servers;
  while (!text.empty() && servers.size() < kMaxServers) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (!line.starts_with(kKeyword) || line.size() == kKeyword.size() ||
        !is_blank(line[kKeyword.size()])) {
      continue;
    }
    line.remove_prefix(kKeyword.size());
    while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
    std::size_t stop = 0;
    while (stop < line.size() && !is_blank(line[stop])) ++stop;
    if (auto address = read_address(line.substr(0, stop))) servers.push_back(*address);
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
