/*
 * Reads DNS answers into a Message and writes the queries an iterative lookup sends. Reader moves
 * one cursor, `at_`, forward through the bytes: the header, then the questions, then the answer,
 * authority and additional sections. Every read goes through `have()`, which records the first
 * ParseError in `error_`; after that, each read returns zeros, so `read()` checks for failure only
 * at the end. `data()` narrows `bytes_` to one record's end while it decodes that record, then
 * restores the full view. `encode_query` builds a header, one question and one OPT record;
 * `answers_query` matches an answer to its query; and `frame_for_tcp` adds the TCP length prefix.
 */
#include "dnswire/message.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace tarlix::dnswire {

namespace {

struct Mnemonic {
  std::uint16_t value;
  std::string_view text;
};

constexpr std::array kTypeNames{
    Mnemonic{kTypeA, "A"},     Mnemonic{kTypeNs, "NS"},     Mnemonic{kTypeCname, "CNAME"},
    Mnemonic{kTypeSoa, "SOA"}, Mnemonic{12, "PTR"},         Mnemonic{15, "MX"},
    Mnemonic{16, "TXT"},       Mnemonic{kTypeAaaa, "AAAA"}, Mnemonic{33, "SRV"},
    Mnemonic{kTypeOpt, "OPT"}, Mnemonic{43, "DS"},          Mnemonic{46, "RRSIG"},
    Mnemonic{47, "NSEC"},      Mnemonic{48, "DNSKEY"},      Mnemonic{50, "NSEC3"},
    Mnemonic{257, "CAA"},
};

constexpr std::array kRcodeNames{
    Mnemonic{kRcodeNoError, "NOERROR"},
    Mnemonic{kRcodeFormErr, "FORMERR"},
    Mnemonic{kRcodeServFail, "SERVFAIL"},
    Mnemonic{kRcodeNxDomain, "NXDOMAIN"},
    Mnemonic{kRcodeNotImp, "NOTIMP"},
    Mnemonic{kRcodeRefused, "REFUSED"},
    Mnemonic{6, "YXDOMAIN"},
    Mnemonic{7, "YXRRSET"},
    Mnemonic{8, "NXRRSET"},
    Mnemonic{9, "NOTAUTH"},
    Mnemonic{10, "NOTZONE"},
    Mnemonic{16, "BADVERS"},
};

// Searches the table in order; a value not in it becomes the prefix plus its decimal number, e.g.
// type 99 gives "TYPE99" and rcode 11 gives "RCODE11".
template <std::size_t N>
std::string mnemonic(const std::array<Mnemonic, N>& table, std::uint16_t value,
                     std::string_view prefix) {
  for (const Mnemonic& entry : table) {
    if (entry.value == value) return std::string(entry.text);
  }
  return std::string(prefix) + std::to_string(value);
}

// The sections after the question, in message order.
enum class Section : std::uint8_t { Answer, Authority, Additional };

// Reads a message front to back. Every read checks the bytes left first;
// the first failure is kept and ends the reading.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  ParseResult read() {
    // Once twelve bytes are known to be there, none of the six header reads below can fail.
    if (bytes_.size() < 12) return ParseError::ShortHeader;
    Message message;
    message.header.id = u16();
    const std::uint16_t flags = u16();
    // Flag layout: QR is bit 15, the opcode bits 11–14, AA bit 10, TC bit 9, RD bit 8, RA bit 7,
    // and the rcode the low four bits. E.g. 0x8403 is a response with AA set, opcode 0 and rcode
    // 3.
    message.header.response = (flags & 0x8000) != 0;
    message.header.opcode = static_cast<std::uint8_t>((flags >> 11) & 0x0F);
    message.header.authoritative = (flags & 0x0400) != 0;
    message.header.truncated = (flags & 0x0200) != 0;
    message.header.recursion_desired = (flags & 0x0100) != 0;
    message.header.recursion_available = (flags & 0x0080) != 0;
    message.header.rcode = static_cast<std::uint8_t>(flags & 0x000F);
    const std::uint16_t question_count = u16();
    const std::uint16_t answer_count = u16();
    const std::uint16_t authority_count = u16();
    const std::uint16_t additional_count = u16();

