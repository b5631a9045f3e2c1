#include "report/report_printer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/captured_fd.hpp"
#include "support/system.hpp"
#include "report/grading.hpp"
#include "logging/secrets.hpp"

namespace tarlix::report {
namespace {

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return IpAddress::v4({a, b, c, d});
}

IpAddress loopback_v6() {
  std::array<std::uint8_t, 16> bytes{};
  bytes[15] = 1;
  return IpAddress::v6(bytes);
}

IpAddress documentation_v6() {  // 2001:db8::1
  return IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

DnsServerInfo server(std::optional<std::string> name, IpAddress address, std::uint16_t port,
                     DnsServerType type) {
  return DnsServerInfo{std::move(name), address, port, type};
}

// A record with every list filled and a mix of marks.
WebsiteReport full_record() {
  WebsiteReport r;
  r.url = "https://user:***@example.com/index.html";
  r.check_time = "2025-03-07 09:05:01";
  r.content_size = 1536;
  r.dns.domain = "example.com";
  r.dns.elapsed = Duration{0, 12'345'678};
  r.dns.ip_addresses = {v4(127, 0, 0, 1), loopback_v6()};
  r.dns.ipv4_count = 1;
  r.dns.ipv6_count = 1;
  DnsServerInfo local = server("默认网关DNS", v4(127, 0, 0, 53), 53, DnsServerType::LocalResolver);
  DnsServerInfo google =
      server("Google Public DNS", v4(127, 0, 0, 2), 53, DnsServerType::Recursive);
  r.dns.local_servers = {local};
  r.dns.recursive_servers = {
      google, server("Cloudflare DNS", v4(127, 0, 0, 3), 5353, DnsServerType::Recursive)};
  r.dns.authoritative_servers = {
      server("ns.example.com", v4(127, 0, 0, 4), 53, DnsServerType::Authoritative)};
  r.dns.query_path = {local, google,
                      server("a.root-servers.net", v4(127, 0, 0, 5), 53, DnsServerType::Root),
                      server("a.gtld-servers.net", v4(127, 0, 0, 6), 53, DnsServerType::Tld)};
  r.status_ok = true;
  r.security_headers_ok = false;
  r.utf8_ok = true;
  r.html_tags_ok = false;
  r.connect_time = Duration{0, 150'230'000};
  r.total_time = Duration{1, 500'000'000};
  r.download_speed = 1.0;
  r.performance_level = PerformanceLevel::Slow;
  r.verdict = Verdict::Positive;
  return r;
}

// The record with every list empty.
WebsiteReport empty_lists_record() {
  WebsiteReport r = full_record();
  r.dns.ip_addresses.clear();
  r.dns.ipv4_count = 0;
  r.dns.ipv6_count = 0;
  r.dns.local_servers.clear();
  r.dns.recursive_servers.clear();
  r.dns.authoritative_servers.clear();
  r.dns.query_path.clear();
  return r;
}

std::vector<std::string> rows_of(const WebsiteReport& report) {
  std::vector<std::string> rows;
  write_report(report, [&rows](std::string_view row) { rows.emplace_back(row); });
  return rows;
}

std::string text_of(const WebsiteReport& report) {
  std::string text;
  for (const std::string& row : rows_of(report)) text += row;
  return text;
}

TEST(ReportPrinter, FullRecordIsWrittenRowByRow) {
  const std::vector<std::string> expected = {
      "\n=====================================\n",
      "          网站综合评价报告\n",
      "=====================================\n",
      "🔗 检测URL: https://user:***@example.com/index.html\n",
      "🕒 检测时间: 2025-03-07 09:05:01\n",
      "📦 内容大小: 1536 字节 (1.50 KB)\n",
      "\n【DNS解析详情】\n",
      "  • 解析域名: example.com\n",
      "  • 解析耗时: 12.345678ms\n",
      "  • 解析结果数量: 共2个IP (IPv4: 1, IPv6: 1)\n",
      "  • 所有解析到的IP:\n",
      "    [01] IPv4: 127.0.0.1\n",
      "    [02] IPv6: ::1\n",
      "\n【多级DNS服务器信息】\n",
      "  🖥️  本地DNS解析器:\n",
      "    [01] 127.0.0.53:53 (默认网关DNS) - 本地DNS解析器\n",
      "\n  🔄 递归DNS服务器:\n",
      "    [01] 127.0.0.2:53 (Google Public DNS) - 递归DNS服务器\n",
      "    [02] 127.0.0.3:5353 (Cloudflare DNS) - 递归DNS服务器\n",
      "\n  🏛️  权威DNS服务器:\n",
      "    [01] 127.0.0.4:53 (ns.example.com) - 权威DNS服务器\n",
      "\n  🛣️  DNS查询路径:\n",
      "    [01] 本地DNS解析器 → 127.0.0.53:53 (默认网关DNS)\n",
      "    [02] 递归DNS服务器 → 127.0.0.2:53 (Google Public DNS)\n",
      "    [03] 根DNS服务器 → 127.0.0.5:53 (a.root-servers.net)\n",
      "    [04] 顶级域(TLD)DNS服务器 → 127.0.0.6:53 (a.gtld-servers.net)\n",
      "\n【合规性评价】\n",
      "  • 状态码合规: ✅ 是\n",
      "  • 安全响应头合规: ❌ 否\n",
      "  • 内容编码(UTF-8)合规: ✅ 是\n",
      "  • 核心HTML标签存在: ❌ 否\n",
      "\n【性能评价】\n",
      "  • 连接建立耗时: 150.23ms\n",
      "  • 总请求耗时: 1.5s\n",
      "  • 内容下载速度: 1.00 KB/s\n",
      "  • 性能等级: Slow\n",
      "\n【最终结论】\n",
      "  ✅ 网站合规且性能正常，可正常访问\n",
      "=====================================\n\n",
  };
  EXPECT_EQ(rows_of(full_record()), expected);
}

TEST(ReportPrinter, HeadingsCarryTheVariationSelectorExceptTheRecursiveOne) {
  std::string text = text_of(full_record());
  // U+FE0F then two blanks after the desktop, building and road emoji.
  EXPECT_NE(text.find("\n  \U0001F5A5\uFE0F  本地DNS解析器:\n"), std::string::npos);
  EXPECT_NE(text.find("\n\n  \U0001F3DB\uFE0F  权威DNS服务器:\n"), std::string::npos);
  EXPECT_NE(text.find("\n\n  \U0001F6E3\uFE0F  DNS查询路径:\n"), std::string::npos);
  // One blank and no selector after the arrows.
  EXPECT_NE(text.find("\n\n  \U0001F504 递归DNS服务器:\n"), std::string::npos);
  EXPECT_EQ(text.find("\U0001F504\uFE0F"), std::string::npos);
  // The bullets are U+2022 after two blanks.
  EXPECT_NE(text.find("\n  \u2022 解析域名: "), std::string::npos);
}

TEST(ReportPrinter, EmptyListsPrintTheirPlaceholders) {
  WebsiteReport record = empty_lists_record();
  record.dns.ipv4_count = 2;  // the stored counts are printed, not recounted
  record.dns.ipv6_count = 1;
  const std::string expected =
      "\n【DNS解析详情】\n"
      "  • 解析域名: example.com\n"
      "  • 解析耗时: 12.345678ms\n"
      "  • 解析结果数量: 共0个IP (IPv4: 2, IPv6: 1)\n"
      "  • 所有解析到的IP:\n"
      "    无解析到的IP地址\n"
      "\n【多级DNS服务器信息】\n"
      "  🖥️  本地DNS解析器:\n"
      "    未检测到本地DNS服务器\n"
      "\n  🔄 递归DNS服务器:\n"
      "    未检测到递归DNS服务器\n"
      "\n  🏛️  权威DNS服务器:\n"
      "    未检测到权威DNS服务器\n"
      "\n  🛣️  DNS查询路径:\n"
      "    未发出DNS查询\n"
      "\n【合规性评价】\n";
  EXPECT_NE(text_of(record).find(expected), std::string::npos) << text_of(record);
}

TEST(ReportPrinter, ServerWithoutNameShowsUnknownAndEmptyNameStaysEmpty) {
  WebsiteReport record = empty_lists_record();
  record.dns.local_servers = {
      server(std::nullopt, v4(127, 0, 0, 53), 53, DnsServerType::LocalResolver),
      server("", v4(127, 0, 0, 54), 53, DnsServerType::LocalResolver)};
  record.dns.recursive_servers = {
      server(std::nullopt, v4(127, 0, 0, 2), 53, DnsServerType::Recursive)};
  record.dns.authoritative_servers = {
      server(std::nullopt, v4(127, 0, 0, 4), 53, DnsServerType::Authoritative)};
  record.dns.query_path = {server(std::nullopt, v4(127, 0, 0, 5), 53, DnsServerType::Root)};
  const std::string expected =
      "  🖥️  本地DNS解析器:\n"
      "    [01] 127.0.0.53:53 (未知) - 本地DNS解析器\n"
      "    [02] 127.0.0.54:53 () - 本地DNS解析器\n"
      "\n  🔄 递归DNS服务器:\n"
      "    [01] 127.0.0.2:53 (未知) - 递归DNS服务器\n"
      "\n  🏛️  权威DNS服务器:\n"
      "    [01] 127.0.0.4:53 (未知) - 权威DNS服务器\n"
      "\n  🛣️  DNS查询路径:\n"
      "    [01] 根DNS服务器 → 127.0.0.5:53 (未知)\n";
  EXPECT_NE(text_of(record).find(expected), std::string::npos) << text_of(record);
}

TEST(ReportPrinter, IPv6ServerIsWrittenWithoutBrackets) {
  WebsiteReport record = empty_lists_record();
  record.dns.ip_addresses = {documentation_v6()};
  record.dns.local_servers = {server("v6", documentation_v6(), 53, DnsServerType::LocalResolver)};
  record.dns.query_path = {server("v6", documentation_v6(), 53, DnsServerType::Tld)};
  std::string text = text_of(record);
  EXPECT_NE(text.find("    [01] IPv6: 2001:db8::1\n"), std::string::npos);
  EXPECT_NE(text.find("    [01] 2001:db8::1:53 (v6) - 本地DNS解析器\n"), std::string::npos);
  EXPECT_NE(text.find("    [01] 顶级域(TLD)DNS服务器 → 2001:db8::1:53 (v6)\n"), std::string::npos);
  EXPECT_EQ(text.find("[2001"), std::string::npos);
}

TEST(ReportPrinter, PositionsArePaddedToTwoDigitsAndRestartInEveryList) {
  WebsiteReport record = empty_lists_record();
  for (int i = 1; i <= 100; ++i) {
    record.dns.ip_addresses.push_back(
        v4(127, 0, static_cast<std::uint8_t>(i / 256), static_cast<std::uint8_t>(i % 256)));
  }
  for (int i = 1; i <= 12; ++i) {
    record.dns.recursive_servers.push_back(
        server("r", v4(127, 1, 0, static_cast<std::uint8_t>(i)), 53, DnsServerType::Recursive));
  }
  record.dns.authoritative_servers = {
      server("a", v4(127, 2, 0, 1), 53, DnsServerType::Authoritative)};
  std::string text = text_of(record);
  for (const char* row :
       {"    [01] IPv4: 127.0.0.1\n", "    [09] IPv4: 127.0.0.9\n", "    [12] IPv4: 127.0.0.12\n",
        "    [99] IPv4: 127.0.0.99\n", "    [100] IPv4: 127.0.0.100\n",
        "    [12] 127.1.0.12:53 (r) - 递归DNS服务器\n",
        "    [01] 127.2.0.1:53 (a) - 权威DNS服务器\n"}) {
    EXPECT_NE(text.find(row), std::string::npos) << row;
  }
  EXPECT_EQ(text.find("[001]"), std::string::npos);
}

struct DecimalsCase {
  std::uint64_t content_size;
  const char* size_row;
  double speed;
  const char* speed_row;
};

TEST(ReportPrinter, SizesAndSpeedsHaveTwoCorrectlyRoundedDecimals) {
  const DecimalsCase cases[] = {
      {0, "📦 内容大小: 0 字节 (0.00 KB)\n", 0.0, "  • 内容下载速度: 0.00 KB/s\n"},
      {1'048'576, "📦 内容大小: 1048576 字节 (1024.00 KB)\n", 512.0,
       "  • 内容下载速度: 512.00 KB/s\n"},
      // 0.125 and 0.375 KB are exact ties: to the even digit.
      {128, "📦 内容大小: 128 字节 (0.12 KB)\n", 0.125, "  • 内容下载速度: 0.12 KB/s\n"},
      {384, "📦 内容大小: 384 字节 (0.38 KB)\n", 0.375, "  • 内容下载速度: 0.38 KB/s\n"},
      // 2.675 and 1.005 lie just below their decimal text in binary.
      {10, "📦 内容大小: 10 字节 (0.01 KB)\n", 2.675, "  • 内容下载速度: 2.67 KB/s\n"},
      {5, "📦 内容大小: 5 字节 (0.00 KB)\n", 1.005, "  • 内容下载速度: 1.00 KB/s\n"},
      // No exponent and no grouping for large values.
      {1'000'000'000'000, "📦 内容大小: 1000000000000 字节 (976562500.00 KB)\n", 1e20,
       "  • 内容下载速度: 100000000000000000000.00 KB/s\n"},
  };
  for (const DecimalsCase& c : cases) {
    SCOPED_TRACE(c.content_size);
    WebsiteReport record = full_record();
    record.content_size = c.content_size;
    record.download_speed = c.speed;
    std::vector<std::string> rows = rows_of(record);
    EXPECT_EQ(rows[5], c.size_row);
    EXPECT_EQ(rows[34], c.speed_row);
  }
}

struct DurationCase {
  Duration duration;
  const char* text;
};

TEST(ReportPrinter, DurationsUseTheirTextForm) {
  const DurationCase cases[] = {
      {Duration{0, 0}, "0ns"},
      {Duration{1, 500'000'000}, "1.5s"},
      {Duration{2, 0}, "2s"},
      {Duration{61, 0}, "61s"},
      {Duration{0, 150'230'000}, "150.23ms"},
      {Duration{0, 45'000}, "45µs"},
  };
  for (const DurationCase& c : cases) {
    SCOPED_TRACE(c.text);
    WebsiteReport record = full_record();
    record.dns.elapsed = c.duration;
    record.connect_time = c.duration;
    record.total_time = c.duration;
    std::vector<std::string> rows = rows_of(record);
    EXPECT_EQ(rows[8], std::string("  • 解析耗时: ") + c.text + "\n");
    EXPECT_EQ(rows[32], std::string("  • 连接建立耗时: ") + c.text + "\n");
    EXPECT_EQ(rows[33], std::string("  • 总请求耗时: ") + c.text + "\n");
  }
}

TEST(ReportPrinter, MarksGradeAndVerdictFollowTheRecord) {
  WebsiteReport record = full_record();
  record.status_ok = false;
  record.security_headers_ok = true;
  record.utf8_ok = false;
  record.html_tags_ok = true;
  record.performance_level = PerformanceLevel::Abnormal;
  record.verdict = Verdict::Negative;
  std::string text = text_of(record);
  const std::string expected =
      "\n【合规性评价】\n"
      "  • 状态码合规: ❌ 否\n"
      "  • 安全响应头合规: ✅ 是\n"
      "  • 内容编码(UTF-8)合规: ❌ 否\n"
      "  • 核心HTML标签存在: ✅ 是\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_NE(text.find("  • 性能等级: Abnormal\n"), std::string::npos);
  EXPECT_NE(text.find("\n【最终结论】\n  ❌ 网站存在合规性/性能/DNS问题，访问体验不佳\n"),
            std::string::npos);
}

TEST(ReportPrinter, PrintReportWritesTheRowsToStandardOutput) {
  WebsiteReport record = full_record();
  testing_support::CapturedFd stdout_capture(1);
  EXPECT_TRUE(print_report(record).ok());
  EXPECT_EQ(stdout_capture.finish(), text_of(record));
}

// A full device accepts nothing: the report is not taken for printed.
TEST(ReportPrinter, AReportThatCannotBeWrittenFails) {
  const int full = testing_support::open_full_device_for_writing();
  if (full < 0) GTEST_SKIP() << "no device that is always full here (Windows has none)";
  std::optional<Result<void>> printed;
  {
    testing_support::RedirectedStream redirected(1, full);
    printed.emplace(print_report(full_record()));
  }
  ASSERT_FALSE(printed->ok());
  EXPECT_EQ(printed->error().message(), "输出报告失败");
  ASSERT_NE(printed->error().cause(), nullptr);
  EXPECT_EQ(printed->error().cause()->message(), testing_support::disk_full_error().text);
}

// As for a process started without standard output.
TEST(ReportPrinter, AReportToAClosedStandardOutputFails) {
  std::optional<Result<void>> printed;
  {
    testing_support::RedirectedStream redirected(1,
                                                 testing_support::open_null_device_for_reading());
    printed.emplace(print_report(full_record()));
  }
  ASSERT_FALSE(printed->ok());
  EXPECT_EQ(printed->error().message(), "输出报告失败");
  EXPECT_NE(printed->error().cause(), nullptr);
}

// Last in this file: the secrets it adds stay for the rest of the process.
// A password that occurs in the check time, an address or the grade is
// masked in the URL, the host and the servers' names, and nowhere else.
TEST(ReportPrinter, SecretsAreMaskedInTextFromOutsideOnly) {
  log::add_secrets({"2025", "127.0", "Slow", "Google"});
  WebsiteReport record = full_record();
  record.url = "http://u:***@127.0.0.1/2025/Slow";
  record.dns.domain = "127.0.0.1";
  const std::string text = text_of(record);
  for (const char* row :
       {"🔗 检测URL: http://u:***@***.0.1/***/***\n", "🕒 检测时间: 2025-03-07 09:05:01\n",
        "  • 解析域名: ***.0.1\n", "    [01] IPv4: 127.0.0.1\n",
        "    [01] 127.0.0.2:53 (*** Public DNS) - 递归DNS服务器\n",
        "    [02] 递归DNS服务器 → 127.0.0.2:53 (*** Public DNS)\n", "  • 性能等级: Slow\n"}) {
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
  }
  testing_support::CapturedFd stdout_capture(1);
  EXPECT_TRUE(print_report(record).ok());
  EXPECT_EQ(stdout_capture.finish(), text);
}

}  // namespace
}  // namespace tarlix::report
