// The resolver configuration file of Linux and other Unix systems
// (resolv.conf): which name servers the C library's resolver asks. Read as
// the GNU C library's res_init reads it: "nameserver" lines, each address
// read by inet_aton (exactly, nothing after it) and failing that by
// inet_pton for IPv6, every line a C string that ends at its first NUL.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/ip_address.hpp"

namespace tarlix::platform {

/// The C library keeps three name servers (MAXNS) and ignores the rest.
inline constexpr std::size_t kMaxResolvConfServers = 3;

/// The server of one line of a resolv.conf (without its line feed), where
/// it is a "nameserver" line whose address the C library reads: the
/// keyword at the start of the line followed by a blank, then the address
/// up to the next blank. The line ends at its first NUL byte. An IPv4
/// address is read as inet_aton reads it (text::parse_inet_aton_ipv4:
/// "127.1", "0xC0000201", "010.0.0.1" is 8.0.0.1) with nothing after it, a
/// carriage return included; else an IPv6 address as inet_pton reads it
/// (text::parse_ipv6), whose "%zone" is dropped. nullopt for
/// any other line, comments ("#", ";") among them. Cannot fail.
std::optional<IpAddress> read_nameserver_line(std::string_view line);

/// The addresses of the "nameserver" lines of `text` (the contents of a
/// resolv.conf), in file order (read_nameserver_line), only the first
/// kMaxResolvConfServers of them, since the resolver asks no more. Cannot
/// fail; the list may be empty.
std::vector<IpAddress> parse_resolv_conf(std::string_view text);

/// The server the C library asks where a resolv.conf names none (or is
/// empty): 127.0.0.1.
inline constexpr IpAddress kResolvConfDefaultServer = IpAddress::v4({127, 0, 0, 1});

/// True when `servers` is not empty and names only the local stub resolver
/// of systemd-resolved (127.0.0.53, or 127.0.0.54 for its proxy), which
/// forwards to the servers that resolved keeps in a file of its own.
bool names_only_local_stub(const std::vector<IpAddress>& servers);

}  // namespace tarlix::platform
