// The built-in DNS server data: every server the diagnostics name without
// --dns-trace, as constant tables. Fixed on purpose: the names and addresses
// are the report's, not the network's, and are never contacted nor brought
// up to date. kRootServerB, for one, keeps an older address of
// b.root-servers.net than the delegation walk's list (dns/root_servers.hpp),
// which is the network's and is kept current.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "records/dns_records.hpp"

namespace tarlix::dns {

/// The port of every built-in server.
inline constexpr std::uint16_t kDnsPort = 53;

/// One built-in server: its display name and IPv4 address.
struct ServerRow {
  std::string_view name;
  std::array<std::uint8_t, 4> address;
};

/// A fresh entry for `row` with port 53 and kind `type`.
DnsServerInfo make_entry(const ServerRow& row, DnsServerType type);

// Named servers. Each server has one row, used wherever it recurs.
inline constexpr ServerRow kGtldServerA{"a.gtld-servers.net", {192, 5, 5, 241}};
inline constexpr ServerRow kGtldServerB{"b.gtld-servers.net", {192, 33, 14, 30}};
inline constexpr ServerRow kGtldServerC{"c.gtld-servers.net", {192, 42, 93, 30}};
inline constexpr ServerRow kGtldServerD{"d.gtld-servers.net", {192, 12, 94, 30}};
inline constexpr ServerRow kRootServerA{"a.root-servers.net", {198, 41, 0, 4}};
// The address b.root-servers.net had until November 2023, kept as the report
// shows it.
inline constexpr ServerRow kRootServerB{"b.root-servers.net", {199, 9, 14, 201}};
inline constexpr ServerRow kRootServerC{"c.root-servers.net", {192, 33, 4, 12}};
inline constexpr ServerRow kOrgServer1{"a0.org.afilias-nst.info", {192, 43, 172, 30}};
inline constexpr ServerRow kOrgServer2{"a2.org.afilias-nst.info", {192, 55, 83, 30}};
inline constexpr ServerRow kOrgServer3{"b0.org.afilias-nst.org", {193, 110, 81, 30}};
inline constexpr ServerRow kCnServer1{"a.dns.cn", {203, 119, 25, 1}};
inline constexpr ServerRow kCnServer2{"b.dns.cn", {203, 119, 26, 1}};
inline constexpr ServerRow kBaiduPublicDns{"百度公共DNS", {180, 76, 76, 76}};

/// The local resolvers, in listing order (kind LocalResolver): two typical
/// home gateway addresses, not the system's resolvers.
inline constexpr std::array kLocalResolvers{
    ServerRow{"默认网关DNS", {192, 168, 1, 1}},
    ServerRow{"备选网关DNS", {192, 168, 0, 1}},
};

/// The recursive resolvers, in listing order (kind Recursive).
inline constexpr std::array kRecursiveResolvers{
    ServerRow{"Google Public DNS", {8, 8, 8, 8}},
    ServerRow{"Cloudflare DNS", {1, 1, 1, 1}},
};

/// The TLD server rows of one top-level domain label.
struct TldServers {
  std::string_view key;
  std::span<const ServerRow> rows;
};

inline constexpr std::array kComRows{kGtldServerA, kGtldServerB, kGtldServerC};
inline constexpr std::array kNetRows{kGtldServerA, kGtldServerD};
inline constexpr std::array kOrgRows{kOrgServer1, kOrgServer2, kOrgServer3};
inline constexpr std::array kGovRows{kGtldServerA, kRootServerA};
inline constexpr std::array kCnRows{kCnServer1, kCnServer2, kBaiduPublicDns};
/// The rows of every label that the table does not list: root servers.
inline constexpr std::array kDefaultTldRows{kRootServerA, kRootServerB, kRootServerC};

/// The TLD server table (kind Tld for every row).
inline constexpr std::array kTldTable{
    TldServers{"com", kComRows}, TldServers{"net", kNetRows}, TldServers{"org", kOrgRows},
    TldServers{"gov", kGovRows}, TldServers{"cn", kCnRows},
};

/// The rows for a TLD label: exact, case-sensitive match, else the defaults.
constexpr std::span<const ServerRow> tld_rows(std::string_view key) {
  for (const TldServers& tld : kTldTable) {
    if (tld.key == key) return tld.rows;
  }
  return kDefaultTldRows;
}

/// The fixed hops of the query path between the local resolver and the TLD.
inline constexpr ServerRow kRecursiveHop{"OpenDNS Recursive", {208, 67, 222, 222}};
inline constexpr const ServerRow& kRootHop = kRootServerA;

/// The address of the nominal authoritative "ns." entry of every host.
inline constexpr std::array<std::uint8_t, 4> kNsEntryAddress{192, 168, 1, 1};

}  // namespace tarlix::dns
