// The system's transport (libcurl on Linux, WinHTTP on Windows) against a
// real loopback server: the body reaches the sink in chunks, a sink that
// refuses or throws ends the read with its reason instead of unwinding
// through the HTTP library, both time limits hold (also for a body that
// stalls), a HEAD leaves its connection to the GET, and a body cut short is
// no complete body.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "http/transport.hpp"
#include "loopback_server.hpp"
#include "support/parsed_url.hpp"
#include "support/system.hpp"

namespace tarlix::http {
namespace {

using testing_support::parsed_url;

Deadline in_seconds(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

// A request for `url` on a direct connection, its host looked up by the
// transport.
TransportRequest direct(Method method, const std::string& url) {
  return {method, parsed_url(url), std::nullopt, {}};
}

std::unique_ptr<Transport> transport() {
  auto made = make_transport("test-agent", {}, false);
  EXPECT_TRUE(made.ok()) << made.error().message();
  return std::move(made).value();
}

// Counts chunks and keeps the body; fails or throws on the chunk numbered
// `trouble_at` (1 is the first) when asked to.
class TestSink final : public BodySink {
 public:
  enum class Trouble { None, Refuse, ThrowBadAlloc, ThrowOther };
  explicit TestSink(Trouble trouble = Trouble::None, int trouble_at = 1)
      : trouble_(trouble), trouble_at_(trouble_at) {}

  Result<void> take(std::string_view chunk) override {
    ++chunks;
    if (chunks == trouble_at_) {
      switch (trouble_) {
        case Trouble::Refuse:
          return Error("the disk is full");
        case Trouble::ThrowBadAlloc:
          throw std::bad_alloc();
        case Trouble::ThrowOther:
          throw std::runtime_error("sink broke");
        case Trouble::None:
          break;
      }
    }
    body.append(chunk);
    return {};
  }

  std::string body;
  int chunks = 0;

 private:
  Trouble trouble_;
  int trouble_at_;
};

// Larger than what either transport reads at a time (256 KiB).
const std::string kBody(1'000'000, 'b');

TEST(Transport, HandsTheBodyToTheSinkChunkByChunk) {
  LoopbackServer server([](const std::string&) { return http_response(kBody); });
  auto t = transport();
  auto head = t->send(direct(Method::Get, server.url()), in_seconds(10));
  ASSERT_TRUE(head.ok()) << head.error().message();
  EXPECT_EQ(head.value().status_code, 200);
  TestSink sink;
  ASSERT_TRUE(t->read_body(&sink, in_seconds(10)).ok());
  EXPECT_EQ(sink.body, kBody);
  EXPECT_GT(sink.chunks, 1);

  const ExchangeInfo exchange = t->last_exchange();
  EXPECT_EQ(exchange.connection.remote_address, "127.0.0.1");
  EXPECT_EQ(exchange.connection.remote_port, server.port());
  EXPECT_EQ(exchange.connection.http_version, "1.1");
  EXPECT_FALSE(exchange.connection.tls);
  EXPECT_FALSE(exchange.timings.tls_handshake);
  ASSERT_TRUE(exchange.timings.total);
}

TEST(Transport, ASinkThatRefusesOrThrowsEndsTheReadWithItsReason) {
  struct Case {
    TestSink::Trouble trouble;
    std::string reason;
  };
  const Case cases[] = {
      {TestSink::Trouble::Refuse, "the disk is full"},
      {TestSink::Trouble::ThrowBadAlloc, "handling the body failed: std::bad_alloc"},
      {TestSink::Trouble::ThrowOther, "handling the body failed: sink broke"},
  };
  LoopbackServer server([](const std::string&) { return http_response(kBody); });
  auto t = transport();
  for (const Case& c : cases) {
    for (int at : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.reason << " at chunk " << at);
      ASSERT_TRUE(t->send(direct(Method::Get, server.url()), in_seconds(10)).ok());
      TestSink sink(c.trouble, at);
      auto read = t->read_body(&sink, in_seconds(10));
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message(), c.reason);
      EXPECT_EQ(sink.chunks, at);  // nothing more was handed over
    }
  }
  // The transport is still usable afterwards.
  ASSERT_TRUE(t->send(direct(Method::Get, server.url()), in_seconds(10)).ok());
  TestSink sink;
  ASSERT_TRUE(t->read_body(&sink, in_seconds(10)).ok());
  EXPECT_EQ(sink.body, kBody);
}

TEST(Transport, ABodyPastItsDeadlineFails) {
  LoopbackServer server([](const std::string&) { return http_response(kBody); });
  auto t = transport();
  ASSERT_TRUE(t->send(direct(Method::Get, server.url()), in_seconds(10)).ok());
  TestSink sink;
  auto read = t->read_body(&sink, std::chrono::steady_clock::now());
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(), "timed out while reading the body");
}

// Each response head below ends in "Content-Length: 3" and the body "end".
struct HeadCase {
  const char* what;
  std::string head;
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> fields;
  const char* not_under_wine;  // why Wine's WinHTTP cannot read it; nullptr: it can
};

