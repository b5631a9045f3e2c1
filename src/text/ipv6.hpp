// IPv6 addresses in text: the one reader of their written form (RFC 4291
// section 2.2, with the embedded-IPv4 form) and the compressed form they are
// written in (RFC 5952 without the embedded-IPv4 form): lower-case
// hexadecimal groups without leading zeros, the first longest run of two or
// more zero groups written as "::".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarlix::text {

/// The eight 16-bit groups of an IPv6 address, the first group first.
using Ipv6Groups = std::array<std::uint16_t, 8>;

/// The address `text` spells, without brackets or zone: up to eight groups
/// of one to four hex digits (either case) separated by ":", at most one
/// "::" standing for a run of zero groups, and optionally an IPv4 address
/// in dotted decimal (four numbers of 0 to 255 without leading zeros) as
/// the last two groups: "::1", "2001:DB8::53", "::ffff:192.0.2.1". A "::"
/// stands for at least one group. This is the URL Standard's IPv6 parser,
/// and it reads what the GNU C library's inet_pton reads. nullopt for any
/// other text, the empty text included; linear in the size of `text`.
std::optional<Ipv6Groups> parse_ipv6(std::string_view text);

/// Appends the compressed form of `groups` to `out`, without brackets:
/// "2001:db8::1", "::1", "::".
void append_ipv6(std::string& out, const Ipv6Groups& groups);

}  // namespace tarlix::text
