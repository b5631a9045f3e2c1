#include "dns/trace.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dns/exchange.hpp"
#include "dns/root_servers.hpp"
#include "dns/trace_reply.hpp"
#include "text/ascii.hpp"
#include "text/escape.hpp"

namespace tarlix::dns {

namespace {

using Clock = std::chrono::steady_clock;
using dnswire::Name;

// Name server lookups may nest this deep (the host's zone's server, whose
// zone's server has no glue either, …) before the walk gives up on one.
constexpr int kMaxNesting = 4;

// The reasons of a walk stopped by one of its limits, each built from the
// limit it states.
std::string too_long_reason() { return "查询超过" + std::to_string(kWalkTimeLimit.count()) + "秒"; }

std::string too_many_queries_reason() {
  return "查询次数超过" + std::to_string(kMaxQueries) + "次";
}

std::string too_many_aliases_reason() { return "CNAME链超过" + std::to_string(kMaxAliases) + "层"; }

std::string nested_too_deep_reason() {
  return "名称服务器的查找嵌套超过" + std::to_string(kMaxNesting) + "层";
}

Duration duration_of(Clock::duration span) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
  return Duration::from_nanos(nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0);
}

// True for an address literal: a name with a colon, or whose last label is
// a number, which no top-level domain is.
bool is_address_literal(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return true;
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  const std::size_t dot = name.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  return !last.empty() && std::all_of(last.begin(), last.end(), text::is_ascii_digit);
}

// Names that are never looked up in the DNS, each with why (RFC 6761,
// RFC 6762, RFC 7686): the name itself and every name below it. Fixed on
// purpose: these are reserved for good.
struct SpecialUseDomain {
  std::string_view domain;
  std::string_view reason;
};

constexpr SpecialUseDomain kSpecialUseDomains[] = {
    {"localhost", "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询"},
    {"invalid", "特殊用途域名invalid：保留为无效域名，在DNS中不存在"},
    {"local", "特殊用途域名local：由本地网络的组播DNS（mDNS）解析，不经DNS查询"},
    {"onion", "特殊用途域名onion：属于Tor网络，由Tor解析，不经DNS查询"},
};

// Why `name` is never walked, or nullopt for a name of the DNS.
std::optional<std::string_view> special_use(const Name& name) {
  for (const SpecialUseDomain& special : kSpecialUseDomains) {
    if (name.is_within(*Name::from_text(special.domain))) return special.reason;
  }
  return std::nullopt;
}

// One server of a zone, its addresses where known.
struct ZoneServer {
  Name name;
  std::vector<IpAddress> addresses;
  bool looked_up = false;                // addresses came from a lookup of its own (or it failed)
  std::optional<std::size_t> listed_at;  // its entry in the trace's name_servers
};

// A zone being asked, and which of its servers' addresses answered last.
struct Zone {
  Name name;
  std::vector<ZoneServer> servers;  // those with addresses first
  std::size_t server = 0;
  std::size_t address = 0;
};

Zone root_zone() {
  Zone zone;
  for (const RootServer& root : kRootServers) {
    std::array<std::uint8_t, 16> v6{};
    for (std::size_t i = 0; i < 8; ++i) {
      v6[2 * i] = static_cast<std::uint8_t>(root.ipv6[i] >> 8);
      v6[2 * i + 1] = static_cast<std::uint8_t>(root.ipv6[i] & 0xFF);
    }
    zone.servers.push_back({*Name::from_text(root.name),
                            {IpAddress::v4(root.ipv4), IpAddress::v6(v6)},
                            true,
                            std::nullopt});
  }
  return zone;
}

// Why the servers of a zone failed, tallied over its attempts.
struct Failures {
  std::size_t lame = 0;
  std::size_t silent = 0;  // no answer: timeouts, network errors
  std::size_t errors = 0;  // error codes
  // A server name whose lookup could not even begin, which tells more than
  // the tallies: a loop of delegations, or lookups nested too deep.
  std::optional<std::string> lookup_problem;
};

// The result of looking a name up from the roots.
struct Lookup {
  DnsTraceOutcome outcome = DnsTraceOutcome::Stopped;
  std::vector<IpAddress> addresses;
  std::optional<DnsTraceStop> stop;
};

class Walker {
 public:
  Walker(const DnsExchange& exchange, const MonotonicClock& clock)
      : exchange_(exchange), clock_(clock), start_(clock()), deadline_(start_ + kWalkTimeLimit) {}

