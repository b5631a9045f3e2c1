/*
 * Checks the DNS message code against hand-built byte strings: parse_message on responses and on a
 * table of malformed inputs, encode_query, frame_for_tcp, answers_query and the type and code
 * mnemonics. Each message is written in hex, with "@N" comments giving byte offsets so that a
 * compression pointer such as c018 can be traced to the name it reaches (0x18 is 24). The helpers
 * name and parsed turn text and bytes into values so that each test can compare whole questions
 * and records.
 */
#include "dnswire/message.hpp"

#include <array>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "support/hex_bytes.hpp"

namespace tarlix::dnswire {
namespace {

using testing_support::hex_bytes;

Name name(const char* text) { return Name::from_text(text).value(); }

// Records a non-fatal failure with the error's description and returns an empty Message, so a
// parse failure shows up as a clear message and the test's own expectations still run instead of
// value() being called on an error.
Message parsed(const std::string& bytes) {
  ParseResult result = parse_message(bytes);
  if (!result) ADD_FAILURE() << "not parsed: " << describe(result.error());
  return result ? std::move(result).value() : Message{};
}

// A root server's referral for www.example.com to two com servers, with
// compressed names, glue for both (IPv4 and IPv6) and an OPT record.
const std::string kRootReferral = hex_bytes(
    "1234 8000 0001 0000 0002 0003"
    // @12 question: www.example.com A IN
    "03 777777 07 6578616d706c65 03 636f6d 00 | 0001 0001"
    // @33 com NS a.gtld-servers.net ("com" at 24)
    "c018 0002 0001 0002a300 0014 | 01 61 0c 67746c642d73657276657273 03 6e6574 00"
    // @65 com NS b + "gtld-servers.net" at 47
    "c018 0002 0001 0002a300 0004 | 01 62 c02f"
    // @81 a.gtld-servers.net (at 45) A 192.5.6.30
    "c02d 0001 0001 0002a300 0004 | c005061e"
    // @97 b.gtld-servers.net (at 77) AAAA 2001:503:231d::2:30
    "c04d 001c 0001 0002a300 0010 | 20010503231d00000000000000020030"
    // @125 OPT: payload 1232, extended code 0, version 0, DO
    "00 0029 04d0 00 00 8000 0000");

// Flags 8000 set only the response bit, so authoritative and truncated stay clear and the code is
// 0. The OPT record at 125 fills edns rather than additionals: 04d0 is a payload of 1232, and its
// TTL field 00 00 8000 gives extended code 0, version 0 and the DO bit.
TEST(ParseMessage, ReadsAReferralWithCompressedNamesGlueAndEdns) {
  const Message message = parsed(kRootReferral);
  EXPECT_EQ(message.header.id, 0x1234);
  EXPECT_TRUE(message.header.response);
  EXPECT_FALSE(message.header.authoritative);
  EXPECT_FALSE(message.header.truncated);
  EXPECT_EQ(message.rcode(), kRcodeNoError);
  ASSERT_EQ(message.questions.size(), 1u);
  EXPECT_EQ(message.questions[0], (Question{name("www.example.com"), kTypeA, kClassIn}));
  EXPECT_TRUE(message.answers.empty());

  ASSERT_EQ(message.authorities.size(), 2u);
  for (const Record& ns : message.authorities) {
    EXPECT_EQ(ns.owner.text(), "com");
    EXPECT_EQ(ns.type, kTypeNs);
    // The TTL bytes 0002a300 are 172800 seconds.
    EXPECT_EQ(ns.ttl, 172800u);
  }
  EXPECT_EQ(std::get<Name>(message.authorities[0].data).text(), "a.gtld-servers.net");
  // The second NS name ends in pointer c02f, which reaches offset 47 inside the first NS record's
  // data, so "b" is joined to the tail "gtld-servers.net" of the first name.
  EXPECT_EQ(std::get<Name>(message.authorities[1].data).text(), "b.gtld-servers.net");

  ASSERT_EQ(message.additionals.size(), 2u);  // the OPT record is not among them
  EXPECT_EQ(message.additionals[0].owner.text(), "a.gtld-servers.net");
  // The data variant holds the four IPv4 bytes at index 1 and the sixteen IPv6 bytes at index 2.
  EXPECT_EQ(std::get<1>(message.additionals[0].data), (std::array<std::uint8_t, 4>{192, 5, 6, 30}));
  EXPECT_EQ(message.additionals[1].owner.text(), "b.gtld-servers.net");
  EXPECT_EQ(std::get<2>(message.additionals[1].data),
            (std::array<std::uint8_t, 16>{0x20, 0x01, 0x05, 0x03, 0x23, 0x1d, 0, 0, 0, 0, 0, 0, 0,
                                          0x02, 0, 0x30}));
  ASSERT_TRUE(message.edns.has_value());
  EXPECT_EQ(message.edns->udp_payload_size, 1232);
  EXPECT_EQ(message.edns->version, 0);
  EXPECT_TRUE(message.edns->dnssec_ok);
}

// Flags 8400 add the authoritative bit to the response bit. The A record's owner c02d points to
// 45, which is the start of the CNAME's data, so a pointer may reach into an earlier record's data
// and not only into owners or the question. The TTL 0000003c is 60.
TEST(ParseMessage, ReadsAnAuthoritativeCnameAndItsAddress) {
  const Message message =
      parsed(hex_bytes("abcd 8400 0001 0002 0000 0000"
                       "03 777777 07 6578616d706c65 03 636f6d 00 | 0001 0001"
                       // @33 www.example.com CNAME cdn.example.net
                       "c00c 0005 0001 00000e10 0011 | 03 63646e 07 6578616d706c65 03 6e6574 00"
                       // @62 cdn.example.net (at 45) A 93.184.216.34
                       "c02d 0001 0001 0000003c 0004 | 5db8d822"));
  EXPECT_TRUE(message.header.authoritative);
  ASSERT_EQ(message.answers.size(), 2u);
  EXPECT_EQ(message.answers[0].owner.text(), "www.example.com");
  EXPECT_EQ(message.answers[0].type, kTypeCname);
  EXPECT_EQ(std::get<Name>(message.answers[0].data).text(), "cdn.example.net");
  EXPECT_EQ(message.answers[1].owner.text(), "cdn.example.net");
  EXPECT_EQ(message.answers[1].ttl, 60u);
  EXPECT_EQ(std::get<1>(message.answers[1].data), (std::array<std::uint8_t, 4>{93, 184, 216, 34}));
  EXPECT_FALSE(message.edns.has_value());
}

// Flags 8403 carry code 3, NXDOMAIN. The SOA's length 0026 is 38 bytes: 5 for "ns" plus a pointer,
// 13 for "hostmaster" plus a pointer and 20 for the five numbers, e.g. 00001c20 = 7200 and
// 00127500 = 1209600. Pointer c011 reaches 17, where "example.com" starts after the four-byte
// label "nope".
TEST(ParseMessage, ReadsANegativeAnswerWithItsSoa) {
  const Message message =
      parsed(hex_bytes("0007 8403 0001 0000 0001 0000"
                       "04 6e6f7065 07 6578616d706c65 03 636f6d 00 | 0001 0001"
                       // @34 example.com (at 17) SOA ns.example.com hostmaster.example.com
                       "c011 0006 0001 00000384 0026 | 02 6e73 c011 | 0a 686f73746d6173746572 c011"
                       "7848d2b1 00001c20 00000e10 00127500 00000e10"));
  EXPECT_EQ(message.rcode(), kRcodeNxDomain);
  ASSERT_EQ(message.authorities.size(), 1u);
  const Soa& soa = std::get<Soa>(message.authorities[0].data);
  EXPECT_EQ(soa.primary.text(), "ns.example.com");
  EXPECT_EQ(soa.mailbox.text(), "hostmaster.example.com");
  EXPECT_EQ(soa.serial, 0x7848d2b1u);
  EXPECT_EQ(soa.refresh, 7200u);
  EXPECT_EQ(soa.retry, 3600u);
  EXPECT_EQ(soa.expire, 1209600u);
  EXPECT_EQ(soa.minimum, 3600u);
}

// Types other than those decoded (16 here) and classes other than IN (3 here) keep their data as
// monostate. The five-byte A of class 3 parses, while a five-byte IN A is rejected in the
// malformed table, so the A length check applies only to class IN.
TEST(ParseMessage, SkipsTheDataOfOtherTypesAndClasses) {
  const Message message =
      parsed(hex_bytes("0001 8000 0001 0003 0000 0000"
                       "00 | 0010 0001"
                       // @17 root TXT "abc"
                       "00 0010 0001 00000000 0004 | 03 616263"
                       // @32 root A of class CH (3) with data of five bytes
                       "00 0001 0003 00000000 0005 | 0102030405"
                       // @48 root A 10.0.0.1
                       "00 0001 0001 00000000 0004 | 0a000001"));
  ASSERT_EQ(message.answers.size(), 3u);
  EXPECT_EQ(message.answers[0].type, 16);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(message.answers[0].data));
  EXPECT_EQ(message.answers[1].klass, 3);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(message.answers[1].data));
  EXPECT_EQ(std::get<1>(message.answers[2].data), (std::array<std::uint8_t, 4>{10, 0, 0, 1}));
}

