/*
 * Exercises DnsSocket over loopback in its two kinds: Datagram for each address family via a
 * parameterized suite, and Stream over IPv4. connect returns either a socket or a SocketFailure,
 * and send returns nullopt on success. receive fills a caller's buffer and yields either a
 * Received with the byte count and sender, or a failure naming the step. Every call is bounded by
 * a shared deadline, and the tests check success, silence until the deadline, and a closed port.
 */
#include "platform/dns_exchange.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback_dns_server.hpp"
#include "support/system.hpp"

namespace tarlix::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::Loopback;
using testing_support::LoopbackDnsServer;
using Datagram = LoopbackDnsServer::Datagram;

// The family's loopback address, used to aim at a port where no server listens.
IpAddress loopback(Loopback family) {
  return family == Loopback::V4 ? IpAddress::v4({127, 0, 0, 1})
                                : IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

// The socket of a successful connect, or a test failure.
std::optional<DnsSocket> connected(std::variant<DnsSocket, SocketFailure> outcome) {
  // On failure it records a nonfatal failure and returns nullopt, so each caller follows with
  // ASSERT_TRUE to stop the test.
  if (auto* failed = std::get_if<SocketFailure>(&outcome)) {
    ADD_FAILURE() << "connect failed: " << failed->system_text;
    return std::nullopt;
  }
  return std::move(std::get<DnsSocket>(outcome));
}

// The bytes of what `socket` receives next into a buffer of `size`, or the
// failure's step.
std::variant<std::string, SocketStep> next_bytes(DnsSocket& socket, std::size_t size,
                                                 Clock::time_point deadline,
                                                 std::optional<SocketEndpoint>* sender = nullptr) {
  // The result is cut to got.size. A datagram longer than size shows only its first bytes, and on
  // a stream an empty result marks the peer's close.
  std::string buffer(size, '\0');
  auto received = socket.receive(buffer, deadline);
  if (auto* failed = std::get_if<SocketFailure>(&received)) return failed->step;
  const Received& got = std::get<Received>(received);
  if (sender != nullptr) *sender = got.sender;
  return buffer.substr(0, got.size);
}

class DnsSocketDatagram : public ::testing::TestWithParam<Loopback> {};

TEST_P(DnsSocketDatagram, SendsFromTheFirstFreeSourcePortAndReceivesEveryDatagramWithItsSender) {
  // Each query gets two answers; the one flagged true is expected, in the checks below, to come
  // from a port other than the server's.
  LoopbackDnsServer server(GetParam(), [](const std::string& query) {
    return std::vector<Datagram>{{"other:" + query, true}, {"reply:" + query}};
  });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  // A port this test holds, then one the system will most likely grant.
  std::uint16_t taken = 0;
  // Holding this port makes the first candidate unavailable, so connect has to move on along the
  // list.
  const auto holder = testing_support::bind_udp_on_loopback(taken, GetParam());
  ASSERT_NE(holder, testing_support::kNoSocket);
  const std::array<std::uint16_t, 2> ports{taken, 50001};
  const auto deadline = Clock::now() + 2s;
  auto socket = connected(DnsSocket::connect(DnsSocket::Kind::Datagram,
                                             {server.address(), server.port()}, ports, deadline));
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->send("question", deadline), std::nullopt);

  // The datagram from another port may come first, or not at all where the
  // system drops it for a connected socket; each comes with its sender.
  std::vector<std::pair<std::string, std::optional<SocketEndpoint>>> seen;
  // Datagrams are collected until the reply arrives; a deadline or failure trips the ASSERT
  // instead of looping forever.
  while (seen.empty() || seen.back().first != "reply:question") {
    std::optional<SocketEndpoint> sender;
    const auto bytes = next_bytes(*socket, 100, deadline, &sender);
    // When the variant does not hold a string, std::get<1> reads the SocketStep for the message.
    ASSERT_TRUE(std::holds_alternative<std::string>(bytes)) << "step " << int(std::get<1>(bytes));
    seen.emplace_back(std::get<std::string>(bytes), sender);
  }
  // The holder is closed only after receiving, so the first port stays taken for the whole
  // exchange.
  testing_support::close_socket(holder);
  ASSERT_EQ(server.udp_queries().size(), 1u);
  EXPECT_EQ(server.udp_queries()[0].first, "question");
  // The system may pick another port where 50001 is in use elsewhere.
  EXPECT_NE(server.udp_queries()[0].second, taken);
  for (const auto& [bytes, sender] : seen) {
    ASSERT_TRUE(sender.has_value()) << bytes;
    EXPECT_EQ(sender->address, server.address()) << bytes;
    // Both datagrams come from the server's address, but only the reply comes from the server's
    // port.
    EXPECT_EQ(sender->port == server.port(), bytes == "reply:question") << bytes;
  }
}

