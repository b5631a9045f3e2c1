#include "dns/observe.hpp"

#include <utility>

#include "common/duration.hpp"
#include "common/ip_address.hpp"
#include "dns/observed_lists.hpp"
#include "dns/server_tables.hpp"
#include "dns/trace.hpp"
#include "logging/log.hpp"
#include "platform/system_resolvers.hpp"

namespace tarlix::dns {

namespace {

Result<std::vector<DnsServerInfo>> list_system_resolvers() {
  Result<std::vector<platform::SystemResolver>> listed = platform::system_resolvers();
  if (!listed) return std::move(listed).error();
  std::vector<DnsServerInfo> entries;
  for (platform::SystemResolver& resolver : listed.value()) {
    entries.push_back(
        {std::move(resolver.source), resolver.address, kDnsPort, DnsServerType::LocalResolver});
  }
  return entries;
}

std::string joined(const std::vector<IpAddress>& addresses) {
  std::string text;
  for (const IpAddress& address : addresses) {
    if (!text.empty()) text += ", ";
    text += format_ip(address);
  }
  return text;
}

// What a hop's server did for the walk, in a few words.
std::string hop_result(const DnsTraceHop& hop) {
  if (hop.failure) return *hop.failure;
  if (hop.referral) {
    return "转交" + hop.referral->zone + "，" + std::to_string(hop.referral->servers.size()) +
           "个服务器";
  }
  if (hop.answer) {
    std::string text;
    if (hop.answer->cname) text = "CNAME " + *hop.answer->cname;
    if (!hop.answer->addresses.empty()) {
      if (!text.empty()) text += ", ";
      text += joined(hop.answer->addresses);
    }
    return text;
  }
  if (hop.rcode == "NXDOMAIN") return "NXDOMAIN";
  return "无" + hop.type + "记录";
}

std::string outcome_text(const DnsTrace& trace) {
  switch (trace.outcome) {
    case DnsTraceOutcome::Addresses:
      return std::to_string(trace.addresses.size()) + "个地址";
    case DnsTraceOutcome::NoData:
      return "无A或AAAA记录";
    case DnsTraceOutcome::NxDomain:
      return "域名不存在 (NXDOMAIN)";
    case DnsTraceOutcome::Stopped:
      break;
  }
  return "";
}

void log_walk(const DnsTrace& trace) {
  for (const DnsTraceHop& hop : trace.hops) {
    log::info("   📌 {} ({}): {} ({}) 查询{} {} → {}，{} {}",
              log::made(display_text(kind_of_zone(hop.zone))), hop.zone,
              log::made(format_ip_port(hop.address, kDnsPort)), hop.server, hop.name,
              log::made(hop.type), hop_result(hop), log::made(transport_text(hop.transport)),
              log::made(format_duration(hop.rtt)));
  }
  const std::string spent = "耗时: " + format_duration(trace.elapsed) + "，共" +
                            std::to_string(trace.hops.size()) + "次查询";
  if (!trace.stop) {
    log::info("✅ DNS委派追踪完成 - {}：{}", log::made(spent), log::made(outcome_text(trace)));
    return;
  }
  const DnsTraceStop& stop = *trace.stop;
  std::string where;
  if (!stop.zone.empty()) {
    where =
        "（在" + (stop.zone == "." ? std::string("根区") : stop.zone) + "查询" + stop.name + "时）";
  }
  log::warn("⚠️  DNS委派追踪中止：{}{} - {}", stop.reason, where, log::made(spent));
}

}  // namespace

ObservedServers observe_dns_servers(std::string_view name) {
  return observe_dns_servers(name, list_system_resolvers,
                             [](std::string_view walked) { return trace_delegation(walked); });
}

ObservedServers observe_dns_servers(std::string_view name, const ResolverListing& list_resolvers,
                                    const DelegationWalk& walk) {
  log::info("🔍 开始追踪DNS委派: {}", name);
  ObservedServers observed;
  if (Result<std::vector<DnsServerInfo>> listed = list_resolvers()) {
    observed.system_resolvers = std::move(listed).value();
  } else {
    log::warn("⚠️  无法读取系统DNS服务器：{}", render_one_line(listed.error()));
  }
  observed.trace = walk(name);
  log_walk(observed.trace);
  return observed;
}

}  // namespace tarlix::dns
