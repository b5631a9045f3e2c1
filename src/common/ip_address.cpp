#include "common/ip_address.hpp"

#include <fmt/format.h>

#include "text/ipv6.hpp"

namespace tarlix {

namespace {

std::string format_v4(const std::uint8_t* b) {
  return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
}

std::string format_v6(const std::array<std::uint8_t, 16>& b) {
  // ::ffff:a.b.c.d is the only form with an embedded IPv4 address.
  bool mapped = b[10] == 0xff && b[11] == 0xff;
  for (std::size_t i = 0; i < 10 && mapped; ++i) mapped = b[i] == 0;
  if (mapped) return "::ffff:" + format_v4(&b[12]);

  text::Ipv6Groups groups{};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i] = static_cast<std::uint16_t>((b[2 * i] << 8) | b[2 * i + 1]);
  }
  std::string out;
  text::append_ipv6(out, groups);
  return out;
}

}  // namespace

std::string format_ip(const IpAddress& address) {
  return address.is_v4() ? format_v4(address.bytes().data()) : format_v6(address.bytes());
}

std::string format_ip_port(const IpAddress& address, std::uint16_t port) {
  return fmt::format("{}:{}", format_ip(address), port);
}

}  // namespace tarlix