    // Each entry is read before it is stored, so a count larger than the
    // bytes hold fails at the end of the bytes, never sooner.
    for (std::uint16_t i = 0; i < question_count && !error_; ++i) {
      Question question;
      question.name = name();
      question.type = u16();
      question.klass = u16();
      if (!error_) message.questions.push_back(std::move(question));
    }
    // The sections must be read in message order because the cursor only moves forward; each loop
    // stops as soon as `error_` is set.
    read_section(answer_count, Section::Answer, message);
    read_section(authority_count, Section::Authority, message);
    read_section(additional_count, Section::Additional, message);
    // A failure anywhere discards the whole message, including the records read before it.
    if (error_) return *error_;
    return message;
  }

 private:
  // Only the first failure is kept, which lets `data()` tell whether that first failure was a
  // Truncated read.
  void fail(ParseError error) {
    if (!error_) error_ = error;
  }

  bool have(std::size_t count) {
    if (error_) return false;
    // Written as a subtraction so that `at_ + count` cannot overflow; `at_` never exceeds
    // `bytes_.size()`, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < count) {
      fail(ParseError::Truncated);
      return false;
    }
    return true;
  }

  std::uint8_t u8() {
    if (!have(1)) return 0;
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }

  std::uint16_t u16() {
    if (!have(2)) return 0;
    const auto high = static_cast<std::uint8_t>(bytes_[at_]);
    const auto low = static_cast<std::uint8_t>(bytes_[at_ + 1]);
    at_ += 2;
    return static_cast<std::uint16_t>(high << 8 | low);
  }

  std::uint32_t u32() {
    // The high half is read in its own statement, so the two reads happen in a fixed order: high,
    // then low.
    const std::uint32_t high = u16();
    return high << 16 | u16();
  }

  template <std::size_t N>
  std::array<std::uint8_t, N> octets() {
    std::array<std::uint8_t, N> out{};
    // On failure this returns zeros, which are never stored because `error_` is now set.
    if (!have(N)) return out;
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(bytes_[at_ + i]);
    at_ += N;
    return out;
  }

  // A name at the cursor, following compression pointers. Each pointer must
  // point before the label that holds it, so the jumps go strictly
  // backwards and end; the expanded name may not pass 255 bytes.
  Name name() {
    std::string wire;
    std::size_t at = at_;
    // Each jump must land below the previous target (the first below the name's own start), so the
    // targets strictly decrease and the loop ends. E.g. a pointer at 40 to 12, then any pointer at
    // or after 12 must aim below 12.
    std::size_t limit = at_;  // a pointer must point below this
    bool jumped = false;
    for (;;) {
      if (error_) return Name();
      if (at >= bytes_.size()) {
        fail(ParseError::Truncated);
        return Name();
      }
      const auto length = static_cast<std::uint8_t>(bytes_[at]);
      if ((length & 0xC0) == 0xC0) {
        if (at + 1 >= bytes_.size()) {
          fail(ParseError::Truncated);
          return Name();
        }
        // The 14-bit offset is the low six bits of the first byte followed by the second byte:
        // 0xC0 0x0C gives 12.
        const std::size_t target = static_cast<std::size_t>(length & 0x3F) << 8 |
                                   static_cast<std::uint8_t>(bytes_[at + 1]);
        if (target >= limit) {
          fail(ParseError::ForwardPointer);
          return Name();
        }
        // The cursor resumes just after the first pointer's two bytes; later jumps do not move it.
        if (!jumped) at_ = at + 2;
        jumped = true;
        limit = target;
        at = target;
        continue;
      }
      if ((length & 0xC0) != 0) {
        fail(ParseError::BadLabel);
        return Name();
      }
      // `wire` counts each length byte plus its label, so the root's final zero byte counts toward
      // the limit too.
      if (wire.size() + 1 + length > kMaxNameLength) {
        fail(ParseError::NameTooLong);
        return Name();
      }
      // Here `at < bytes_.size()`, so `size - at - 1` cannot wrap.
      if (bytes_.size() - at - 1 < length) {
        fail(ParseError::Truncated);
        return Name();
      }
      wire.append(bytes_.substr(at, 1 + std::size_t{length}));
      at += 1 + std::size_t{length};
      // The zero-length root label is appended before the loop ends, so `wire` always ends in a
      // zero byte.
      if (length == 0) break;
    }
    if (!jumped) at_ = at;
    return Name::from_wire(std::move(wire));
  }

  void read_section(std::uint16_t count, Section section, Message& message) {
    std::vector<Record>& records = section == Section::Answer      ? message.answers
                                   : section == Section::Authority ? message.authorities
                                                                   : message.additionals;
    for (std::uint16_t i = 0; i < count && !error_; ++i) {
      Record record;
      record.owner = name();
      record.type = u16();
      record.klass = u16();
      record.ttl = u32();
      const std::uint16_t length = u16();
      // The whole declared data must fit in the bytes before anything inside it is decoded.
      if (!have(length)) return;
      const std::size_t end = at_ + length;
      if (record.type == kTypeOpt) {
        // An OPT record is accepted only in the additional section, with the root as owner, and
        // only once; anything else is MisplacedOpt.
        if (section != Section::Additional || !record.owner.is_root() || message.edns) {
          fail(ParseError::MisplacedOpt);
          return;
        }
        // OPT reuses the class field as the payload size, and the TTL as the extended rcode (top
        // byte), the version (next byte) and DO (bit 15). E.g. TTL 0x01008000 gives extended rcode
        // 1, version 0 and DO set.
        message.edns = Edns{
            .udp_payload_size = record.klass,
            .extended_rcode = static_cast<std::uint8_t>(record.ttl >> 24),
            .version = static_cast<std::uint8_t>(record.ttl >> 16),
            .dnssec_ok = (record.ttl & 0x8000) != 0,
        };
        at_ = end;  // the options are not needed
        continue;
      }
      record.data = data(record.type, record.klass, end);
      if (error_) return;
      records.push_back(std::move(record));
    }
  }

  // The data of a record of `type` and `klass`, which ends at `end`; names
  // inside it may point anywhere before them, but may not run past `end`.
  RecordData data(std::uint16_t type, std::uint16_t klass, std::size_t end) {
    RecordData out;
    // Records of any class other than IN keep an empty variant and have their data skipped.
    if (klass != kClassIn) {
      at_ = end;
      return out;
    }
    const std::string_view whole = bytes_;
    // Cutting the view off at `end` keeps a name or a fixed field from reading into the next
    // record; compression pointers can still reach earlier bytes.
    bytes_ = whole.substr(0, end);  // nothing inside may read past its data
    switch (type) {
      case kTypeA:
        // An A record must hold exactly four bytes. After this `fail`, the `octets` read below
        // returns zeros.
        if (end - at_ != 4) fail(ParseError::BadRecordLength);
        out = octets<4>();
        break;
      case kTypeAaaa:
        if (end - at_ != 16) fail(ParseError::BadRecordLength);
        out = octets<16>();
        break;
      case kTypeNs:
      case kTypeCname:
        out = name();
        break;
      case kTypeSoa: {
        Soa soa;
        soa.primary = name();
        soa.mailbox = name();
        soa.serial = u32();
        soa.refresh = u32();
        soa.retry = u32();
        soa.expire = u32();
        soa.minimum = u32();
        out = std::move(soa);
        break;
      }
      default:
        at_ = end;
        break;
    }
    // A read past the narrowed end means the record's length was wrong, not that the message ended
    // early.
    if (error_ == ParseError::Truncated) error_ = ParseError::BadRecordLength;
    // Data left over after decoding, e.g. an A record with five bytes, is also a length error.
    if (!error_ && at_ != end) fail(ParseError::BadRecordLength);
    bytes_ = whole;
    return out;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  std::optional<ParseError> error_;
};

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

}  // namespace

