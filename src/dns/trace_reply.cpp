#include "dns/trace_reply.hpp"

#include <algorithm>
#include <variant>

#include "dns/trace.hpp"

namespace tarlix::dns {

namespace {

using dnswire::Name;
using dnswire::Record;

bool believed(const Record& record, const Name& zone) {
  return record.klass == dnswire::kClassIn && record.owner.is_within(zone);
}

std::optional<IpAddress> address_of(const Record& record) {
  if (const auto* v4 = std::get_if<std::array<std::uint8_t, 4>>(&record.data)) {
    return IpAddress::v4(*v4);
  }
  if (const auto* v6 = std::get_if<std::array<std::uint8_t, 16>>(&record.data)) {
    return IpAddress::v6(*v6);
  }
  return std::nullopt;
}

// The CNAME chain from `name` through the answer section, as far as it
// stays in `zone`: the targets in order. It ends after a target that came
// before (a loop, which the walk names) or after one link more than the
// walk follows, so that the walk can tell either from the chain.
std::vector<Name> follow_aliases(const dnswire::Message& answer, const Name& zone, Name name) {
  const Name start = name;
  std::vector<Name> aliases;
  while (aliases.size() <= kMaxAliases && name.is_within(zone)) {
    const auto link =
        std::find_if(answer.answers.begin(), answer.answers.end(), [&](const Record& r) {
          return r.type == dnswire::kTypeCname && r.owner == name && believed(r, zone);
        });
    if (link == answer.answers.end()) break;
    name = std::get<Name>(link->data);
    const bool again =
        name == start || std::find(aliases.begin(), aliases.end(), name) != aliases.end();
    aliases.push_back(name);
    if (again) break;
  }
  return aliases;
}

bool has_soa(const dnswire::Message& answer, const Name& zone) {
  return std::any_of(answer.authorities.begin(), answer.authorities.end(), [&](const Record& r) {
    return r.type == dnswire::kTypeSoa && believed(r, zone);
  });
}

Reply unusable(std::string problem, bool lame) {
  Reply reply;
  reply.kind = Reply::Kind::Unusable;
  reply.lame = lame;
  reply.problem = std::move(problem);
  return reply;
}

// The NS records of the authority section for one zone: the zone of the
// first of them, and the server names given for it, without repeats.
void read_referral(const dnswire::Message& answer, Reply& reply) {
  bool found = false;
  for (const Record& record : answer.authorities) {
    if (record.type != dnswire::kTypeNs || record.klass != dnswire::kClassIn) continue;
    if (!found) {
      reply.zone = record.owner;
      found = true;
    }
    if (!(record.owner == reply.zone)) continue;
    const Name& server = std::get<Name>(record.data);
    const bool repeated = std::any_of(reply.servers.begin(), reply.servers.end(),
                                      [&](const ReferredServer& s) { return s.name == server; });
    if (!repeated) reply.servers.push_back({server, {}});
  }
}

// The glue for each referred server: its A, then its AAAA records, where
// the name lies within `zone`, the zone of the server that gave them.
void read_glue(const dnswire::Message& answer, const Name& zone, Reply& reply) {
  for (ReferredServer& server : reply.servers) {
    if (!server.name.is_within(zone)) continue;
    for (std::uint16_t type : {dnswire::kTypeA, dnswire::kTypeAaaa}) {
      for (const Record& record : answer.additionals) {
        if (record.type != type || !(record.owner == server.name) || !believed(record, zone)) {
          continue;
        }
        if (auto address = address_of(record)) server.glue.push_back(*address);
      }
    }
  }
}

}  // namespace

Reply read_reply(const dnswire::Message& answer, const Name& zone,
                 const dnswire::Question& question) {
  const std::uint16_t rcode = answer.rcode();
  if (rcode != dnswire::kRcodeNoError && rcode != dnswire::kRcodeNxDomain) {
    return unusable("服务器返回" + dnswire::rcode_name(rcode), false);
  }

  Reply reply;
  reply.aliases = follow_aliases(answer, zone, question.name);
  const Name& name = reply.aliases.empty() ? question.name : reply.aliases.back();

  if (rcode == dnswire::kRcodeNxDomain) {
    if (!answer.header.authoritative) return unusable("非权威的NXDOMAIN应答", true);
    reply.kind = name.is_within(zone) ? Reply::Kind::NxDomain : Reply::Kind::Alias;
    return reply;
  }

  for (const Record& record : answer.answers) {
    if (record.type != question.type || !(record.owner == name) || !believed(record, zone)) {
      continue;
    }
    if (auto address = address_of(record)) reply.addresses.push_back(*address);
  }
  if (!reply.addresses.empty() || !reply.aliases.empty()) {
    if (!answer.header.authoritative) return unusable("非权威应答", true);
    if (!reply.addresses.empty()) {
      reply.kind = Reply::Kind::Answer;
    } else if (name.is_within(zone) && has_soa(answer, zone)) {
      reply.kind = Reply::Kind::NoData;
    } else {
      reply.kind = Reply::Kind::Alias;
    }
    return reply;
  }

  read_referral(answer, reply);
  const bool downward = !reply.servers.empty() && !(reply.zone == zone) &&
                        reply.zone.is_within(zone) && name.is_within(reply.zone);
  if (downward && !has_soa(answer, zone)) {
    read_glue(answer, zone, reply);
    reply.kind = Reply::Kind::Referral;
    return reply;
  }
  if (answer.header.authoritative) {
    reply.kind = Reply::Kind::NoData;
    reply.servers.clear();
    return reply;
  }
  Reply lame = unusable(reply.servers.empty()
                            ? std::string("既无应答也无转介")
                            : "转介至" + reply.zone.text() + "，不在" + zone.text() + "之下",
                        true);
  lame.zone = reply.zone;
  lame.servers = std::move(reply.servers);
  return lame;
}

}  // namespace tarlix::dns