TEST_P(DnsSocketDatagram, StopsAtTheDeadlineOfASilentServer) {
  LoopbackDnsServer server(GetParam(), [](const std::string&) { return std::vector<Datagram>{}; });
  if (!server.running()) GTEST_SKIP() << "no loopback address of this family";
  const auto deadline = Clock::now() + 300ms;
  auto socket = connected(DnsSocket::connect(DnsSocket::Kind::Datagram,
                                             {server.address(), server.port()}, {}, deadline));
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->send("question", deadline), std::nullopt);
  EXPECT_EQ(next_bytes(*socket, 100, deadline),
            (std::variant<std::string, SocketStep>(SocketStep::Deadline)));
  // The receive must not give up before the deadline.
  EXPECT_GE(Clock::now(), deadline);
}

TEST_P(DnsSocketDatagram, FailsToReceiveAtOnceFromAClosedPort) {
  if (testing_support::wine_version()) {
    GTEST_SKIP() << "Wine does not report the ICMP error of a closed port to a UDP socket";
  }
  std::uint16_t port = 0;
  // Binding and then closing yields a port that is very likely unused. The port-unreachable error
  // then fails the receive at the Receive step, well before the deadline.
  const auto closed = testing_support::bind_udp_on_loopback(port, GetParam());
  if (closed == testing_support::kNoSocket) GTEST_SKIP() << "no loopback address of this family";
  testing_support::close_socket(closed);
  const auto deadline = Clock::now() + 2s;
  auto socket = connected(
      DnsSocket::connect(DnsSocket::Kind::Datagram, {loopback(GetParam()), port}, {}, deadline));
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->send("question", deadline), std::nullopt);
  EXPECT_EQ(next_bytes(*socket, 100, deadline),
            (std::variant<std::string, SocketStep>(SocketStep::Receive)));
  EXPECT_LT(Clock::now(), deadline);
}

std::string family_name(const ::testing::TestParamInfo<Loopback>& family) {
  return family.param == Loopback::V4 ? "IPv4" : "IPv6";
}

// family_name turns the parameters into readable suffixes, IPv4 and IPv6.
INSTANTIATE_TEST_SUITE_P(Loopback, DnsSocketDatagram, ::testing::Values(Loopback::V4, Loopback::V6),
                         family_name);

// The stream tests need no UDP answers, so this handler returns none.
std::vector<Datagram> no_udp(const std::string&) { return {}; }

TEST(DnsSocketStream, SendsAllBytesAndReadsWhatComesInPiecesThenTheClose) {
  std::string received;
  LoopbackDnsServer server(Loopback::V4, no_udp, [&](const std::string& query) {
    received = query;
    return std::optional<std::string>("0123456789");
  });
  ASSERT_TRUE(server.running());
  const auto deadline = Clock::now() + 2s;
  auto socket = connected(
      DnsSocket::connect(DnsSocket::Kind::Stream, {server.address(), server.port()}, {}, deadline));
  ASSERT_TRUE(socket);
  // The server reads a two-byte length, then that many bytes.
  EXPECT_EQ(socket->send(std::string("\x00\x05hello", 7), deadline), std::nullopt);
  std::string answer;
  for (;;) {
    // With a 4-byte buffer the 10-byte answer must arrive in several pieces, such as 4 + 4 + 2,
    // before the empty read that marks the close.
    const auto piece = next_bytes(*socket, 4, deadline);
    ASSERT_TRUE(std::holds_alternative<std::string>(piece));
    const std::string& bytes = std::get<std::string>(piece);
    if (bytes.empty()) break;
    EXPECT_LE(bytes.size(), 4u);
    answer += bytes;
  }
  EXPECT_EQ(received, "hello");
  EXPECT_EQ(answer, "0123456789");
}

TEST(DnsSocketStream, StopsAtTheDeadlineOfASilentServer) {
  LoopbackDnsServer server(Loopback::V4, no_udp,
                           [](const std::string&) { return std::optional<std::string>(); });
  ASSERT_TRUE(server.running());
  const auto deadline = Clock::now() + 300ms;
  auto socket = connected(
      DnsSocket::connect(DnsSocket::Kind::Stream, {server.address(), server.port()}, {}, deadline));
  ASSERT_TRUE(socket);
  EXPECT_EQ(socket->send(std::string("\x00\x01x", 3), deadline), std::nullopt);
  EXPECT_EQ(next_bytes(*socket, 100, deadline),
            (std::variant<std::string, SocketStep>(SocketStep::Deadline)));
  EXPECT_GE(Clock::now(), deadline);
}

TEST(DnsSocketStream, FailsToConnectToAClosedPort) {
  std::uint16_t port = 0;
  // Listening and then closing gives a port with no listener, so connect must fail at the Connect
  // step with the system's text.
  const auto closed = testing_support::listen_on_loopback(port, Loopback::V4);
  ASSERT_NE(closed, testing_support::kNoSocket);
  testing_support::close_socket(closed);
  auto outcome = DnsSocket::connect(DnsSocket::Kind::Stream, {IpAddress::v4({127, 0, 0, 1}), port},
                                    {}, Clock::now() + 2s);
  const auto* failed = std::get_if<SocketFailure>(&outcome);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->step, SocketStep::Connect);
  EXPECT_FALSE(failed->system_text.empty());
}

}  // namespace
}  // namespace tarlix::platform
