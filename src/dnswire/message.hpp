// DNS messages (RFC 1035) with the EDNS(0) OPT record (RFC 6891): the query
// an iterative lookup sends, and the reader of the answers it gets back.
//
//   std::string query = dnswire::encode_query(id, {*dnswire::Name::from_text("example.com"),
//                                                  dnswire::kTypeA});
//   dnswire::ParseResult answer = dnswire::parse_message(bytes);
//   if (!answer) return dnswire::describe(answer.error());
//
// Why a codec of our own: Debian packages no DNS library for mingw-w64 (it
// has c-ares only for Linux), and the Windows build links nothing that
// Debian does not build for it. An iterative lookup needs only the message
// format and five record types, which fit in a few hundred lines.
//
// An answer is outside input and is read as such: every length and count is
// checked against the bytes that are there, a compressed name may only point
// backwards (so no pointer chain can loop) and may not grow beyond 255
// bytes, and nothing is reserved on a count the message claims: the records
// read are at most what the bytes hold. The library depends on nothing of
// tarlix but the text helpers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dnswire/name.hpp"

namespace tarlix::dnswire {

// Record types.
inline constexpr std::uint16_t kTypeA = 1;
inline constexpr std::uint16_t kTypeNs = 2;
inline constexpr std::uint16_t kTypeCname = 5;
inline constexpr std::uint16_t kTypeSoa = 6;
inline constexpr std::uint16_t kTypeAaaa = 28;
inline constexpr std::uint16_t kTypeOpt = 41;

/// The Internet class, the only one an iterative lookup uses.
inline constexpr std::uint16_t kClassIn = 1;

// Response codes (the four bits of the header, extended by EDNS).
inline constexpr std::uint16_t kRcodeNoError = 0;
inline constexpr std::uint16_t kRcodeFormErr = 1;
inline constexpr std::uint16_t kRcodeServFail = 2;
inline constexpr std::uint16_t kRcodeNxDomain = 3;
inline constexpr std::uint16_t kRcodeNotImp = 4;
inline constexpr std::uint16_t kRcodeRefused = 5;

/// The UDP payload size our queries offer: 1232 bytes, which fits the
/// smallest IPv6 path without fragmentation.
inline constexpr std::uint16_t kEdnsPayloadSize = 1232;

/// The mnemonic of a record type ("A", "NS", "CNAME", "SOA", "AAAA", "OPT",
/// a few other common ones), else "TYPE" and the number (RFC 3597).
std::string type_name(std::uint16_t type);

/// The mnemonic of a response code ("NOERROR", "FORMERR", "SERVFAIL",
/// "NXDOMAIN", "NOTIMP", "REFUSED", …, "BADVERS"), else "RCODE" and the number.
std::string rcode_name(std::uint16_t rcode);

/// The fixed twelve-byte header, without its four section counts.
struct Header {
  std::uint16_t id = 0;
  bool response = false;             ///< QR: an answer, not a query
  std::uint8_t opcode = 0;           ///< 0 for a standard query
  bool authoritative = false;        ///< AA
  bool truncated = false;            ///< TC: the answer did not fit
  bool recursion_desired = false;    ///< RD
  bool recursion_available = false;  ///< RA
  std::uint8_t rcode = 0;            ///< the header's four bits of the response code
};

/// A question: a name, a record type and a class.
struct Question {
  Name name;
  std::uint16_t type = kTypeA;
  std::uint16_t klass = kClassIn;

  friend bool operator==(const Question&, const Question&) = default;
};

/// The data of an SOA record.
struct Soa {
  Name primary;  ///< MNAME: the zone's primary server
  Name mailbox;  ///< RNAME: the administrator's mailbox
  std::uint32_t serial = 0;
  std::uint32_t refresh = 0;
  std::uint32_t retry = 0;
  std::uint32_t expire = 0;
  std::uint32_t minimum = 0;
};

/// The data of a record: an IPv4 address (A), an IPv6 address (AAAA), a
/// name (NS, CNAME), an SOA, or nothing for every other type and for records
/// of another class, whose data is skipped.
using RecordData = std::variant<std::monostate, std::array<std::uint8_t, 4>,
                                std::array<std::uint8_t, 16>, Name, Soa>;

/// A resource record.
struct Record {
  Name owner;
  std::uint16_t type = 0;
  std::uint16_t klass = kClassIn;
  std::uint32_t ttl = 0;
  RecordData data;
};

/// What the OPT record of a message says.
struct Edns {
  std::uint16_t udp_payload_size = 0;
  std::uint8_t extended_rcode = 0;  ///< the upper eight bits of the response code
  std::uint8_t version = 0;
  bool dnssec_ok = false;
};

/// A whole message. The OPT record, where there is one, is in `edns`, not
/// among the additional records.
struct Message {
  Header header;
  std::vector<Question> questions;
  std::vector<Record> answers;
  std::vector<Record> authorities;
  std::vector<Record> additionals;
  std::optional<Edns> edns;

  /// The full response code: the header's four bits, extended by the OPT
  /// record's upper eight bits where there is one.
  std::uint16_t rcode() const;
};

/// Why bytes are not a DNS message. `describe` gives the text of each.
enum class ParseError : std::uint8_t {
  ShortHeader,      ///< fewer than the twelve bytes of the header
  Truncated,        ///< a section, record or name runs past the end
  BadLabel,         ///< a label type other than a length or a pointer
  ForwardPointer,   ///< a compression pointer that does not point backwards
  NameTooLong,      ///< a name longer than 255 bytes once expanded
  BadRecordLength,  ///< record data of the wrong length for its type
  MisplacedOpt,     ///< an OPT record outside the additional section, not at the root, or twice
};

/// The short lower-case English text of `error`, e.g. "message ends early".
std::string_view describe(ParseError error);

/// The outcome of `parse_message`: a Message or the ParseError that stopped it.
class [[nodiscard]] ParseResult {
 public:
  ParseResult(Message message) : state_(std::move(message)) {}
  ParseResult(ParseError error) : state_(error) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The message; only when ok().
  const Message& value() const& { return std::get<0>(state_); }
  Message&& value() && { return std::get<0>(std::move(state_)); }

  /// The failure; only when !ok().
  ParseError error() const { return std::get<1>(state_); }

 private:
  std::variant<Message, ParseError> state_;
};

/// Reads the DNS message in `bytes`. Bytes after the last record the counts
/// announce are ignored. Cannot fail otherwise than with a ParseError.
ParseResult parse_message(std::string_view bytes);

/// The query for `question` with the ID `id`, for an iterative lookup: a
/// standard query without recursion desired, and an OPT record offering a
/// UDP payload of kEdnsPayloadSize bytes (version 0, no DNSSEC records
/// wanted). Names are written uncompressed. Cannot fail.
std::string encode_query(std::uint16_t id, const Question& question);

/// True when `answer` answers the query with ID `id` for `question`: it is
/// a response to a standard query with that ID whose one question is
/// `question` (names compared without regard to case). An error response
/// (any code but NOERROR and NXDOMAIN) may also come without its question,
/// as servers send one for a query they could not read.
bool answers_query(const Message& answer, std::uint16_t id, const Question& question);

/// The TCP form of `message`: its length in two bytes (big-endian), then the
/// message. REQUIRES: message.size() <= 65535.
std::string frame_for_tcp(std::string_view message);

}  // namespace tarlix::dnswire
