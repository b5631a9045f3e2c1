// IPv4 and IPv6 addresses and their text forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarlix {

/// An IPv4 or IPv6 address, held in network byte order.
class IpAddress {
 public:
  /// An IPv4 address from its four octets.
  static constexpr IpAddress v4(std::array<std::uint8_t, 4> octets) {
    IpAddress a;
    a.is_v4_ = true;
    for (std::size_t i = 0; i < 4; ++i) a.bytes_[i] = octets[i];
    return a;
  }
  /// An IPv6 address from its sixteen octets.
  static constexpr IpAddress v6(std::array<std::uint8_t, 16> octets) {
    IpAddress a;
    a.is_v4_ = false;
    a.bytes_ = octets;
    return a;
  }

  /// An IPv4 address from its value, the first octet in the highest byte
  /// (as the readers of src/text/ipv4.hpp return it).
  static constexpr IpAddress from_v4_value(std::uint32_t value) {
    return v4({static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  }
  /// An IPv6 address from its eight 16-bit groups, the first group first
  /// (as text::parse_ipv6 returns them).
  static constexpr IpAddress from_v6_groups(const std::array<std::uint16_t, 8>& groups) {
    std::array<std::uint8_t, 16> octets{};
    for (std::size_t i = 0; i < 8; ++i) {
      octets[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
      octets[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
    }
    return v6(octets);
  }

  bool is_v4() const { return is_v4_; }
  bool is_v6() const { return !is_v4_; }
  /// The octets: the first four for IPv4, all sixteen for IPv6.
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend constexpr bool operator==(const IpAddress&, const IpAddress&) = default;

 private:
  constexpr IpAddress() = default;
  bool is_v4_ = true;
  std::array<std::uint8_t, 16> bytes_{};
};

/// IPv4 in dotted decimal; IPv6 in the RFC 5952 canonical form (lower-case
/// hex, the longest run of two or more zero groups as "::", an IPv4-mapped
/// address as ::ffff:a.b.c.d).
std::string format_ip(const IpAddress& address);

/// "{address}:{port}" with the address as format_ip writes it (no brackets).
std::string format_ip_port(const IpAddress& address, std::uint16_t port);

}  // namespace tarlix
