// Bytes written as hexadecimal digits, for the binary facts of a certificate
// (its serial number and fingerprint) and the raw values a distinguished
// name shows as "#hex".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarlix::text {

/// Each byte of `bytes` as two upper-case hexadecimal digits, with
/// `separator` between two bytes: {0x8C, 0x32} gives "8C32", or "8C:32" with
/// ":". Empty for no bytes. Cannot fail.
std::string upper_hex(std::span<const std::uint8_t> bytes, std::string_view separator = {});

}  // namespace tarlix::text