// The OPT TTL's first byte 01 sits above the header's four code bits: 1 << 4 | 0 = 16.
TEST(ParseMessage, CombinesTheHeaderCodeWithTheExtendedCode) {
  // Header code 0 and extended code 1: BADVERS (16).
  const Message message =
      parsed(hex_bytes("0001 8000 0000 0000 0000 0001"
                       "00 0029 04d0 01 00 0000 0000"));
  EXPECT_EQ(message.rcode(), 16);
  EXPECT_EQ(rcode_name(message.rcode()), "BADVERS");
}

// The owner of a record made of `labels` labels of 63 bytes, each name
// pointing to the one before (at `previous`), the first to the root.
struct Malformed {
  // Printed with every failed check so that the case can be found.
  const char* what;
  std::string bytes;
  ParseError error;
};

// Offsets: the question takes 65 + 4 bytes from 12, and each record takes 66 bytes of owner plus
// 14 of fields, so the records start at 81, 161 and 241.
std::string long_names() {
  // Question at 12: 63 x 'a', root. Then three A records whose owners each
  // add a label of 63 bytes in front of the name before: 65, 129, 193 and
  // 257 bytes, the last beyond the limit.
  std::string bytes = hex_bytes("0001 8000 0001 0003 0000 0000");
  bytes += "\x3f" + std::string(63, 'a') + std::string(1, '\0') + hex_bytes("0001 0001");
  std::size_t previous = 12;
  for (char fill : {'b', 'c', 'd'}) {
    const std::size_t at = bytes.size();
    bytes += "\x3f" + std::string(63, fill);
    // The pointer's high byte can stay a bare 0xc0 and its low byte the offset, because every
    // offset, 241 at most, is below 256.
    bytes += static_cast<char>(0xc0);
    bytes += static_cast<char>(previous);
    bytes += hex_bytes("0001 0001 00000000 0004 01020304");
    previous = at;
  }
  return bytes;
}

