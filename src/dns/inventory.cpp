#include "dns/inventory.hpp"

#include "dns/server_tables.hpp"
#include "logging/log.hpp"

namespace tarlix::dns {

namespace {

std::vector<DnsServerInfo> entries_of(std::span<const ServerRow> rows, DnsServerType type) {
  std::vector<DnsServerInfo> entries;
  entries.reserve(rows.size());
  for (const ServerRow& row : rows) entries.push_back(make_entry(row, type));
  return entries;
}

}  // namespace

std::vector<DnsServerInfo> built_in_local_resolvers() {
  log::info("🔍 检测系统本地DNS服务器");
  log::info("   📌 检测Windows系统DNS服务器");
  return entries_of(kLocalResolvers, DnsServerType::LocalResolver);
}

std::vector<DnsServerInfo> built_in_recursive_resolvers() {
  return entries_of(kRecursiveResolvers, DnsServerType::Recursive);
}

}  // namespace tarlix::dns