  DnsTrace run(std::string_view text) {
    trace_.name = std::string(text);
    if (is_address_literal(text)) {
      finish({"", std::string(text), "IP地址无需查询委派"});
    } else if (auto name = Name::from_text(text); !name || name->is_root()) {
      finish({"", std::string(text), "不是域名：" + text::escape_controls(text)});
    } else if (std::optional<std::string_view> reason = special_use(*name)) {
      finish({"", std::string(text), std::string(*reason)});
    } else {
      Lookup lookup = look_up(*name, 0);
      trace_.outcome = lookup.outcome;
      trace_.addresses = std::move(lookup.addresses);
      if (lookup.stop) trace_.stop = std::move(lookup.stop);
    }
    trace_.elapsed = duration_of(clock_() - start_);
    return std::move(trace_);
  }

 private:
  void finish(DnsTraceStop stop) {
    trace_.outcome = DnsTraceOutcome::Stopped;
    trace_.stop = std::move(stop);
  }

  // Looks `name` up from the roots: its A records and, at the authority,
  // its AAAA records (for the host always, for a server name only where it
  // has no A record), following CNAMEs. Depth 0 is the host's own lookup.
  Lookup look_up(const Name& host, int depth) {
    Name name = host;
    std::vector<Name> seen{name};
    std::size_t aliases = 0;
    for (;;) {
      Zone zone = root_zone();
      for (;;) {
        std::optional<Reply> reply = ask_zone(zone, name, dnswire::kTypeA, depth);
        if (!reply) return stopped(zone, name);
        if (reply->kind == Reply::Kind::Referral) {
          zone = delegated_zone(*reply, depth == 0 && aliases == 0);
          continue;
        }
        // A chain inside the answer counts like one followed from the roots.
        for (const Name& target : reply->aliases) {
          if (std::find(seen.begin(), seen.end(), target) != seen.end()) {
            return stopped_at_hop(zone, name, "CNAME循环");
          }
          seen.push_back(target);
          if (++aliases > kMaxAliases) {
            return stopped_at_hop(zone, name, too_many_aliases_reason());
          }
          if (depth == 0) trace_.aliases.push_back(target.text());
        }
        if (!reply->aliases.empty()) name = reply->aliases.back();
        switch (reply->kind) {
          case Reply::Kind::Alias:
            break;  // from the roots again, for the alias's target
          case Reply::Kind::NxDomain:
            return {DnsTraceOutcome::NxDomain, {}, std::nullopt};
          case Reply::Kind::Answer:
          case Reply::Kind::NoData:
          default: {
            Lookup done{DnsTraceOutcome::NoData, std::move(reply->addresses), std::nullopt};
            if (depth == 0 || done.addresses.empty()) {
              if (auto more = ask_zone(zone, name, dnswire::kTypeAaaa, depth)) {
                if (more->kind == Reply::Kind::Answer) {
                  done.addresses.insert(done.addresses.end(), more->addresses.begin(),
                                        more->addresses.end());
                }
              } else if (stop_) {
                return stopped(zone, name);
              }
            }
            if (!done.addresses.empty()) done.outcome = DnsTraceOutcome::Addresses;
            return done;
          }
        }
        break;
      }
    }
  }

  Lookup stopped(const Zone& zone, const Name& name) {
    if (stop_) return {DnsTraceOutcome::Stopped, {}, stop_};
    return stopped_with(zone, name, zone_failure_);
  }

  Lookup stopped_with(const Zone& zone, const Name& name, std::string reason) {
    return {DnsTraceOutcome::Stopped,
            {},
            DnsTraceStop{zone.name.text(), name.text(), std::move(reason)}};
  }

  // Stopped by what the last answer held: that hop says so too.
  Lookup stopped_at_hop(const Zone& zone, const Name& name, const std::string& reason) {
    trace_.hops.back().failure = reason;
    return stopped_with(zone, name, reason);
  }

  // The zone a referral hands the walk to; for the host's own lookup, also
  // the trace's record of the domain's delegation.
  Zone delegated_zone(const Reply& referral, bool record) {
    Zone zone;
    zone.name = referral.zone;
    if (record) {
      trace_.zone = referral.zone.text();
      trace_.name_servers.clear();
    }
    for (const ReferredServer& server : referral.servers) {
      std::optional<std::size_t> listed_at;
      if (record) {
        listed_at = trace_.name_servers.size();
        trace_.name_servers.push_back({server.name.text(), server.glue, std::nullopt, false});
      }
      zone.servers.push_back({server.name, server.glue, !server.glue.empty(), listed_at});
    }
    std::stable_partition(zone.servers.begin(), zone.servers.end(),
                          [](const ZoneServer& s) { return !s.addresses.empty(); });
    return zone;
  }