TEST(ParseMessage, RejectsMalformedMessages) {
  // The pointer cases show that a pointer fails unless it lands before the position where the run
  // of labels holding it began. A pointer back to its own name's start fails too, and in the pair
  // case the jump from 17 back to 13 passes, but the pointer at 13 to 17 then fails, so no loop
  // can form. An NS name must fill its data exactly, neither shorter nor longer. OPT is accepted
  // only once, only among the additionals and only with the root as owner.
  const Malformed cases[] = {
      {"eleven bytes", hex_bytes("1234 8000 0000 0000 0000 00"), ParseError::ShortHeader},
      {"more answers announced than present",
       hex_bytes("0001 8000 0000 ffff 0000 0000 | 00 0001 0001 00000000 0004 01020304"),
       ParseError::Truncated},
      {"a question cut inside its name", hex_bytes("0001 8000 0001 0000 0000 0000 | 07 6578616d"),
       ParseError::Truncated},
      {"a question without its class", hex_bytes("0001 8000 0001 0000 0000 0000 | 00 0001"),
       ParseError::Truncated},
      {"record data announced beyond the end",
       hex_bytes("0001 8000 0000 0001 0000 0000 | 00 0010 0001 00000000 000a 01020304"),
       ParseError::Truncated},
      {"a pointer to the start of its own name",
       hex_bytes("0001 8000 0001 0000 0000 0000 | 01 61 c00c | 0001 0001"),
       ParseError::ForwardPointer},
      {"a pointer forwards", hex_bytes("0001 8000 0001 0000 0000 0000 | c010 0001 0001 | 00"),
       ParseError::ForwardPointer},
      {"two pointers pointing at each other",
       // The question's type (at 13) is read as a pointer to the answer's
       // owner (at 17), which points back to it.
       hex_bytes("0001 8000 0001 0001 0000 0000 | 00 c011 0001 | c00d 0001 0001 00000000 0000"),
       ParseError::ForwardPointer},
      {"a pointer cut after its first byte", hex_bytes("0001 8000 0001 0000 0000 0000 | c0"),
       ParseError::Truncated},
      {"an extended label type (0x40)",
       hex_bytes("0001 8000 0001 0000 0000 0000 | 41 00 0001 0001"), ParseError::BadLabel},
      {"a label type of 0x80", hex_bytes("0001 8000 0001 0000 0000 0000 | 81 00 0001 0001"),
       ParseError::BadLabel},
      {"a name of 257 bytes through pointers", long_names(), ParseError::NameTooLong},
      {"an A record of five bytes",
       hex_bytes("0001 8000 0000 0001 0000 0000 | 00 0001 0001 00000000 0005 0102030405"),
       ParseError::BadRecordLength},
      {"an AAAA record of four bytes",
       hex_bytes("0001 8000 0000 0001 0000 0000 | 00 001c 0001 00000000 0004 01020304"),
       ParseError::BadRecordLength},
      {"an NS name that runs past its data",
       hex_bytes("0001 8000 0000 0001 0000 0000 | 00 0002 0001 00000000 0003 02 6e73 00 00"),
       ParseError::BadRecordLength},
      {"an NS name shorter than its data",
       hex_bytes("0001 8000 0000 0001 0000 0000 | 00 0002 0001 00000000 0005 02 6e73 00 ff"),
       ParseError::BadRecordLength},
      {"an SOA without its numbers",
       hex_bytes("0001 8000 0000 0000 0001 0000 | 00 0006 0001 00000000 0002 00 00"),
       ParseError::BadRecordLength},
      {"an OPT record among the answers",
       hex_bytes("0001 8000 0000 0001 0000 0000 | 00 0029 04d0 00000000 0000"),
       ParseError::MisplacedOpt},
      {"two OPT records",
       hex_bytes("0001 8000 0000 0000 0000 0002 | 00 0029 04d0 00000000 0000"
                 "00 0029 04d0 00000000 0000"),
       ParseError::MisplacedOpt},
      {"an OPT record not at the root",
       hex_bytes("0001 8000 0000 0000 0000 0001 | 01 61 00 0029 04d0 00000000 0000"),
       ParseError::MisplacedOpt},
  };
  for (const Malformed& test : cases) {
    const ParseResult result = parse_message(test.bytes);
    // ASSERT stops at the first case that parses, so error() is never read from a successful
    // result.
    ASSERT_FALSE(result.ok()) << test.what;
    EXPECT_EQ(result.error(), test.error) << test.what << ": " << describe(result.error());
  }
}

