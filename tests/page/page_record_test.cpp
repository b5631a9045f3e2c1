// The run's record of the page stage: each field comes from the step that
// measured it, the GET's facts never mixed with the HEAD's.
#include "page/page_record.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/scripted_transport.hpp"

namespace tarlix::page {
namespace {

// Exchanges built here differ only in their remote port, so each assertion can tell which step a
// field was taken from.
ExchangeInfo exchange_on_port(std::uint16_t port) {
  ExchangeInfo exchange;
  exchange.connection.remote_port = port;
  return exchange;
}

TEST(AssembleFetchMetrics, TakesEachFieldFromTheStepThatMeasuredIt) {
  // The connection carries the 120 ms connect time and an exchange on port 8001; the page's own
  // exchange is on 8002.
  ConnectedClient connection{http::HttpClient(std::make_unique<http::ScriptedTransport>(), {}, {}),
                             Duration{0, 120'000'000}, exchange_on_port(8001)};

  FetchedPage page;
  page.status_code = 404;
  page.headers.append("X-Frame-Options", "DENY");
  page.content_size = 5;
  page.utf8_compliant = true;
  page.core_tags_present = true;
  page.encoding = "GBK";
  page.redirects.push_back(RedirectHop{"http://a.test/", 301, "http://b.test/"});
  page.exchange = exchange_on_port(8002);

  const FetchMetrics metrics =
      assemble_fetch_metrics(connection, std::move(page),
                             PageSnapshot{"out/webpage_20240315_062530.html"}, Duration{2, 5});

  EXPECT_EQ(metrics.status_code, 404);
  EXPECT_EQ(metrics.headers.values("X-Frame-Options"), std::vector<std::string_view>{"DENY"});
  EXPECT_EQ(metrics.content_size, 5u);
  EXPECT_TRUE(metrics.utf8_compliant);
  EXPECT_TRUE(metrics.core_tags_present);
  EXPECT_EQ(metrics.encoding, "GBK");
  ASSERT_EQ(metrics.redirects.size(), 1u);
  EXPECT_EQ(metrics.redirects[0].location, "http://b.test/");
  // The page's exchange (8002) becomes exchange, while the connection's (8001) becomes
  // head_exchange; swapping them fails both checks.
  EXPECT_EQ(metrics.exchange.connection.remote_port, 8002);
  EXPECT_EQ(metrics.head_exchange.connection.remote_port, 8001);
  // connect_time comes from the connection, and total_time from the separate argument passed to
  // assemble_fetch_metrics.
  EXPECT_EQ(metrics.connect_time, (Duration{0, 120'000'000}));
  EXPECT_EQ(metrics.total_time, (Duration{2, 5}));
  EXPECT_EQ(metrics.snapshot_path, "out/webpage_20240315_062530.html");
}

}  // namespace
}  // namespace tarlix::page
