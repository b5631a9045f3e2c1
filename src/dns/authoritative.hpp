// The built-in TLD and authoritative servers of a host, and the DNS query path
// shown without --dns-trace.
#pragma once

#include <string>
#include <vector>

#include "records/dns_records.hpp"

namespace tarlix::dns {

/// The built-in TLD and authoritative entries of `host`; sends no query
/// (--dns-trace asks the network: dns/trace.hpp). Lists the TLD servers of
/// `host`'s last label from the built-in TLD table
/// (kind Tld; root servers for a label the table lacks), then the nominal
/// authoritative entry "ns.{host}" at 192.168.1.1 (kind Authoritative). All
/// on port 53. Logs one line per TLD server, naming the domain suffix (the
/// last two labels of `host`, or `host` itself when it has a single label).
std::vector<DnsServerInfo> built_in_authoritative_servers(const std::string& host);

/// The hops a lookup passes through: a copy of the first local resolver,
/// "OpenDNS Recursive" (208.67.222.222), the root server hop and a copy of
/// the first authoritative entry. A hop taken from an empty list is left
/// out. Logs nothing.
std::vector<DnsServerInfo> build_query_path(
    const std::vector<DnsServerInfo>& local_servers,
    const std::vector<DnsServerInfo>& authoritative_servers);

}  // namespace tarlix::dns
