#include "dns/exchange.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hex_bytes.hpp"
#include "support/loopback_dns_server.hpp"
#include "support/system.hpp"

namespace tarlix::dns {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::LoopbackDnsServer;
using Datagram = LoopbackDnsServer::Datagram;
using testing_support::hex_bytes;
using testing_support::Loopback;

const std::string kWwwExampleCom = "03 777777 07 6578616d706c65 03 636f6d 00";

// The length of the question section of a query (one question from byte 12).
std::size_t question_end(const std::string& query) {
  std::size_t at = 12;
  while (at < query.size() && query[at] != '\0') {
    at += std::size_t{1} + static_cast<std::uint8_t>(query[at]);
  }
  return at + 1 + 4;
}

// A reply to `query`: its ID with `id_change` added, the header flags and
// counts given, its question (or `question` instead), then `records`.
std::string reply_to(const std::string& query, const std::string& flags_and_counts,
                     const std::string& records, int id_change = 0,
                     const std::string& question = "") {
  const int id =
      (static_cast<std::uint8_t>(query[0]) << 8 | static_cast<std::uint8_t>(query[1])) + id_change;
  std::string out;
  out.push_back(static_cast<char>((id >> 8) & 0xFF));
  out.push_back(static_cast<char>(id & 0xFF));
  out += hex_bytes(flags_and_counts);
  out += question.empty() ? query.substr(12, question_end(query) - 12) : hex_bytes(question);
  out += hex_bytes(records);
  return out;
}

// An answer of one A record for the name asked (a pointer to it), with the
// address 192.0.2.<last>.
std::string answer_with(const std::string& query, int last, int id_change = 0,
                        const std::string& question = "") {
  char record[64];
  std::snprintf(record, sizeof record, "c00c 0001 0001 0000003c 0004 c00002%02x", last);
  return reply_to(query, "8400 0001 0001 0000 0000", record, id_change, question);
}

// The last octet of the one A record of `message`.
int answered_octet(const dnswire::Message& message) {
  if (message.answers.size() != 1) return -1;
  const auto* address = std::get_if<std::array<std::uint8_t, 4>>(&message.answers[0].data);
  return address == nullptr ? -1 : (*address)[3];
}

DnsRequest request_to(const LoopbackDnsServer& server, std::chrono::milliseconds wait = 2000ms) {
  return {server.address(), server.port(),
          dnswire::Question{*dnswire::Name::from_text("www.example.com"), dnswire::kTypeA,
                            dnswire::kClassIn},
          Clock::now() + wait};
}

// What one reader made of bytes: "answer <octet>", "dropped", or the error
// in full, marked "(garbled)" where a GarbledAnswer is attached.
template <typename Outcome>
std::string outcome_of(const Outcome& outcome) {
  if (!outcome.ok()) {
    const bool is_garbled = outcome.error().template find_detail<GarbledAnswer>() != nullptr;
    return render_full(outcome.error()) + (is_garbled ? " (garbled)" : "");
  }
  return "answer " + std::to_string(answered_octet(outcome.value()));
}

TEST(AnswerReaders, TellTheAnswerFromOtherBytesOverUdpAndTcp) {
  const std::uint16_t id = 0x1234;
  const dnswire::Question question{*dnswire::Name::from_text("www.example.com"), dnswire::kTypeA,
                                   dnswire::kClassIn};
  const std::string query = dnswire::encode_query(id, question);
  struct Case {
    const char* what;
    std::string bytes;
    const char* over_udp;
    const char* over_tcp;
  };
  const Case cases[] = {
      {"the answer", answer_with(query, 7), "answer 7", "answer 7"},
      {"another ID", answer_with(query, 7, 1), "dropped", "应答与查询不符 (garbled)"},
      {"another question",
       answer_with(query, 7, 0, "03 777777 07 6578616d706c65 03 6e6574 00 0001 0001"), "dropped",
       "应答与查询不符 (garbled)"},
      {"the query itself", query, "dropped", "应答与查询不符 (garbled)"},
      {"an error without its question", reply_to(query, "8402 0000 0000 0000 0000", "", 0, "00"),
       "answer -1", "answer -1"},
      {"a record announced, not there", reply_to(query, "8400 0001 0001 0000 0000", ""),
       "应答格式错误\n\nCaused by:\n    message ends early (garbled)",
       "应答格式错误\n\nCaused by:\n    message ends early (garbled)"},
      {"no message, another ID", answer_with(query, 7, 1).substr(0, 11), "dropped",
       "应答格式错误\n\nCaused by:\n    message shorter than its header (garbled)"},
      {"one byte", "\x12", "dropped",
       "应答格式错误\n\nCaused by:\n    message shorter than its header (garbled)"},
  };
  for (const Case& test : cases) {
    const auto over_udp = read_datagram_answer(test.bytes, id, question);
    EXPECT_EQ(over_udp ? outcome_of(*over_udp) : "dropped", test.over_udp) << test.what;
    EXPECT_EQ(outcome_of(read_stream_answer(test.bytes, id, question)), test.over_tcp) << test.what;
  }
}

class DnsExchangeUdp : public ::testing::TestWithParam<Loopback> {};

TEST_P(DnsExchangeUdp, SendsAnIterativeQueryWithEdnsFromARandomPortAndReadsTheAnswer) {
  LoopbackDnsServer server(GetParam(), [](const std::string& query) {
    return std::vector<Datagram>{{answer_with(query, 7)}};
  });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  Result<dnswire::Message> answer = exchange_udp(request_to(server));
  ASSERT_TRUE(answer.ok()) << render_full(answer.error());
  EXPECT_EQ(answered_octet(answer.value()), 7);
  EXPECT_TRUE(answer.value().header.authoritative);

  const auto queries = server.udp_queries();
  ASSERT_EQ(queries.size(), 1u);
  const std::string& query = queries[0].first;
  EXPECT_EQ(query.substr(2), hex_bytes("0000 0001 0000 0000 0001" + kWwwExampleCom +
                                       "0001 0001 | 00 0029 04d0 00 00 0000 0000"));
  EXPECT_GE(queries[0].second, 49152);
}

TEST_P(DnsExchangeUdp, IgnoresEveryDatagramThatIsNotTheAnswerAndWaitsOn) {
  LoopbackDnsServer server(GetParam(), [](const std::string& query) {
    return std::vector<Datagram>{
        {answer_with(query, 1, 1)},     // another ID
        {answer_with(query, 2), true},  // another port
        {answer_with(query, 3, 0, "03 777777 07 6578616d706c65 03 6e6574 00 0001 0001")},
        {"\x01"},                                    // too short for an ID
        {std::string(query).replace(2, 1, "\x01")},  // a query, not a response
        {answer_with(query, 9)},                     // the answer
    };
  });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  Result<dnswire::Message> answer = exchange_udp(request_to(server));
  ASSERT_TRUE(answer.ok()) << render_full(answer.error());
  EXPECT_EQ(answered_octet(answer.value()), 9);
}

TEST_P(DnsExchangeUdp, TimesOutAtTheDeadlineWhenOnlyWrongAnswersCome) {
  LoopbackDnsServer server(GetParam(), [](const std::string& query) {
    return std::vector<Datagram>{{answer_with(query, 1, 1)}, {answer_with(query, 2), true}};
  });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  const DnsRequest request = request_to(server, 300ms);
  Result<dnswire::Message> answer = exchange_udp(request);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "应答超时");
  EXPECT_GE(Clock::now(), request.deadline);
}