std::string type_name(std::uint16_t type) { return mnemonic(kTypeNames, type, "TYPE"); }

std::string rcode_name(std::uint16_t rcode) { return mnemonic(kRcodeNames, rcode, "RCODE"); }

std::uint16_t Message::rcode() const {
  // E.g. an extended code of 1 with header bits of 0 gives 16, BADVERS.
  const std::uint16_t extended = edns ? edns->extended_rcode : 0;
  return static_cast<std::uint16_t>(extended << 4 | header.rcode);
}

std::string_view describe(ParseError error) {
  switch (error) {
    case ParseError::ShortHeader:
      return "message shorter than its header";
    case ParseError::Truncated:
      return "message ends early";
    case ParseError::BadLabel:
      return "unknown label type in a name";
    case ParseError::ForwardPointer:
      return "compression pointer that does not point backwards";
    case ParseError::NameTooLong:
      return "name longer than 255 bytes";
    case ParseError::BadRecordLength:
      return "record data of the wrong length";
    case ParseError::MisplacedOpt:
      return "misplaced or repeated OPT record";
  }
  return "malformed message";
}

ParseResult parse_message(std::string_view bytes) { return Reader(bytes).read(); }

std::string encode_query(std::uint16_t id, const Question& question) {
  std::string out;
  put_u16(out, id);
  // The four counts that follow are question, answer, authority and additional, in that order.
  put_u16(out, 0x0000);  // a standard query, recursion not desired
  put_u16(out, 1);       // one question
  put_u16(out, 0);
  put_u16(out, 0);
  put_u16(out, 1);  // the OPT record
  out += question.name.wire();
  put_u16(out, question.type);
  put_u16(out, question.klass);
  // The OPT record in order: root owner, type, payload size in the class field, a TTL of two zero
  // halves, and a zero RDLENGTH.
  out.push_back('\0');  // OPT: the root owner,
  put_u16(out, kTypeOpt);
  put_u16(out, kEdnsPayloadSize);  // the payload size in the class,
  put_u16(out, 0);                 // extended code and version 0,
  put_u16(out, 0);                 // no flags,
  put_u16(out, 0);                 // no options
  return out;
}

bool answers_query(const Message& answer, std::uint16_t id, const Question& question) {
  // Opcode 0 is a standard query, the only kind `encode_query` sends.
  if (!answer.header.response || answer.header.opcode != 0 || answer.header.id != id) return false;
  // An answer without a question is accepted only with an error code, never with NOERROR or
  // NXDOMAIN.
  if (answer.questions.empty()) {
    const std::uint16_t rcode = answer.rcode();
    return rcode != kRcodeNoError && rcode != kRcodeNxDomain;
  }
  return answer.questions.size() == 1 && answer.questions.front() == question;
}

std::string frame_for_tcp(std::string_view message) {
  std::string out;
  put_u16(out, static_cast<std::uint16_t>(message.size()));
  out += message;
  return out;
}

}  // namespace tarlix::dnswire
