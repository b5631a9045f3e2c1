// Scripted DNS servers for the delegation walk's tests: each address of a
// fake network answers through a handler, every query is recorded, and the
// clock moves only as the script says (a round trip of 10 ms, a silent
// server until the query's deadline).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/ip_address.hpp"
#include "dns/trace.hpp"
#include "dnswire/message.hpp"

namespace tarlix::dns {

using Clock = std::chrono::steady_clock;
using dnswire::Message;

/// One query as a fake server saw it.
struct Asked {
  std::string server;  ///< the address, as format_ip writes it
  std::string name;
  std::string type;
  DnsTransport transport;
  Clock::duration wait;  ///< the query's deadline less the time it was sent

  friend bool operator==(const Asked&, const Asked&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Asked& asked) {
  return out << asked.server << " " << asked.name << " " << asked.type << " "
             << transport_text(asked.transport);
}

class FakeNetwork {
 public:
  using Handler = std::function<Result<Message>(const DnsQuery& query)>;

  static constexpr std::chrono::milliseconds kRoundTrip{10};

  /// Makes `address` (as format_ip writes it) answer through `handler`.
  void serve(const std::string& address, Handler handler) {
    servers_[address] = std::move(handler);
  }

  /// Runs the walk for `name` on this network.
  DnsTrace trace(std::string_view name) {
    return trace_delegation(
        name, [this](const DnsQuery& query) { return exchange(query); }, [this] { return now_; });
  }

  const std::vector<Asked>& asked() const { return asked_; }
  Clock::time_point now() const { return now_; }
  void advance(Clock::duration span) { now_ += span; }
  /// The time the walk began (the fake clock's start).
  static Clock::time_point start() { return Clock::time_point(std::chrono::hours(1)); }

 private:
  Result<Message> exchange(const DnsQuery& query) {
    asked_.push_back({format_ip(query.server), query.question.name.text(),
                      dnswire::type_name(query.question.type), query.transport,
                      query.deadline - now_});
    const auto server = servers_.find(format_ip(query.server));
    // An address that nothing serves fails at once, as an unreachable
    // network does.
    if (server == servers_.end()) return Error("无法发送查询", Error("Network is unreachable"));
    Result<Message> answer = server->second(query);
    if (now_ < query.deadline) now_ = std::min(now_ + kRoundTrip, query.deadline);
    return answer;
  }

  std::map<std::string, Handler> servers_;
  std::vector<Asked> asked_;
  Clock::time_point now_ = start();
};

// --- Answers -------------------------------------------------------------------

inline dnswire::Name dns_name(const std::string& text) {
  return dnswire::Name::from_text(text).value();
}

inline dnswire::Record record(const std::string& owner, std::uint16_t type,
                              dnswire::RecordData data) {
  return {dns_name(owner), type, dnswire::kClassIn, 3600, std::move(data)};
}

inline dnswire::RecordData address_data(const IpAddress& address) {
  if (address.is_v4()) {
    const auto& b = address.bytes();
    return std::array<std::uint8_t, 4>{b[0], b[1], b[2], b[3]};
  }
  return address.bytes();
}

inline Message response(bool authoritative, std::uint16_t rcode = dnswire::kRcodeNoError) {
  Message message;
  message.header.response = true;
  message.header.authoritative = authoritative;
  message.header.rcode = static_cast<std::uint8_t>(rcode);
  return message;
}

/// A referral to `zone`, served by `servers`, with `glue` (name, address).
inline Message referral(const std::string& zone, const std::vector<std::string>& servers,
                        const std::vector<std::pair<std::string, IpAddress>>& glue = {}) {
  Message message = response(false);
  for (const std::string& server : servers) {
    message.authorities.push_back(record(zone, dnswire::kTypeNs, dns_name(server)));
  }
  for (const auto& [name, address] : glue) {
    message.additionals.push_back(record(
        name, address.is_v4() ? dnswire::kTypeA : dnswire::kTypeAaaa, address_data(address)));
  }
  return message;
}

/// An authoritative answer: `addresses` for `name` (A or AAAA by family).
inline Message addresses(const std::string& name, const std::vector<IpAddress>& list) {
  Message message = response(true);
  for (const IpAddress& address : list) {
    message.answers.push_back(record(name, address.is_v4() ? dnswire::kTypeA : dnswire::kTypeAaaa,
                                     address_data(address)));
  }
  return message;
}

/// An authoritative negative answer from `zone`: NODATA, or NXDOMAIN.
inline Message negative(const std::string& zone, std::uint16_t rcode = dnswire::kRcodeNoError) {
  Message message = response(true, rcode);
  message.authorities.push_back(
      record(zone, dnswire::kTypeSoa,
             dnswire::Soa{dns_name("ns." + zone), dns_name("admin." + zone), 1, 7200, 3600, 1209600,
                          300}));
  return message;
}

/// An authoritative CNAME from `name` to `target`.
inline Message alias(const std::string& name, const std::string& target) {
  Message message = response(true);
  message.answers.push_back(record(name, dnswire::kTypeCname, dns_name(target)));
  return message;
}

/// A handler that gives `message` to every question.
inline FakeNetwork::Handler always(Message message) {
  return [message = std::move(message)](const DnsQuery&) -> Result<Message> { return message; };
}

/// A handler that answers by the type asked: `a` for A, `aaaa` for AAAA.
inline FakeNetwork::Handler by_type(Result<Message> a, Result<Message> aaaa) {
  return [a = std::move(a), aaaa = std::move(aaaa)](const DnsQuery& query) -> Result<Message> {
    return query.question.type == dnswire::kTypeAaaa ? aaaa : a;
  };
}

/// A handler that answers by the name asked; any other name fails the test.
inline FakeNetwork::Handler by_name(std::map<std::string, Message> answers) {
  return [answers = std::move(answers)](const DnsQuery& query) -> Result<Message> {
    const auto found = answers.find(query.question.name.text());
    if (found == answers.end()) {
      ADD_FAILURE() << "unexpected question for " << query.question.name.text();
      return Error("unexpected question");
    }
    return found->second;
  };
}

/// A server that never answers: the clock runs to the query's deadline.
inline FakeNetwork::Handler silent(FakeNetwork& network) {
  return [&network](const DnsQuery& query) -> Result<Message> {
    network.advance(query.deadline - network.now());
    return Error("应答超时");
  };
}

}  // namespace tarlix::dns