TEST(Transport, ReadsEveryFormOfResponseHead) {
  const HeadCase cases[] = {
      {"repeated field, names in any case",
       "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\n",
       {{"Set-Cookie", {"a=1", "b=2"}}},
       nullptr},
      {"interim response first",
       "HTTP/1.1 100 Continue\r\nX-Early: dropped\r\n\r\nHTTP/1.1 404 Not Found\r\n",
       {{"X-Early", {}}},
       "Wine's WinHTTP rejects an interim 1xx response (error 12152)"},
      {"folded line",
       "HTTP/1.1 404 Not Found\r\nX-Long: one\r\n two\r\nX-After: yes\r\n",
       {{"X-Long", {"one two"}}, {"X-After", {"yes"}}},
       "Wine's WinHTTP drops every field after a folded line"},
  };
  const auto wine = testing_support::wine_version();
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (wine && c.not_under_wine != nullptr) {
      std::printf("not under Wine %s: %s\n", wine->c_str(), c.not_under_wine);
      continue;
    }
    const std::string response = c.head + "Content-Length: 3\r\n\r\nend";
    LoopbackServer server([&](const std::string&) { return response; });
    auto t = transport();
    auto head = t->send(direct(Method::Get, server.url()), in_seconds(10));
    ASSERT_TRUE(head.ok()) << head.error().message();
    EXPECT_EQ(head.value().status_code, 404);
    for (const auto& [name, values] : c.fields) {
      EXPECT_EQ(head.value().headers.values(name), values) << name;
    }
    TestSink sink;
    ASSERT_TRUE(t->read_body(&sink, in_seconds(10)).ok());
    EXPECT_EQ(sink.body, "end");
  }
}

TEST(Transport, AHeadLeavesItsConnectionToTheNextRequest) {
  LoopbackServer server([](const std::string& request) {
    return request.starts_with("HEAD ")
               ? std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n")
               : http_response("hello");
  });
  auto t = transport();
  auto head = t->send(direct(Method::Head, server.url()), in_seconds(10));
  ASSERT_TRUE(head.ok()) << head.error().message();
  EXPECT_EQ(*head.value().headers.find("Content-Length"), "5");
  const ExchangeInfo first = t->last_exchange();
  ASSERT_TRUE(first.timings.total);

  ASSERT_TRUE(t->send(direct(Method::Get, server.url()), in_seconds(10)).ok());
  TestSink sink;
  ASSERT_TRUE(t->read_body(&sink, in_seconds(10)).ok());
  EXPECT_EQ(sink.body, "hello");
  EXPECT_EQ(server.connections(), 1);
  const ExchangeInfo second = t->last_exchange();
  EXPECT_EQ(second.timings.connect, Duration{});
  EXPECT_EQ(second.timings.name_lookup, Duration{});
  EXPECT_EQ(second.connection.remote_address, "127.0.0.1");
  EXPECT_EQ(second.connection.remote_port, server.port());
}

TEST(Transport, ASilentServerEndsTheRequestAtItsDeadline) {
  // A listener that never accepts: the connection is made (the system
  // completes it), the request is sent, and no answer ever comes.
  std::uint16_t port = 0;
  const testing_support::SocketHandle listener = testing_support::listen_on_loopback(port);
  ASSERT_NE(listener, testing_support::kNoSocket);
  auto t = transport();
  const auto start = std::chrono::steady_clock::now();
  auto head = t->send(direct(Method::Head, "http://127.0.0.1:" + std::to_string(port) + "/"),
                      start + std::chrono::milliseconds(500));
  const auto waited = std::chrono::steady_clock::now() - start;
  testing_support::close_socket(listener);
  ASSERT_FALSE(head.ok());
  EXPECT_EQ(head.error().message(), "timed out before the response head arrived");
  EXPECT_GE(waited, std::chrono::milliseconds(500));
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

TEST(Transport, ABodyThatStallsFailsAtItsDeadline) {
  // Each body stops short of its end and the connection stays open.
  struct Case {
    const char* what;
    std::string response;
  };
  const Case cases[] = {
      {"a large body 200 bytes short of its length",
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(999'800, 'x')},
      {"a chunked body between two chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000\r\n" + std::string(0x4000, 'y') +
           "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server([&](const std::string&) { return Reply(c.response); });
    auto t = transport();
    ASSERT_TRUE(t->send(direct(Method::Get, server.url()), in_seconds(10)).ok());
    TestSink sink;
    const auto start = std::chrono::steady_clock::now();
    auto read = t->read_body(&sink, start + std::chrono::milliseconds(500));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "timed out while reading the body");
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
  }
}

TEST(Transport, ABodyCutShortByTheConnectionFails) {
  LoopbackServer server([](const std::string&) {
    return Reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(10, 'x'), true);
  });
  auto t = transport();
  ASSERT_TRUE(t->send(direct(Method::Get, server.url()), in_seconds(10)).ok());
  TestSink sink;
  auto read = t->read_body(&sink, in_seconds(10));
  EXPECT_FALSE(read.ok());
  EXPECT_LE(sink.body.size(), 10u);
}

}  // namespace
}  // namespace tarlix::http