TEST(ParseMessage, IgnoresBytesAfterTheLastRecord) {
  // Every section count is zero, so the three bytes after the header are never read.
  const Message message = parsed(hex_bytes("0001 8000 0000 0000 0000 0000 | 00ff00"));
  EXPECT_EQ(message.header.id, 1);
}

// Flags 0000 leave recursion desired clear. The one question is followed by an OPT record with
// payload 1232 and the DO bit clear, and the name keeps its case: "Example" is written with 45,
// not 65.
TEST(EncodeQuery, WritesAnIterativeQueryWithEdns) {
  const std::string query = encode_query(0xbeef, {name("www.Example.com"), kTypeAaaa});
  EXPECT_EQ(query, hex_bytes("beef 0000 0001 0000 0000 0001"
                             "03 777777 07 4578616d706c65 03 636f6d 00 | 001c 0001"
                             "00 0029 04d0 00 00 0000 0000"));
}

TEST(FrameForTcp, PrefixesTheLengthInTwoBytes) {
  // The length goes first as two big-endian bytes: 0x0102 gives 01 02, and an empty message still
  // gets 0000.
  EXPECT_EQ(frame_for_tcp(std::string(0x0102, 'x')), hex_bytes("0102") + std::string(0x0102, 'x'));
  EXPECT_EQ(frame_for_tcp(""), hex_bytes("0000"));
}

