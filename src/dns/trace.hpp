// The delegation walk: how an iterative lookup reaches a name's authority,
// from the root servers down, asking one server at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

#include "common/clock.hpp"
#include "common/ip_address.hpp"
#include "common/result.hpp"
#include "dnswire/message.hpp"
#include "records/dns_trace.hpp"

namespace tarlix::dns {

/// A query of the walk: the question for one server (port 53) over one
/// transport, and when to give up waiting for its answer.
struct DnsQuery {
  IpAddress server;
  dnswire::Question question;
  DnsTransport transport = DnsTransport::Udp;
  std::chrono::steady_clock::time_point deadline;
};

/// Sends `query` and waits for its answer until the query's deadline:
/// the answer (already checked to answer the query), or why there is none.
using DnsExchange = std::function<Result<dnswire::Message>(const DnsQuery& query)>;

/// How long one query may wait for its answer (over UDP, and again over TCP).
inline constexpr std::chrono::seconds kQueryTimeLimit{2};
/// How long the whole walk may take.
inline constexpr std::chrono::seconds kWalkTimeLimit{10};
/// The most CNAME records the walk follows for one name.
inline constexpr std::size_t kMaxAliases = 8;
/// The most queries one walk sends, a bound for a walk whose every server
/// fails at once.
inline constexpr std::size_t kMaxQueries = 64;

/// Walks the delegation of `name` (a domain name such as "www.example.com",
/// IPv6 brackets removed) over the network: UDP to port 53, TCP for a
/// truncated answer. See the overload below.
DnsTrace trace_delegation(std::string_view name);

/// Walks the delegation of `name`, sending each query through `exchange`
/// and reading the time from `clock`.
///
/// The walk asks the root servers (the built-in list, in its order, each
/// server's IPv4 address before its IPv6 one) for the name's A records and
/// follows each referral down to the zone that answers with authority. A
/// referral counts only when it is to a zone below the one asked that holds
/// the name; its glue (the addresses the additional section gives for the
/// referral's server names) is used only for names within the zone of the
/// server that gave it, since a server speaks with authority for its own
/// zone alone. A server name without usable glue is looked up by a walk of
/// its own from the roots (A, then AAAA where there is no A), whose queries
/// join the trace; servers with glue are tried first. One server is asked
/// per zone: on a timeout, a network error, an error code (SERVFAIL,
/// REFUSED, …), a malformed answer or a lame answer (no authority, no
/// referral down) the next address of the zone's servers is asked. An
/// address that timed out is asked after every other address of a zone
/// from then on, until it answers again, so that a dead server costs one
/// wait per walk rather than one per zone. An answer with the TC flag is
/// asked again of the same server over TCP. A CNAME leading out of the zone
/// that gave it is followed from the roots, at most kMaxAliases of them for
/// the name. Where the authority answers A records or that the name has
/// none (NODATA), the same server is asked for AAAA records too. Where the
/// lookup of one of the domain's own servers finds no address, its entry
/// in `name_servers` says why (`lookup_failure`, `name_missing`).
///
/// Each query waits at most kQueryTimeLimit, the whole walk at most
/// kWalkTimeLimit from its first reading of `clock`; the walk waits for
/// nothing but the answers. Cannot fail: a walk that stops early says where
/// and why in `stop`:
///   "无法连接任何根服务器"           no root address answered at all;
///   "{zone}的所有服务器均无应答"      no server of the zone answered;
///   "{zone}的服务器均为跛脚委派"      every server of the zone answered lame;
///   "{zone}的所有服务器均无可用应答"  each answered with an error code,
///                                    lamely or with an answer that could not
///                                    be read (GarbledAnswer, dns/exchange.hpp);
///   "委派循环：查找{server}的地址需要它自己", "名称服务器的查找嵌套超过4层",
///   "CNAME循环", "CNAME链超过8层" (whether the chain came in one answer or
///   was followed from the roots; the hop whose answer ended it says so in
///   its `failure` too), "查询超过10秒", "查询次数超过64次" (the numbers in
///   these four texts are built from kMaxNesting in trace.cpp, kMaxAliases,
///   kWalkTimeLimit and kMaxQueries),
///   "IP地址无需查询委派" (an address, not a name), "不是域名：{name}", and
///   for a name that is never looked up in the DNS, sending nothing:
///   "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询" (localhost
///   and the names below it), "特殊用途域名invalid：保留为无效域名，在DNS中不存在",
///   "特殊用途域名local：由本地网络的组播DNS（mDNS）解析，不经DNS查询",
///   "特殊用途域名onion：属于Tor网络，由Tor解析，不经DNS查询".
/// Each hop says in `failure` why its server did not serve. Logs nothing.
DnsTrace trace_delegation(std::string_view name, const DnsExchange& exchange,
                          const MonotonicClock& clock);

}  // namespace tarlix::dns
