// The libcurl transport against responses that libcurl reads in its own
// way: lines longer than it reads (which it reports as a lack of memory),
// the trailer of a chunked body (which it hands over line by line and
// keeps), status lines with blanks between their parts, and the addresses
// that it is handed for a host.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/ip_address.hpp"
#include "http/transport.hpp"
#include "loopback_server.hpp"
#include "support/parsed_url.hpp"

namespace tarlix::http {
namespace {

using testing_support::parsed_url;

Deadline in_seconds(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

class CollectingSink final : public BodySink {
 public:
  Result<void> take(std::string_view chunk) override {
    body.append(chunk);
    return {};
  }
  std::string body;
};

// A field line of exactly `size` bytes, its line break included.
std::string line_of(const std::string& name, std::size_t size) {
  return name + ": " + std::string(size - name.size() - 4, 'v') + "\r\n";
}

// Trailer lines of `size` bytes in all, none of them near libcurl's limit
// for one line.
std::string trailer_of(std::size_t size) {
  std::string trailer;
  for (int i = 0; size - trailer.size() > 3000; ++i)
    trailer += line_of("T" + std::to_string(i), 3000);
  return trailer + line_of("Last", size - trailer.size());
}

std::string chunked_with_trailer(const std::string& trailer) {
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n" + trailer +
         "\r\n";
}

struct Case {
  const char* what;
  std::string response;
  const char* head_error;  // nullptr: the head arrives
  const char* body_error;  // nullptr: the body "hello" is read whole
};

TEST(CurlTransport, NamesWhatWentWrongWithAnOversizedOrOddResponse) {
  const std::string fits = line_of("X-Long", 102'399);
  const std::string too_long = line_of("X-Long", 102'400);
  const Case cases[] = {
      {"a head line just below libcurl's limit",
       "HTTP/1.1 200 OK\r\n" + fits + "Content-Length: 5\r\n\r\nhello", nullptr, nullptr},
      {"a field line at libcurl's limit",
       "HTTP/1.1 200 OK\r\n" + too_long + "Content-Length: 5\r\n\r\nhello",
       "a response head line reached the limit of 102400 bytes", nullptr},
      {"a reason phrase at libcurl's limit",
       "HTTP/1.1 200 " + std::string(102'400 - 15, 'O') + "\r\nContent-Length: 5\r\n\r\nhello",
       "a response head line reached the limit of 102400 bytes", nullptr},
      {"blanks between the parts of the status line",
       "HTTP/1.1    200    OK\r\nContent-Length: 5\r\n\r\nhello", nullptr, nullptr},
      {"a lower-case status line, which libcurl reads as a 200",
       "http/1.1 301 Moved\r\nContent-Length: 5\r\n\r\nhello", nullptr, nullptr},
      {"a trailer line just below libcurl's limit", chunked_with_trailer(line_of("T", 4095)),
       nullptr, nullptr},
      {"a trailer line at libcurl's limit", chunked_with_trailer(line_of("T", 4096)), nullptr,
       "a trailer line of the chunked body reached the limit of 4096 bytes"},
      {"a trailer of exactly 300 KiB", chunked_with_trailer(trailer_of(307'200)), nullptr, nullptr},
      {"a trailer one byte over 300 KiB", chunked_with_trailer(trailer_of(307'201)), nullptr,
       "the trailer of the chunked body is longer than 307200 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server([&](const std::string&) { return Reply(c.response, true); });
    auto transport = make_transport("test-agent", {}, false);
    ASSERT_TRUE(transport.ok());
    const TransportRequest request{Method::Get, parsed_url(server.url()), std::nullopt, {}};
    auto head = transport.value()->send(request, in_seconds(10));
    if (c.head_error != nullptr) {
      ASSERT_FALSE(head.ok());
      EXPECT_EQ(head.error().message(), c.head_error);
      continue;
    }
    ASSERT_TRUE(head.ok()) << head.error().message();
    EXPECT_EQ(head.value().status_code, 200);
    CollectingSink sink;
    auto read = transport.value()->read_body(&sink, in_seconds(10));
    if (c.body_error != nullptr) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message(), c.body_error);
    } else {
      ASSERT_TRUE(read.ok()) << read.error().message();
      EXPECT_EQ(sink.body, "hello");
    }
  }
}

TEST(CurlTransport, ConnectsToTheAddressesItIsHandedForTheHostInTheirOrder) {
  LoopbackServer server([](const std::string&) {
    return Reply("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  });
  auto transport = make_transport("test-agent", {}, false);
  ASSERT_TRUE(transport.ok());
  // A name that no resolver knows; nothing listens on the first address.
  const url::Url url =
      parsed_url("http://tarlix-pinned.invalid:" + std::to_string(server.port()) + "/");
  const std::vector<IpAddress> addresses = {IpAddress::v4({127, 0, 0, 3}),
                                            IpAddress::v4({127, 0, 0, 1})};
  for (int request = 0; request < 2; ++request) {
    SCOPED_TRACE(request);
    auto head =
        transport.value()->send({Method::Get, url, std::nullopt, addresses}, in_seconds(10));
    ASSERT_TRUE(head.ok()) << head.error().message();
    ASSERT_TRUE(transport.value()->read_body(nullptr, in_seconds(10)).ok());
    EXPECT_EQ(transport.value()->last_exchange().connection.remote_address, "127.0.0.1");
  }
  EXPECT_EQ(server.connections(), 1) << "the second request reuses the connection";
}

}  // namespace
}  // namespace tarlix::http
