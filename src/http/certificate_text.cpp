#include "http/certificate_text.hpp"

#include <algorithm>
#include <array>

#include "common/ip_address.hpp"
#include "text/hex.hpp"

namespace tarlix::http {

std::optional<std::string> alt_name_address(std::span<const std::uint8_t> octets) {
  if (octets.size() == 4) {
    std::array<std::uint8_t, 4> v4{};
    std::copy(octets.begin(), octets.end(), v4.begin());
    return format_ip(IpAddress::v4(v4));
  }
  if (octets.size() == 16) {
    std::array<std::uint8_t, 16> v6{};
    std::copy(octets.begin(), octets.end(), v6.begin());
    return format_ip(IpAddress::v6(v6));
  }
  // Any other length (an address with its mask belongs to name
  // constraints) names no address.
  return std::nullopt;
}

std::string serial_hex(std::span<const std::uint8_t> big_endian) {
  while (big_endian.size() > 1 && big_endian.front() == 0) big_endian = big_endian.subspan(1);
  return big_endian.empty() ? "00" : text::upper_hex(big_endian);
}

}  // namespace tarlix::http
