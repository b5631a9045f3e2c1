// The DNS resolvers that the operating system itself uses.
#pragma once

#include <string>
#include <vector>

#include "common/ip_address.hpp"
#include "common/result.hpp"

namespace tarlix::platform {

/// One resolver of the system, and where the system names it.
struct SystemResolver {
  std::string source;  ///< the file ("/etc/resolv.conf") or the network adapter's name
  IpAddress address;

  friend bool operator==(const SystemResolver&, const SystemResolver&) = default;
};

/// The system's resolvers, in the order the system lists them.
///
/// Linux: the name servers of /etc/resolv.conf (see parse_resolv_conf), or
/// where it names none the server the C library then asks, 127.0.0.1, with
/// the source "/etc/resolv.conf未列出nameserver，C库默认询问本机"; where
/// they name only systemd-resolved's local stub, also the servers of
/// /run/systemd/resolve/resolv.conf, the ones the stub forwards to (none
/// where that file is missing). Windows: the DNS servers of every network
/// adapter that is up (GetAdaptersAddresses), each named by the adapter's
/// friendly name, in the system's order of adapters.
///
/// Fails (Linux) with "无法读取/etc/resolv.conf", caused by the system's
/// text; (Windows) with "无法读取网络适配器", caused by the system's text.
Result<std::vector<SystemResolver>> system_resolvers();

/// The Linux rule above with the two files at `configuration` and
/// `stub_upstream`, whose names become the entries' sources. Reads each
/// file to its end (or to its third name server), one line at a time.
/// Fails with "无法读取{configuration}", caused by the system's text.
Result<std::vector<SystemResolver>> resolvers_from_files(const std::string& configuration,
                                                         const std::string& stub_upstream);

}  // namespace tarlix::platform
