// The resolver configuration file of Linux and other Unix systems
// (resolv.conf): which name servers the C library's resolver asks.
#pragma once

#include <string_view>
#include <vector>

#include "common/ip_address.hpp"

namespace tarlix::platform {

/// The addresses of the "nameserver" lines of `text` (the contents of a
/// resolv.conf), in file order, read as the C library reads them: the
/// keyword at the start of a line followed by a blank, then the address up
/// to the next blank (an IPv4 address in dotted decimal or an IPv6 address,
/// whose "%zone" is dropped; a carriage return before the line feed is
/// part of the address, which the C library then cannot read either);
/// lines beginning with "#" or ";" are comments.
/// A line whose address cannot be read is skipped, and only the first three
/// servers are kept, since the resolver asks no more. Cannot fail; the list
/// may be empty.
std::vector<IpAddress> parse_resolv_conf(std::string_view text);

/// True when `servers` is not empty and names only the local stub resolver
/// of systemd-resolved (127.0.0.53, or 127.0.0.54 for its proxy), which
/// forwards to the servers that resolved keeps in a file of its own.
bool names_only_local_stub(const std::vector<IpAddress>& servers);

}  // namespace tarlix::platform
