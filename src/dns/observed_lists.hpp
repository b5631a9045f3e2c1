// The DNS section's four server lists as the network shows them
// (--dns-trace): the system's resolvers, and the delegation walk of the host.
#pragma once

#include <string_view>
#include <vector>

#include "records/dns_records.hpp"
#include "records/dns_trace.hpp"

namespace tarlix::dns {

/// The kind of a server asked as a server of `zone` (".", "com",
/// "example.com"): Root for the root zone, Tld for a zone of one label,
/// Authoritative for any zone below.
DnsServerType kind_of_zone(std::string_view zone);

/// The local resolvers: copies of `system_resolvers`, which are entries of
/// kind LocalResolver named by the file or network adapter that lists them.
/// Logs one line per entry: "   📌 本地DNS服务器: {address}:{port} ({name})".
std::vector<DnsServerInfo> observed_local_servers(
    const std::vector<DnsServerInfo>& system_resolvers);

/// The recursive resolvers: those of `system_resolvers` that resolve names
/// themselves, as entries of kind Recursive. That is every one but the
/// local stub of systemd-resolved (127.0.0.53, 127.0.0.54), which only
/// forwards to the servers listed after it. Logs nothing.
std::vector<DnsServerInfo> observed_recursive_servers(
    const std::vector<DnsServerInfo>& system_resolvers);

/// The authoritative servers: the name servers of the zone that holds the
/// host, as its parent zone delegates them (`trace.zone` and
/// `trace.name_servers`; for a walk that stopped early, the last delegation
/// it learned). One entry per server and address, in the delegation's
/// order, port 53, kind Authoritative; a server whose address the walk had
/// no need to learn has no entry. Logs one line per server and address,
/// "   📌 权威DNS服务器 ({zone}): {address}:53 ({name})"; for a server
/// without one "   📌 权威DNS服务器 ({zone}): 地址未查询 ({name})", or where
/// its lookup failed "   📌 权威DNS服务器 ({zone}): 地址查询失败：{why} ({name})"
/// ({why} its lookup_failure). A server whose name does not exist is
/// warned of first: "⚠️
/// {zone}的名称服务器{name}不存在：任何人注册该域名即可 接管{zone}的解析".
std::vector<DnsServerInfo> observed_authoritative_servers(const DnsTrace& trace);

/// The query path: one entry per hop of the walk, in the order the queries
/// were sent (failed ones included), named by the server asked, at the
/// address asked, port 53, of the kind its zone gives (kind_of_zone).
/// Logs nothing.
std::vector<DnsServerInfo> observed_query_path(const DnsTrace& trace);

}  // namespace tarlix::dns