TEST(AnswersQuery, AcceptsOnlyAResponseWithTheIdAndQuestionSent) {
  const Question asked{name("www.example.com"), kTypeA, kClassIn};
  // Kept as hex text and joined with each case's header before hex_bytes decodes the whole string.
  const std::string question = "03 777777 07 6578616d706c65 03 636f6d 00";
  struct Case {
    const char* what;
    std::string bytes;
    bool accepted;
  };
  // Names match regardless of case. Flags a000 keep the response bit but set opcode 4. A second
  // question rejects the message even though the first one matches. Without a question, only
  // SERVFAIL and FORMERR are accepted, while NOERROR and NXDOMAIN must echo it.
  const Case cases[] = {
      {"the answer", "4242 8000 0001 0000 0000 0000" + question + "0001 0001", true},
      {"the name in another case",
       "4242 8000 0001 0000 0000 0000"
       "03 575757 07 4558414d504c45 03 636f6d 00 0001 0001",
       true},
      {"another ID", "4243 8000 0001 0000 0000 0000" + question + "0001 0001", false},
      {"a query, not a response", "4242 0000 0001 0000 0000 0000" + question + "0001 0001", false},
      {"another opcode", "4242 a000 0001 0000 0000 0000" + question + "0001 0001", false},
      {"another type", "4242 8000 0001 0000 0000 0000" + question + "001c 0001", false},
      {"another class", "4242 8000 0001 0000 0000 0000" + question + "0001 0003", false},
      {"another name", "4242 8000 0001 0000 0000 0000 03 777777 07 6578616d706c65 00 0001 0001",
       false},
      {"two questions",
       "4242 8000 0002 0000 0000 0000" + question + "0001 0001" + question + "0001 0001", false},
      {"SERVFAIL without the question", "4242 8002 0000 0000 0000 0000", true},
      {"FORMERR without the question", "4242 8001 0000 0000 0000 0000", true},
      {"NOERROR without the question", "4242 8000 0000 0000 0000 0000", false},
      {"NXDOMAIN without the question", "4242 8003 0000 0000 0000 0000", false},
  };
  for (const Case& test : cases) {
    const Message message = parsed(hex_bytes(test.bytes));
    EXPECT_EQ(answers_query(message, 0x4242, asked), test.accepted) << test.what;
  }
}

// Numbers without a mnemonic fall back to "TYPE" or "RCODE" followed by the decimal number, as
// 65280 and 11 show.
TEST(Mnemonics, NameTypesAndCodesOrTheirNumbers) {
  EXPECT_EQ(type_name(28), "AAAA");
  EXPECT_EQ(type_name(5), "CNAME");
  EXPECT_EQ(type_name(65280), "TYPE65280");
  EXPECT_EQ(rcode_name(3), "NXDOMAIN");
  EXPECT_EQ(rcode_name(5), "REFUSED");
  EXPECT_EQ(rcode_name(11), "RCODE11");
}

}  // namespace
}  // namespace tarlix::dnswire
