// What one server's answer means for the delegation walk: a referral to
// follow, an answer, an alias, a negative answer, or nothing usable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ip_address.hpp"
#include "dnswire/message.hpp"

namespace tarlix::dns {

/// A server named by a referral, with the glue the walk may use for it.
struct ReferredServer {
  dnswire::Name name;
  std::vector<IpAddress> glue;  ///< its A addresses, then its AAAA addresses
};

/// The meaning of one answer.
struct Reply {
  enum class Kind : std::uint8_t {
    Referral,  ///< go on to `zone`, whose servers are `servers`
    Answer,    ///< `addresses` are the records asked for (after `aliases`)
    Alias,     ///< the name is an alias of aliases.back(), outside what the server may answer
    NoData,    ///< the name (or the end of `aliases`) has no record of the type asked
    NxDomain,  ///< the name (or the end of `aliases`) does not exist
    Unusable,  ///< an error code or a lame answer: `problem` says which
  };
  Kind kind = Kind::Unusable;
  dnswire::Name zone;                   ///< Referral; also the zone of a lame referral
  std::vector<ReferredServer> servers;  ///< Referral, in the answer's order, without repeats
  std::vector<IpAddress> addresses;     ///< Answer
  std::vector<dnswire::Name> aliases;   ///< the CNAME targets the answer gave, in chain order
  bool lame = false;                    ///< Unusable: a lame answer rather than an error code
  std::string problem;                  ///< Unusable: why, e.g. "服务器返回SERVFAIL"
};

/// Reads `answer`, given by a server asked as a server of `zone` for
/// `question`. Records of names outside `zone` are not believed (neither
/// answers nor glue); CNAME chains are followed inside the answer, up to
/// the first target that came before in the chain (a loop) or up to one
/// link more than kMaxAliases, for the walk to stop at. Answers and NODATA
/// need the AA flag; a referral needs NS records for a zone below `zone`
/// that holds the name asked (or the end of its aliases) and no SOA. Cannot
/// fail.
Reply read_reply(const dnswire::Message& answer, const dnswire::Name& zone,
                 const dnswire::Question& question);

}  // namespace tarlix::dns
