// The DNS stage with information lines switched off for the program's own
// records: only the warning gets through, and the result is unchanged.
#include <gtest/gtest.h>

#include "dns/resolve.hpp"
#include "support/log_capture.hpp"

namespace tarlix::dns {
namespace {

using testing_support::capture_log;
using testing_support::LogLine;

// The program's own records at warning level and above only.
constexpr std::string_view kWarningsOnly = "tarlix=warn";

TEST(WarningsOnly, CountsAndTimeAreKeptWhenInformationLinesAreFiltered) {
  const IpAddress v4 = IpAddress::v4({127, 0, 0, 1});
  const IpAddress v6 = IpAddress::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
  HostResolver resolver = [&](const std::string&) -> Result<std::vector<IpAddress>> {
    return std::vector<IpAddress>{v4, v6, v4};
  };
  std::optional<Result<DnsResolution>> result;
  auto log = capture_log(
      kWarningsOnly, [&] { result.emplace(resolve_dns("example.com", "example.com", resolver)); });

  ASSERT_TRUE(result->ok());
  const DnsResolution& dns = result->value();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(dns.ipv4_count, 2u);
  EXPECT_EQ(dns.ipv6_count, 1u);
  EXPECT_EQ(dns.ip_addresses.size(), 3u);
  EXPECT_EQ(dns.authoritative_servers.size(), 4u);
  EXPECT_EQ(dns.query_path.size(), 4u);
  EXPECT_NE(dns.elapsed, Duration{});
}

TEST(WarningsOnly, TheEmptyAnswerWarningStillAppears) {
  HostResolver resolver = [](const std::string&) -> Result<std::vector<IpAddress>> {
    return std::vector<IpAddress>{};
  };
  std::optional<Result<DnsResolution>> result;
  auto log = capture_log(
      kWarningsOnly, [&] { result.emplace(resolve_dns("example.com", "example.com", resolver)); });

  ASSERT_TRUE(result->ok());
  EXPECT_EQ(log, (std::vector<LogLine>{{"WARN", "tarlix", "⚠️  DNS解析到0个IP地址！"}}));
}

}  // namespace
}  // namespace tarlix::dns
