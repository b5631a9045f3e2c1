// The text forms that both systems' certificate readers give a
// certificate's binary facts, so that they read the same everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarlix::http {

/// The IP address of a subject alternative name, whose octets are in
/// network order: four for IPv4 (dotted), sixteen for IPv6 (RFC 5952 form);
/// nullopt for any other length.
std::optional<std::string> alt_name_address(std::span<const std::uint8_t> octets);

/// A serial number given most significant byte first, in upper-case hex
/// without leading zero bytes: "9A3F6C21D4E85B07"; "00" for zero or no
/// bytes.
std::string serial_hex(std::span<const std::uint8_t> big_endian);

}  // namespace tarlix::http
