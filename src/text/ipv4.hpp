// IPv4 addresses in text: the one reader of each form tarlix meets. The
// forms differ on purpose, each being what its readers elsewhere accept:
// a URL host follows the URL Standard, a resolv.conf line the C library's
// inet_aton, and a NO_PROXY entry takes plain dotted decimal only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarlix::text {

/// The address `text` spells as the URL Standard's IPv4 parser reads a
/// host: one to four dot-separated numbers, each decimal, octal after a
/// leading "0" or hex after "0x"/"0X" ("0x" alone is 0), the last number
/// filling the remaining bytes, one trailing dot allowed: "127.1" and
/// "0x7f000001" are 127.0.0.1. The address as a number, the first byte
/// highest; nullopt for any other text. Linear in the size of `text`.
std::optional<std::uint32_t> parse_url_ipv4(std::string_view text);

/// True when `part` reads as one number of parse_url_ipv4 ("0x1f", "0x",
/// "017", "9"); a URL host whose last label is one must be an address.
bool is_url_ipv4_number(std::string_view part);

/// The address `text` spells as the C library's inet_aton reads it, with
/// nothing after it: one to four dot-separated parts, each beginning with
/// a digit and read as strtoul with base 0 reads it (decimal, octal after
/// a leading 0, hex after 0x followed by a hex digit), the last part
/// filling the remaining bytes: "127.1", "0xC0000201", and "010.0.0.1" is
/// 8.0.0.1. No trailing dot, sign or blank. nullopt for any other text.
std::optional<std::uint32_t> parse_inet_aton_ipv4(std::string_view text);

/// The address `text` spells in plain dotted decimal: exactly four numbers
/// of one to three decimal digits (leading zeros allowed, "010" is 10),
/// each at most 255. nullopt for any other text: "10.1" or "0x0a.0.0.1" is
/// no address here.
std::optional<std::uint32_t> parse_dotted_decimal_ipv4(std::string_view text);

}  // namespace tarlix::text
