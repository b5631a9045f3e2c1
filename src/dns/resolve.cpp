#include "dns/resolve.hpp"

#include <memory>
#include <string_view>
#include <utility>

#include "common/duration.hpp"
#include "dns/authoritative.hpp"
#include "dns/inventory.hpp"
#include "dns/observed_lists.hpp"
#include "logging/log.hpp"
#include "platform/resolver.hpp"

namespace tarlix::dns {

namespace {

struct ServerLists {
  std::vector<DnsServerInfo> local;
  std::vector<DnsServerInfo> authoritative;
  std::vector<DnsServerInfo> recursive;
  std::vector<DnsServerInfo> query_path;
};

// The built-in tables, in the order their log lines come.
ServerLists built_in_lists(const std::string& host) {
  ServerLists lists;
  lists.local = built_in_local_resolvers();
  lists.authoritative = built_in_authoritative_servers(host);
  lists.recursive = built_in_recursive_resolvers();
  lists.query_path = build_query_path(lists.local, lists.authoritative);
  return lists;
}

// The lists as the network showed them, with log lines in the same places.
ServerLists observed_lists(const std::string& host, const ObservedServers& observed) {
  ServerLists lists;
  log::info("🔍 检测系统本地DNS服务器");
  lists.local = observed_local_servers(observed.system_resolvers);
  log::info("🔍 查询{}的权威DNS服务器", host);
  lists.authoritative = observed_authoritative_servers(observed.trace);
  lists.recursive = observed_recursive_servers(observed.system_resolvers);
  lists.query_path = observed_query_path(observed.trace);
  return lists;
}

}  // namespace

Result<DnsResolution> resolve_dns(const std::string& host, const std::string& name,
                                  std::optional<ObservedServers> observed) {
  return resolve_dns(host, name, platform::resolve_host, std::move(observed));
}

Result<DnsResolution> resolve_dns(const std::string& host, const std::string& name,
                                  const HostResolver& resolver,
                                  std::optional<ObservedServers> observed) {
  log::info("🌐 开始解析DNS: {}", host);
  Stopwatch stage_timer;

  ServerLists lists = observed ? observed_lists(host, *observed) : built_in_lists(host);

  Result<std::vector<IpAddress>> answer = resolver(name);
  if (!answer) {
    Error failed("DNS解析失败！域名：" + host, std::move(answer).error());
    if (!observed) return failed;
    // The walk is what tells why the name did not resolve: keep it.
    return std::move(failed).with_detail(std::make_shared<UnresolvedDns>(DnsResolution{
        .domain = host,
        .ip_addresses = {},
        .elapsed = Duration{},
        .ipv4_count = 0,
        .ipv6_count = 0,
        .local_servers = std::move(lists.local),
        .recursive_servers = std::move(lists.recursive),
        .authoritative_servers = std::move(lists.authoritative),
        .query_path = std::move(lists.query_path),
        .trace = std::move(observed->trace),
    }));
  }
  Duration elapsed = stage_timer.elapsed();

  std::vector<IpAddress> addresses = std::move(answer).value();
  std::size_t ipv4_count = 0;
  std::size_t ipv6_count = 0;
  for (const IpAddress& address : addresses) {
    std::string_view label;
    if (address.is_v4()) {
      ++ipv4_count;
      label = "IPv4";
    } else {
      ++ipv6_count;
      label = "IPv6";
    }
    log::info("   📌 DNS解析到{}: {}", log::made(label), log::made(format_ip(address)));
  }
  if (addresses.empty()) log::warn("⚠️  DNS解析到0个IP地址！");

  log::info("✅ DNS解析完成 - 耗时: {}", log::made(format_duration(elapsed)));
  log::info("   📊 DNS解析汇总: 共{}个IP (IPv4: {}, IPv6: {})", addresses.size(), ipv4_count,
            ipv6_count);
  log::info("   🌐 多级DNS服务器汇总:");
  log::info("      - 本地DNS服务器: {}个", lists.local.size());
  log::info("      - 递归DNS服务器: {}个", lists.recursive.size());
  log::info("      - 权威DNS服务器: {}个", lists.authoritative.size());

  return DnsResolution{
      .domain = host,
      .ip_addresses = std::move(addresses),
      .elapsed = elapsed,
      .ipv4_count = ipv4_count,
      .ipv6_count = ipv6_count,
      .local_servers = std::move(lists.local),
      .recursive_servers = std::move(lists.recursive),
      .authoritative_servers = std::move(lists.authoritative),
      .query_path = std::move(lists.query_path),
      .trace = observed ? std::optional<DnsTrace>(std::move(observed->trace)) : std::nullopt,
  };
}

}  // namespace tarlix::dns
