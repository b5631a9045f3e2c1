// NO_PROXY: the hosts that are reached without the proxy, in the forms
// users write them: names and domains, address literals, address blocks
// (CIDR) and any of these for one port only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ip_address.hpp"

namespace tarlix::http {

/// One entry of a NO_PROXY list.
struct NoProxyEntry {
  enum class Kind : std::uint8_t {
    Everything,  ///< "*": every host
    Name,        ///< a host name and the names beneath it
    Address,     ///< one IPv4 or IPv6 address
    Block,       ///< the addresses that share the first `prefix_bits` bits of `address`
  };
  Kind kind = Kind::Name;
  /// For Name: lower case, without a leading "." or "*." and a trailing ".".
  std::string name;
  /// For Address and Block.
  std::optional<IpAddress> address;
  unsigned prefix_bits = 0;
  /// The entry holds for this port only; nullopt for every port.
  std::optional<std::uint16_t> port;

  friend bool operator==(const NoProxyEntry&, const NoProxyEntry&) = default;
};

/// `host` as the lists of exceptions compare it: a trailing dot dropped,
/// letters lower-cased.
std::string normalise_host(std::string_view host);

/// Splits a NO_PROXY value at its commas into entries (blanks around an
/// entry dropped, empty entries skipped). Each entry is one of:
///   `*`                              every host
///   `example.com`, `.example.com`, `*.example.com`
///                                    that name and every name beneath it
///   `192.0.2.7`, `::1`, `[::1]`      that address
///   `10.0.0.0/8`, `fe80::/10`, `[fe80::]/10`
///                                    every address in that block (a host
///                                    written as an address only)
///   any of the first three forms followed by `:port` (an IPv6 address in
///   brackets then: `[::1]:8080`)     the same, for that port only
/// Letters are lower-cased. An IPv4 address is four decimal numbers. An
/// entry that is none of these (`10.0.0.0/33`, `host:http`) is kept as a
/// name, which matches no host that a URL can have.
std::vector<NoProxyEntry> parse_no_proxy(std::string_view value);

/// True when `host` (a network name, url::Url::network_host: an IPv6
/// address without brackets), reached on `port`, is exempt from proxying by one of
/// `entries`. Letter case and a trailing dot of the host do not matter. An
/// address block covers addresses of its own family only (10.0.0.0/8 does
/// not cover ::ffff:10.0.0.1).
bool bypasses_proxy(const std::vector<NoProxyEntry>& entries, std::string_view host,
                    std::uint16_t port);

}  // namespace tarlix::http
