// Host name resolution through the operating system's resolver.
#pragma once

#include <string>
#include <vector>

#include "common/ip_address.hpp"
#include "common/result.hpp"

namespace tarlix::platform {

/// Looks up `node` (a host name or an unbracketed address literal) with
/// getaddrinfo: any address family, stream sockets, no flags, no service.
/// Returns the addresses in the resolver's order, duplicates kept; the list
/// may be empty. On failure the error's message is the resolver's own text.
/// On Windows the sockets library is started on the first call.
Result<std::vector<IpAddress>> resolve_host(const std::string& node);

}  // namespace tarlix::platform
