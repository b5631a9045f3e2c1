// IPv4 and IPv6 addresses in URL hosts: when a host must be an address, and
// how an address is written back. The readers are text::parse_url_ipv4 and
// text::parse_ipv6.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/ipv6.hpp"

namespace tarlix::url::detail {

using Ipv6Pieces = text::Ipv6Groups;

/// True when the last dot-separated label of `domain` (a trailing empty
/// label set aside) is a number: all decimal digits, or something that reads
/// as an IPv4 number ("0x1f", "0x"). Such a host must be an IPv4 address.
bool ends_in_a_number(std::string_view domain);

/// Dotted decimal: "127.0.0.1".
std::string serialize_ipv4(std::uint32_t address);

/// Lower-case hex pieces without leading zeros, the first longest run of two
/// or more zero pieces written as "::"; no brackets.
std::string serialize_ipv6(const Ipv6Pieces& address);

}  // namespace tarlix::url::detail
