// The DNS stage of a run: the server inventory and the timed resolution of
// the host name, with its log lines and summary.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ip_address.hpp"
#include "common/result.hpp"
#include "dns/observe.hpp"
#include "records/dns_records.hpp"

namespace tarlix::dns {

/// Looks up a host name and yields its addresses in the resolver's order,
/// or the resolver's error.
using HostResolver = std::function<Result<std::vector<IpAddress>>(const std::string& node)>;

/// Runs the DNS stage for `host` (the URL's host text), looking up `name`
/// with the operating system's resolver. See the overload below.
Result<DnsResolution> resolve_dns(const std::string& host, const std::string& name,
                                  std::optional<ObservedServers> observed = std::nullopt);

/// Runs the DNS stage for `host`, the URL's host text, looking up `name`,
/// the same host as a network name (an IPv6 address without its square
/// brackets, url::Url::network_host), with `resolver`: logs the start line,
/// builds the local, authoritative, recursive and query-path lists, resolves
/// `name` once, then logs each address, the stage time and the summary. The
/// stage time covers the lists and the lookup only. The log lines, the lists
/// and `domain` keep the host text exactly as received. An empty answer is
/// logged as a warning and is not an error. Fails with
/// "DNS解析失败！域名：{host}", caused by the resolver's error; with
/// `observed`, the error carries what was learned (UnresolvedDns: the lists
/// and the walk).
///
/// Without `observed` the lists are the built-in tables (inventory.hpp,
/// authoritative.hpp) with their log lines. With it they are what the
/// network showed (observed_lists.hpp): the system's resolvers as the local
/// and the recursive ones, the delegated name servers and the walk's hops,
/// logged as "🔍 检测系统本地DNS服务器" and a line per local resolver, then
/// "🔍 查询{host}的权威DNS服务器" and a line per name server; the walk is
/// kept in the result's `trace`.
Result<DnsResolution> resolve_dns(const std::string& host, const std::string& name,
                                  const HostResolver& resolver,
                                  std::optional<ObservedServers> observed = std::nullopt);

}  // namespace tarlix::dns
