// The records of a delegation walk: each query it made (a hop), the
// domain's name servers as its parent zone delegates them, and where the
// walk ended. Plain values for the report and the JSON document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/duration.hpp"
#include "common/ip_address.hpp"

namespace tarlix {

/// How a DNS query travelled.
enum class DnsTransport : std::uint8_t { Udp, Tcp };

/// "udp" or "tcp".
std::string_view transport_text(DnsTransport transport);

/// A referral: the zone a server handed the lookup on to, and the names of
/// that zone's servers, in the server's order.
struct DnsReferral {
  std::string zone;
  std::vector<std::string> servers;
};

/// An answer: the addresses a server gave for the name asked, or the name
/// that name is an alias of (the end of the CNAME records it gave), or both
/// where it gave the alias's addresses too.
struct DnsAnswer {
  std::vector<IpAddress> addresses;
  std::optional<std::string> cname;
};

/// One query of the walk. Names are in their text form without a final dot
/// ("." for the root zone); a label's bytes outside "!" to "~" are written
/// as "\DDD".
struct DnsTraceHop {
  std::string zone;    ///< the zone the server was asked as: ".", "com", "example.com"
  std::string server;  ///< the server's name
  IpAddress address = IpAddress::v4({});       ///< the address asked, port 53
  DnsTransport transport = DnsTransport::Udp;  ///< of the answer kept
  std::string name;                            ///< the name asked for
  std::string type;                            ///< the record type asked for: "A" or "AAAA"
  Duration
      rtt;  ///< from the first send to the answer (a retry over TCP included), or to the failure
  std::optional<std::string> rcode;     ///< "NOERROR", "NXDOMAIN", …; nullopt without an answer
  std::optional<DnsReferral> referral;  ///< when it referred the lookup to another zone
  std::optional<DnsAnswer> answer;      ///< when it answered with addresses or an alias
  std::optional<std::string>
      failure;  ///< why the walk did not go on from this answer (or its absence)
};

/// One of the domain's name servers, with the addresses the walk learned
/// for it (from glue or a lookup of its own); none where it had no need to
/// look the name up, or where its lookup found none (`lookup_failure` says
/// why).
struct DelegatedServer {
  std::string name;
  std::vector<IpAddress> addresses;
  /// Why the lookup of the server's own name gave no address: "域名不存在
  /// (NXDOMAIN)", "无A或AAAA记录" or the reason that lookup stopped;
  /// nullopt where it gave one or was not needed.
  std::optional<std::string> lookup_failure = std::nullopt;
  /// The lookup found that the server's name does not exist: whoever
  /// registers that name can answer for the zone.
  bool name_missing = false;
};

/// How a walk ended.
enum class DnsTraceOutcome : std::uint8_t {
  Addresses,  ///< the name's authority gave addresses (`addresses` holds them)
  NoData,     ///< the name exists but has no A or AAAA record
  NxDomain,   ///< the name does not exist
  Stopped,    ///< the walk stopped before an authority answered (`stop` says why)
};

/// Where and why a walk stopped early.
struct DnsTraceStop {
  std::string zone;    ///< the zone whose servers were being asked, "" before the first
  std::string name;    ///< the name being looked up there
  std::string reason;  ///< e.g. "com的所有服务器均无应答"
};

/// A whole walk.
struct DnsTrace {
  std::string name;               ///< the name walked for
  std::vector<DnsTraceHop> hops;  ///< every query, in the order sent
  DnsTraceOutcome outcome = DnsTraceOutcome::Stopped;
  std::vector<std::string> aliases;  ///< the CNAME targets followed, in order
  std::vector<IpAddress> addresses;  ///< the final name's A, then AAAA addresses
  /// The zone holding the name, as its parent delegates it: its name and its
  /// servers. For a walk that ended early, the last delegation it learned;
  /// nullopt when it learned none.
  std::optional<std::string> zone;
  std::vector<DelegatedServer> name_servers;
  std::optional<DnsTraceStop> stop;  ///< set exactly when `outcome` is Stopped
  Duration elapsed;                  ///< the walk's own time
};

}  // namespace tarlix