  // Asks the servers of `zone` for `name` and `type`, one address after
  // another from the one that answered last, until one answers usably. An
  // address that timed out before in this walk is asked only after all
  // the others. nullopt when none did (zone_failure_ says why) or the walk
  // must stop (stop_ says why).
  std::optional<Reply> ask_zone(Zone& zone, const Name& name, std::uint16_t type, int depth) {
    Failures failures;
    std::vector<std::pair<std::size_t, std::size_t>> slow;  // (server, address), in order
    for (; zone.server < zone.servers.size(); ++zone.server, zone.address = 0) {
      ZoneServer& server = zone.servers[zone.server];
      if (!server.looked_up) find_addresses(server, depth, failures);
      if (stop_) return std::nullopt;
      for (; zone.address < server.addresses.size(); ++zone.address) {
        if (timed_out_before(server.addresses[zone.address])) {
          slow.emplace_back(zone.server, zone.address);
          continue;
        }
        if (std::optional<Reply> reply = ask_current(zone, name, type, failures)) return reply;
        if (stop_) return std::nullopt;
      }
    }
    for (const auto& [server, address] : slow) {
      zone.server = server;
      zone.address = address;
      if (std::optional<Reply> reply = ask_current(zone, name, type, failures)) return reply;
      if (stop_) return std::nullopt;
    }
    zone.server = zone.servers.size();
    zone_failure_ = describe_failures(zone, failures);
    return std::nullopt;
  }

  // Asks the zone's current address; the reply when it is usable, else
  // nullopt with the failure tallied.
  std::optional<Reply> ask_current(const Zone& zone, const Name& name, std::uint16_t type,
                                   Failures& failures) {
    const ZoneServer& server = zone.servers[zone.server];
    std::optional<Reply> reply = ask(zone, server, server.addresses[zone.address], name, type);
    if (!reply) {
      ++failures.silent;
    } else if (reply->kind != Reply::Kind::Unusable) {
      return reply;
    } else if (reply->lame) {
      ++failures.lame;
    } else {
      ++failures.errors;
    }
    return std::nullopt;
  }

  bool timed_out_before(const IpAddress& address) const {
    return std::find(timed_out_.begin(), timed_out_.end(), address) != timed_out_.end();
  }

  std::string describe_failures(const Zone& zone, const Failures& failures) const {
    const std::string name = zone.name.text();
    if (failures.lookup_problem) return *failures.lookup_problem;
    const bool all_silent = failures.lame == 0 && failures.errors == 0;
    if (zone.name.is_root() && all_silent) return "无法连接任何根服务器";
    if (all_silent) return name + "的所有服务器均无应答";
    if (failures.silent == 0 && failures.errors == 0) return name + "的服务器均为跛脚委派";
    return name + "的所有服务器均无可用应答";
  }

  // Looks up the addresses of a server that came without glue, by a walk
  // of its own from the roots.
  void find_addresses(ZoneServer& server, int depth, Failures& failures) {
    server.looked_up = true;
    if (std::find(resolving_.begin(), resolving_.end(), server.name) != resolving_.end()) {
      failures.lookup_problem = "委派循环：查找" + server.name.text() + "的地址需要它自己";
      return;
    }
    if (depth + 1 > kMaxNesting) {
      failures.lookup_problem = nested_too_deep_reason();
      return;
    }
    resolving_.push_back(server.name);
    Lookup lookup = look_up(server.name, depth + 1);
    resolving_.pop_back();
    // The loop or nesting found deeper down explains this server's failure too.
    if (lookup.stop && (lookup.stop->reason.starts_with("委派循环") ||
                        lookup.stop->reason.starts_with("名称服务器的查找嵌套"))) {
      failures.lookup_problem = lookup.stop->reason;
    }
    server.addresses = std::move(lookup.addresses);
    if (!server.listed_at) return;
    DelegatedServer& listed = trace_.name_servers[*server.listed_at];
    listed.addresses = server.addresses;
    if (!server.addresses.empty()) return;
    listed.name_missing = lookup.outcome == DnsTraceOutcome::NxDomain;
    switch (lookup.outcome) {
      case DnsTraceOutcome::NxDomain:
        listed.lookup_failure = "域名不存在 (NXDOMAIN)";
        break;
      case DnsTraceOutcome::Stopped:
        if (lookup.stop) listed.lookup_failure = lookup.stop->reason;
        break;
      case DnsTraceOutcome::NoData:
      case DnsTraceOutcome::Addresses:
        listed.lookup_failure = "无A或AAAA记录";
        break;
    }
  }

