#include "dns/authoritative.hpp"

#include <string_view>

#include "dns/server_tables.hpp"
#include "logging/log.hpp"

namespace tarlix::dns {

namespace {

// The host's labels are the texts between its dots, empty ones included.
struct HostLabels {
  std::string_view suffix;  ///< the last two labels joined by ".", or the whole host
  std::string_view tld;     ///< the last label
};

HostLabels split_host(std::string_view host) {
  std::size_t last_dot = host.rfind('.');
  if (last_dot == std::string_view::npos) return {host, host};
  std::string_view tld = host.substr(last_dot + 1);
  if (last_dot == 0) return {host, tld};
  std::size_t previous_dot = host.rfind('.', last_dot - 1);
  if (previous_dot == std::string_view::npos) return {host, tld};
  return {host.substr(previous_dot + 1), tld};
}

}  // namespace

std::vector<DnsServerInfo> built_in_authoritative_servers(const std::string& host) {
  log::info("🔍 查询{}的权威DNS服务器", host);

  HostLabels labels = split_host(host);
  std::span<const ServerRow> rows = tld_rows(labels.tld);

  std::vector<DnsServerInfo> servers;
  servers.reserve(rows.size() + 1);
  for (const ServerRow& row : rows) {
    const DnsServerInfo& entry = servers.emplace_back(make_entry(row, DnsServerType::Tld));
    log::info("   📌 TLD DNS服务器 ({}): {} ({})", labels.suffix,
              log::made(format_ip_port(entry.address, entry.port)), log::made(name_text(entry)));
  }
  servers.push_back(DnsServerInfo{"ns." + host, IpAddress::v4(kNsEntryAddress), kDnsPort,
                                  DnsServerType::Authoritative});
  return servers;
}

std::vector<DnsServerInfo> build_query_path(
    const std::vector<DnsServerInfo>& local_servers,
    const std::vector<DnsServerInfo>& authoritative_servers) {
  std::vector<DnsServerInfo> path;
  path.reserve(4);
  if (!local_servers.empty()) path.push_back(local_servers.front());
  path.push_back(make_entry(kRecursiveHop, DnsServerType::Recursive));
  path.push_back(make_entry(kRootHop, DnsServerType::Root));
  if (!authoritative_servers.empty()) path.push_back(authoritative_servers.front());
  return path;
}

}  // namespace tarlix::dns
