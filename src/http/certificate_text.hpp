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

/// A serial number as text, the one rule of both readers: "-" when
/// `negative` (and the number is not zero), then `magnitude` (most
/// significant byte first) in upper-case hex, two digits a byte, without
/// leading zero bytes: "9A3F6C21D4E85B07", "-0A"; "00" for zero or no
/// bytes.
std::string serial_text(bool negative, std::span<const std::uint8_t> magnitude);

/// The serial number whose DER INTEGER content octets are
/// `twos_complement` (most significant byte first; a first byte of 0x80 or
/// more makes it negative), as serial_text writes it: F6 is "-0A", 00 9A is
/// "9A".
std::string serial_text_of_integer(std::span<const std::uint8_t> twos_complement);

}  // namespace tarlix::http