  // One query to one address, with a retry over TCP for a truncated
  // answer; records the hop. nullopt when there was no answer.
  std::optional<Reply> ask(const Zone& zone, const ZoneServer& server, const IpAddress& address,
                           const Name& name, std::uint16_t type) {
    if (clock_() >= deadline_) {
      stop_ = DnsTraceStop{zone.name.text(), name.text(), too_long_reason()};
      return std::nullopt;
    }
    if (queries_ >= kMaxQueries) {
      stop_ = DnsTraceStop{zone.name.text(), name.text(), too_many_queries_reason()};
      return std::nullopt;
    }
    ++queries_;
    DnsTraceHop hop;
    hop.zone = zone.name.text();
    hop.server = server.name.text();
    hop.address = address;
    hop.name = name.text();
    hop.type = dnswire::type_name(type);

    const Clock::time_point sent = clock_();
    DnsQuery query{address,
                   {name, type, dnswire::kClassIn},
                   DnsTransport::Udp,
                   std::min(sent + kQueryTimeLimit, deadline_)};
    Result<dnswire::Message> answer = exchange_(query);
    if (answer && answer.value().header.truncated) {
      query.transport = DnsTransport::Tcp;
      query.deadline = std::min(clock_() + kQueryTimeLimit, deadline_);
      answer = exchange_(query);
    }
    hop.transport = query.transport;
    hop.rtt = duration_of(clock_() - sent);

    std::optional<Reply> reply;
    if (!answer && answer.error().find_detail<GarbledAnswer>() != nullptr) {
      // The server answered, with bytes that are no answer: an error of its
      // own, not silence.
      reply = Reply{};
      reply->problem = render_one_line(answer.error());
      hop.failure = reply->problem;
    } else if (!answer) {
      hop.failure = render_one_line(answer.error());
      if (clock_() >= query.deadline) note_timeout(address);
      if (clock_() >= deadline_) stop_ = DnsTraceStop{hop.zone, hop.name, too_long_reason()};
    } else {
      const dnswire::Message& message = answer.value();
      hop.rcode = dnswire::rcode_name(message.rcode());
      reply = read_reply(message, zone.name, query.question);
      record_reply(*reply, hop);
      std::erase(timed_out_, address);
    }
    trace_.hops.push_back(std::move(hop));
    return reply;
  }

  void note_timeout(const IpAddress& address) {
    if (!timed_out_before(address)) timed_out_.push_back(address);
  }

  static void record_reply(const Reply& reply, DnsTraceHop& hop) {
    if (reply.kind == Reply::Kind::Referral || (reply.lame && !reply.servers.empty())) {
      DnsReferral referral{reply.zone.text(), {}};
      for (const ReferredServer& server : reply.servers)
        referral.servers.push_back(server.name.text());
      hop.referral = std::move(referral);
    }
    if (reply.kind == Reply::Kind::Answer || reply.kind == Reply::Kind::Alias ||
        (!reply.aliases.empty() && reply.kind != Reply::Kind::Unusable)) {
      DnsAnswer answer{reply.addresses, std::nullopt};
      if (!reply.aliases.empty()) answer.cname = reply.aliases.back().text();
      hop.answer = std::move(answer);
    }
    if (reply.kind == Reply::Kind::Unusable) hop.failure = reply.problem;
  }

  const DnsExchange& exchange_;
  const MonotonicClock& clock_;
  const Clock::time_point start_;
  const Clock::time_point deadline_;
  DnsTrace trace_;
  std::size_t queries_ = 0;
  std::vector<Name> resolving_;       // server names being looked up, outermost first
  std::vector<IpAddress> timed_out_;  // addresses whose last query went unanswered in time
  std::optional<DnsTraceStop> stop_;  // set when the whole walk must end
  std::string zone_failure_;          // why the last zone asked had no usable server
};

Result<dnswire::Message> exchange_over_network(const DnsQuery& query) {
  const DnsRequest request{query.server, 53, query.question, query.deadline};
  return query.transport == DnsTransport::Tcp ? exchange_tcp(request) : exchange_udp(request);
}

}  // namespace

DnsTrace trace_delegation(std::string_view name) {
  return trace_delegation(name, exchange_over_network, [] { return Clock::now(); });
}

DnsTrace trace_delegation(std::string_view name, const DnsExchange& exchange,
                          const MonotonicClock& clock) {
  return Walker(exchange, clock).run(name);
}

}  // namespace tarlix::dns
