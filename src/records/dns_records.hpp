// The records of the DNS diagnostics: server entries and the DNS stage's
// result, which the report shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/duration.hpp"
#include "common/error.hpp"
#include "common/ip_address.hpp"
#include "records/dns_trace.hpp"

namespace tarlix {

/// The kind of a DNS server entry; the numbering indexes the display table.
enum class DnsServerType : std::uint8_t {
  LocalResolver = 0,
  Recursive = 1,
  Authoritative = 2,
  Root = 3,
  Tld = 4,
};

/// The fixed display text of a kind, e.g. "本地DNS解析器".
std::string_view display_text(DnsServerType type);

/// One DNS server entry. A plain value: lists own copies of their entries.
struct DnsServerInfo {
  std::optional<std::string> name;
  IpAddress address;
  std::uint16_t port = 53;
  DnsServerType server_type = DnsServerType::LocalResolver;
};

/// The entry's name, or "未知" when it has none (an empty name stays empty).
std::string_view name_text(const DnsServerInfo& server);

/// The result of the DNS stage.
struct DnsResolution {
  std::string domain;                   ///< the host text, as received
  std::vector<IpAddress> ip_addresses;  ///< resolver order, duplicates kept
  Duration elapsed;                     ///< the stage timer's reading
  std::size_t ipv4_count = 0;
  std::size_t ipv6_count = 0;
  std::vector<DnsServerInfo> local_servers;
  std::vector<DnsServerInfo> recursive_servers;
  std::vector<DnsServerInfo> authoritative_servers;
  std::vector<DnsServerInfo> query_path;
  /// The delegation walk the four lists were taken from (--dns-trace);
  /// nullopt where they are the built-in tables. Its time is its own,
  /// counted in neither `elapsed` nor the run's total time.
  std::optional<DnsTrace> trace;
};

/// Attached to the DNS stage's failure where the server lists came from the
/// network (--dns-trace): what the stage had learned before the system's
/// resolver failed, so that the failure can still show the walk, which is
/// then the diagnosis. `learned` holds the host, the four lists and the
/// walk; it has no address and no stage time.
struct UnresolvedDns final : ErrorDetail {
  explicit UnresolvedDns(DnsResolution so_far) : learned(std::move(so_far)) {}
  DnsResolution learned;
};

}  // namespace tarlix
