#include "dns/observed_lists.hpp"

#include <algorithm>

#include "common/ip_address.hpp"
#include "dns/server_tables.hpp"
#include "logging/log.hpp"
#include "platform/resolv_conf.hpp"

namespace tarlix::dns {

DnsServerType kind_of_zone(std::string_view zone) {
  if (zone == ".") return DnsServerType::Root;
  if (zone.find('.') == std::string_view::npos) return DnsServerType::Tld;
  return DnsServerType::Authoritative;
}

std::vector<DnsServerInfo> observed_local_servers(
    const std::vector<DnsServerInfo>& system_resolvers) {
  for (const DnsServerInfo& server : system_resolvers) {
    log::info("   📌 本地DNS服务器: {} ({})", log::made(format_ip_port(server.address, server.port)),
              name_text(server));
  }
  return system_resolvers;
}

std::vector<DnsServerInfo> observed_recursive_servers(
    const std::vector<DnsServerInfo>& system_resolvers) {
  std::vector<DnsServerInfo> recursive;
  for (const DnsServerInfo& server : system_resolvers) {
    if (platform::names_only_local_stub({server.address})) continue;
    DnsServerInfo& entry = recursive.emplace_back(server);
    entry.server_type = DnsServerType::Recursive;
  }
  return recursive;
}

std::vector<DnsServerInfo> observed_authoritative_servers(const DnsTrace& trace) {
  std::vector<DnsServerInfo> servers;
  if (!trace.zone) return servers;
  for (const DelegatedServer& server : trace.name_servers) {
    if (server.name_missing) {
      log::warn(
          "⚠️  {}的名称服务器{}不存在：任何人注册该域名即可接管{}的解析",
          *trace.zone, server.name, *trace.zone);
    }
    if (server.addresses.empty() && server.lookup_failure) {
      log::info("   📌 权威DNS服务器 ({}): 地址查询失败：{} ({})", *trace.zone,
                *server.lookup_failure, server.name);
    } else if (server.addresses.empty()) {
      log::info("   📌 权威DNS服务器 ({}): 地址未查询 ({})", *trace.zone, server.name);
    }
    for (const IpAddress& address : server.addresses) {
      const DnsServerInfo& entry = servers.emplace_back(
          DnsServerInfo{server.name, address, kDnsPort, DnsServerType::Authoritative});
      log::info("   📌 权威DNS服务器 ({}): {} ({})", *trace.zone,
                log::made(format_ip_port(entry.address, entry.port)), server.name);
    }
  }
  return servers;
}

std::vector<DnsServerInfo> observed_query_path(const DnsTrace& trace) {
  std::vector<DnsServerInfo> path;
  for (const DnsTraceHop& hop : trace.hops) {
    path.push_back(DnsServerInfo{hop.server, hop.address, kDnsPort, kind_of_zone(hop.zone)});
  }
  return path;
}

}  // namespace tarlix::dns
