#include "http/certificate_text.hpp"

#include <algorithm>
#include <array>
#include <vector>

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

std::string serial_text(bool negative, std::span<const std::uint8_t> magnitude) {
  while (!magnitude.empty() && magnitude.front() == 0) magnitude = magnitude.subspan(1);
  if (magnitude.empty()) return "00";
  std::string serial = negative ? "-" : "";
  serial += text::upper_hex(magnitude);
  return serial;
}

std::string serial_text_of_integer(std::span<const std::uint8_t> twos_complement) {
  const bool negative = !twos_complement.empty() && (twos_complement.front() & 0x80) != 0;
  if (!negative) return serial_text(false, twos_complement);
  // The magnitude of a negative number: its bits inverted, plus one.
  std::vector<std::uint8_t> magnitude(twos_complement.begin(), twos_complement.end());
  for (std::uint8_t& byte : magnitude) byte = static_cast<std::uint8_t>(~byte);
  for (auto byte = magnitude.rbegin(); byte != magnitude.rend(); ++byte) {
    if (++*byte != 0) break;  // no carry on
  }
  return serial_text(true, magnitude);
}

}  // namespace tarlix::http
