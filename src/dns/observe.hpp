// What --dns-trace learns from the network before the run is timed: the
// resolvers the system uses, and the delegation walk of the host from the
// root servers down.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "records/dns_records.hpp"
#include "records/dns_trace.hpp"

namespace tarlix::dns {

/// The system's resolvers and the walk, for the DNS stage to list.
struct ObservedServers {
  /// One entry per resolver the system lists, in its order: kind
  /// LocalResolver, port 53, named by the file ("/etc/resolv.conf") or the
  /// network adapter that lists it. Empty where the system lists none or
  /// could not be read.
  std::vector<DnsServerInfo> system_resolvers;
  DnsTrace trace;
};

/// The system's resolvers as entries (see ObservedServers), or why they
/// could not be read.
using ResolverListing = std::function<Result<std::vector<DnsServerInfo>>()>;

/// Walks the delegation of a name (see trace_delegation).
using DelegationWalk = std::function<DnsTrace(std::string_view name)>;

/// Observes the DNS servers of `name` on the network: the system's
/// resolvers (platform::system_resolvers) and the walk from the real root
/// servers (trace_delegation). See the overload below.
ObservedServers observe_dns_servers(std::string_view name);

/// Lists the system's resolvers with `list_resolvers`, then walks the
/// delegation of `name` (a host name without IPv6 brackets) with `walk`.
/// Cannot fail: resolvers that cannot be read give an empty list, a walk
/// that stops early is kept as far as it went. Logs, in order:
///   "🔍 开始追踪DNS委派: {name}";
///   "⚠️  无法读取系统DNS服务器：{message}：{cause}…" where the listing fails;
///   per hop, "   📌 {kind} ({zone}): {address}:53 ({server}) 查询{name} {type} →
///   {result}，{transport} {rtt}",
///     {kind} as kind_of_zone gives it and {result} the hop's failure, its
///     referral ("转交{zone}，{n}个服务器"), its answer ("CNAME {target}" and
///     the addresses, separated by ", "), "NXDOMAIN" or "无{type}记录";
///   "✅ DNS委派追踪完成 - 耗时: {elapsed}，共{n}次查询：{outcome}" for a walk
///     that reached the authority ({outcome}: "{n}个地址", "无A或AAAA记录" or
///     "域名不存在 (NXDOMAIN)"), or else the warning
///     "⚠️  DNS委派追踪中止：{reason}（在{zone}查询{name}时） - 耗时:
///     {elapsed}，共{n}次查询", the part in parentheses left out when the walk stopped before its
///     first zone and the root zone written as "根区".
ObservedServers observe_dns_servers(std::string_view name, const ResolverListing& list_resolvers,
                                    const DelegationWalk& walk);

}  // namespace tarlix::dns