TEST_P(DnsExchangeUdp, ReportsAMalformedAnswerWithTheQueryId) {
  LoopbackDnsServer server(GetParam(), [](const std::string& query) {
    // The answer announces a record it does not hold.
    return std::vector<Datagram>{{reply_to(query, "8400 0001 0001 0000 0000", "")}};
  });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  Result<dnswire::Message> answer = exchange_udp(request_to(server));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(render_full(answer.error()), "应答格式错误\n\nCaused by:\n    message ends early");
}

TEST_P(DnsExchangeUdp, ReturnsATruncatedAnswerAsItIs) {
  LoopbackDnsServer server(GetParam(), [](const std::string& query) {
    return std::vector<Datagram>{{reply_to(query, "8600 0001 0000 0000 0000", "")}};
  });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  Result<dnswire::Message> answer = exchange_udp(request_to(server));
  ASSERT_TRUE(answer.ok()) << render_full(answer.error());
  EXPECT_TRUE(answer.value().header.truncated);
}

TEST_P(DnsExchangeUdp, FailsAtOnceOnAClosedPort) {
  if (testing_support::wine_version()) {
    GTEST_SKIP() << "Wine does not report the ICMP error of a closed port to a UDP socket";
  }
  std::uint16_t port = 0;
  const auto socket = testing_support::bind_udp_on_loopback(port, GetParam());
  if (socket == testing_support::kNoSocket) GTEST_SKIP() << "no loopback address of this family";
  testing_support::close_socket(socket);
  const DnsRequest request{GetParam() == Loopback::V4
                               ? IpAddress::v4({127, 0, 0, 1})
                               : IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
                           port,
                           {*dnswire::Name::from_text("example.com"), dnswire::kTypeA},
                           Clock::now() + 2000ms};
  Result<dnswire::Message> answer = exchange_udp(request);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "接收应答失败");
  EXPECT_LT(Clock::now(), request.deadline);
}

