#include "platform/resolv_conf.hpp"

#include <cstdint>
#include <optional>

#include "text/ipv4.hpp"
#include "text/ipv6.hpp"

namespace tarlix::platform {

namespace {

constexpr std::string_view kKeyword = "nameserver";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// An IPv6 address, whose "%zone" is dropped (an address of ours has none).
std::optional<IpAddress> read_ipv6(std::string_view address) {
  const std::optional<text::Ipv6Groups> groups =
      text::parse_ipv6(address.substr(0, address.find('%')));
  if (!groups) return std::nullopt;
  return IpAddress::from_v6_groups(*groups);
}

}  // namespace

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
  if (const std::optional<std::uint32_t> v4 = text::parse_inet_aton_ipv4(address)) {
    return IpAddress::from_v4_value(*v4);
  }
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
