// The resolver inventory of a run without --dns-trace: the built-in local and
// recursive resolvers.
#pragma once

#include <vector>

#include "records/dns_records.hpp"

namespace tarlix::dns {

/// The built-in local resolvers: "默认网关DNS" (192.168.1.1) and "备选网关DNS"
/// (192.168.0.1), port 53, kind LocalResolver, on every system; no system
/// setting is read (--dns-trace reads them: dns/observed_lists.hpp). Logs
/// "🔍 检测系统本地DNS服务器" and "   📌 检测Windows系统DNS服务器", on every
/// system too: the lines belong to the report's built-in text, like the list.
std::vector<DnsServerInfo> built_in_local_resolvers();

/// The built-in recursive resolvers: "Google Public DNS" (8.8.8.8) and
/// "Cloudflare DNS" (1.1.1.1), port 53, kind Recursive. Logs nothing.
std::vector<DnsServerInfo> built_in_recursive_resolvers();

}  // namespace tarlix::dns