std::string family_name(const ::testing::TestParamInfo<Loopback>& family) {
  return family.param == Loopback::V4 ? "IPv4" : "IPv6";
}

INSTANTIATE_TEST_SUITE_P(Loopback, DnsExchangeUdp, ::testing::Values(Loopback::V4, Loopback::V6),
                         family_name);

std::string framed(const std::string& message) {
  std::string out;
  out.push_back(static_cast<char>(message.size() >> 8));
  out.push_back(static_cast<char>(message.size() & 0xFF));
  return out + message;
}

std::vector<Datagram> no_udp(const std::string&) { return {}; }

TEST(DnsExchangeTcp, SendsTheFramedQueryAndReadsTheFramedAnswer) {
  std::string received;
  LoopbackDnsServer server(Loopback::V4, no_udp, [&](const std::string& query) {
    received = query;
    return std::optional<std::string>(framed(answer_with(query, 5)));
  });
  ASSERT_TRUE(server.running());
  Result<dnswire::Message> answer = exchange_tcp(request_to(server));
  ASSERT_TRUE(answer.ok()) << render_full(answer.error());
  EXPECT_EQ(answered_octet(answer.value()), 5);
  EXPECT_EQ(received.substr(2), hex_bytes("0000 0001 0000 0000 0001" + kWwwExampleCom +
                                          "0001 0001 | 00 0029 04d0 00 00 0000 0000"));
}

TEST(DnsExchangeTcp, FailsOnAnAnswerCutShortOrForAnotherQuery) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> reply;
    const char* error;
  };
  const Case cases[] = {
      {"closed after part of the answer",
       [](const std::string& query) { return framed(answer_with(query, 5)).substr(0, 20); },
       "TCP应答不完整"},
      {"closed inside the length", [](const std::string&) { return std::string("\x00", 1); },
       "TCP应答不完整"},
      {"another ID", [](const std::string& query) { return framed(answer_with(query, 5, 1)); },
       "应答与查询不符"},
      {"a length of zero", [](const std::string&) { return std::string("\x00\x00", 2); },
       "应答格式错误"},
  };
  for (const Case& test : cases) {
    LoopbackDnsServer server(Loopback::V4, no_udp, [&](const std::string& query) {
      return std::optional<std::string>(test.reply(query));
    });
    ASSERT_TRUE(server.running());
    Result<dnswire::Message> answer = exchange_tcp(request_to(server));
    ASSERT_FALSE(answer.ok()) << test.what;
    EXPECT_EQ(answer.error().message(), test.error) << test.what;
  }
}

TEST(DnsExchangeTcp, TimesOutOnASilentServer) {
  LoopbackDnsServer server(Loopback::V4, no_udp,
                           [](const std::string&) { return std::optional<std::string>(); });
  ASSERT_TRUE(server.running());
  const DnsRequest request = request_to(server, 300ms);
  Result<dnswire::Message> answer = exchange_tcp(request);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "应答超时");
  EXPECT_GE(Clock::now(), request.deadline);
}

TEST(DnsExchangeTcp, FailsToConnectToAClosedPort) {
  std::uint16_t port = 0;
  const auto socket = testing_support::listen_on_loopback(port, Loopback::V4);
  ASSERT_NE(socket, testing_support::kNoSocket);
  testing_support::close_socket(socket);
  const DnsRequest request{IpAddress::v4({127, 0, 0, 1}),
                           port,
                           {*dnswire::Name::from_text("example.com"), dnswire::kTypeA},
                           Clock::now() + 2000ms};
  Result<dnswire::Message> answer = exchange_tcp(request);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message(), "TCP连接失败");
}

}  // namespace
}  // namespace tarlix::dns
