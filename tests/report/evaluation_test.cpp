#include "report/evaluation.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dns/resolve.hpp"
#include "logging/log.hpp"
#include "report/grading.hpp"
#include "report/report_printer.hpp"
#include "support/captured_fd.hpp"
#include "support/log_capture.hpp"
#include "support/parsed_url.hpp"
#include "support/system.hpp"

namespace tarlix::report {
namespace {

using namespace std::string_literals;
using testing_support::parsed_url;

// The exact messages, written with escapes so that the variation selector,
// the two blanks and the full-width colon are visible.
const std::string kStartLine =
    "\U0001F4CA \u5f00\u59cb\u751f\u6210\u7f51\u7ad9\u8bc4\u4ef7\u62a5\u544a";
const std::string kMissingPrefix = "\u26a0\ufe0f  \u7f3a\u5c11\u5b89\u5168\u54cd\u5e94\u5934\uff1a";

// 2025-03-07 09:05:01 UTC.
std::chrono::system_clock::time_point fixed_now() {
  return std::chrono::system_clock::from_time_t(1741338301);
}

// What the page request found: its status, header fields and the facts
// gathered from a page of `content_size` bytes.
struct Page {
  std::uint16_t status = 200;
  bool utf8 = true;
  bool tags = true;
  std::uint64_t content_size = 42;
  std::vector<std::pair<std::string, std::string>> headers = {{"X-Content-Type-Options", "nosniff"},
                                                              {"X-Frame-Options", "DENY"}};
};

FetchMetrics page(Page p = {}) {
  FetchMetrics metrics;
  metrics.status_code = p.status;
  for (auto& [name, value] : p.headers) metrics.headers.append(std::move(name), std::move(value));
  metrics.content_size = p.content_size;
  metrics.utf8_compliant = p.utf8;
  metrics.core_tags_present = p.tags;
  metrics.connect_time = Duration{0, 40'000'000};
  metrics.total_time = Duration{0, 250'000'000};
  return metrics;
}

DnsResolution one_address() {
  DnsResolution dns;
  dns.domain = "example.com";
  dns.ip_addresses = {IpAddress::v4({127, 0, 0, 1})};
  dns.ipv4_count = 1;
  return dns;
}

class Evaluation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing_support::unset_environment_variable("TARLIX_LOG");
    testing_support::use_time_zone("UTC");
    testing_support::init_logging_once();
  }

  // Evaluates with the fixed clock and returns the record and the messages
  // of the log lines written meanwhile, each as "LEVEL message".
  std::pair<WebsiteReport, std::vector<std::string>> evaluate(
      const FetchMetrics& metrics, DnsResolution dns = one_address(),
      std::string_view url_text = "https://example.com/") {
    url::Url url = parsed_url(url_text);
    std::optional<WebsiteReport> report;
    std::vector<std::string> messages;
    for (const testing_support::LogLine& line : testing_support::capture_log(
             [&] { report.emplace(generate_report(url, metrics, std::move(dns), fixed_now)); })) {
      messages.push_back(line.module == "tarlix" ? line.level + " " + line.message
                                                 : "unexpected module: " + line.module);
    }
    return {std::move(*report), std::move(messages)};
  }
};

struct HeaderCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> headers;
  bool ok;
  std::vector<std::string> missing;  // in the order of the warnings
};

TEST_F(Evaluation, SecurityHeadersAreLookedUpByCaseInsensitiveName) {
  const HeaderCase cases[] = {
      {"both present",
       {{"X-Content-Type-Options", "nosniff"}, {"X-Frame-Options", "DENY"}},
       true,
       {}},
      {"lower-case names",
       {{"x-content-type-options", "nosniff"}, {"x-frame-options", "deny"}},
       true,
       {}},
      {"mixed-case names",
       {{"X-FRAME-options", "DENY"}, {"x-Content-TYPE-Options", "nosniff"}},
       true,
       {}},
      {"empty values count as present",
       {{"X-Content-Type-Options", ""}, {"X-Frame-Options", ""}},
       true,
       {}},
      {"repeated fields",
       {{"X-Frame-Options", "DENY"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"X-Content-Type-Options", "nosniff"}},
       true,
       {}},
      {"only X-Frame-Options", {{"X-Frame-Options", "DENY"}}, false, {"X-Content-Type-Options"}},
      {"only X-Content-Type-Options",
       {{"X-Content-Type-Options", "nosniff"}},
       false,
       {"X-Frame-Options"}},
      {"neither",
       {{"Content-Type", "text/html"}},
       false,
       {"X-Content-Type-Options", "X-Frame-Options"}},
      {"no headers at all", {}, false, {"X-Content-Type-Options", "X-Frame-Options"}},
      {"names that only look alike",
       {{"X-Content-Type-Option", "nosniff"},
        {"X-Frame-Options-", "DENY"},
        {"Content-Security-Policy", "frame-ancestors 'none'"}},
       false,
       {"X-Content-Type-Options", "X-Frame-Options"}},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto [report, messages] = evaluate(page({.headers = c.headers}));
    EXPECT_EQ(report.security_headers_ok, c.ok);
    std::vector<std::string> expected = {"INFO " + kStartLine};
    for (const std::string& name : c.missing) expected.push_back("WARN " + kMissingPrefix + name);
    EXPECT_EQ(messages, expected);
  }
}

// The report rows that the compliance section and the verdict print.
std::vector<std::string> compliance_and_verdict_rows(const WebsiteReport& report) {
  std::vector<std::string> rows;
  write_report(report, [&rows](std::string_view row) {
    if (row.starts_with("  • ") && row.find("合规") != std::string_view::npos)
      rows.emplace_back(row);
    if (row.starts_with("  • 核心HTML标签存在")) rows.emplace_back(row);
    if (row.starts_with("  ✅ 网站") || row.starts_with("  ❌ 网站")) rows.emplace_back(row);
  });
  return rows;
}

TEST_F(Evaluation, ThePageFactsDecideTheirRowsAndOnlyUtf8TheVerdict) {
  struct Case {
    bool utf8;
    bool tags;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {true,
       true,
       {"  • 状态码合规: ✅ 是\n", "  • 安全响应头合规: ✅ 是\n", "  • 内容编码(UTF-8)合规: ✅ 是\n",
        "  • 核心HTML标签存在: ✅ 是\n", "  ✅ 网站合规且性能正常，可正常访问\n"}},
      {true,
       false,
       {"  • 状态码合规: ✅ 是\n", "  • 安全响应头合规: ✅ 是\n", "  • 内容编码(UTF-8)合规: ✅ 是\n",
        "  • 核心HTML标签存在: ❌ 否\n", "  ✅ 网站合规且性能正常，可正常访问\n"}},
      {false,
       true,
       {"  • 状态码合规: ✅ 是\n", "  • 安全响应头合规: ✅ 是\n", "  • 内容编码(UTF-8)合规: ❌ 否\n",
        "  • 核心HTML标签存在: ✅ 是\n", "  ❌ 网站存在合规性/性能/DNS问题，访问体验不佳\n"}},
      {false,
       false,
       {"  • 状态码合规: ✅ 是\n", "  • 安全响应头合规: ✅ 是\n", "  • 内容编码(UTF-8)合规: ❌ 否\n",
        "  • 核心HTML标签存在: ❌ 否\n", "  ❌ 网站存在合规性/性能/DNS问题，访问体验不佳\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "utf8 " << c.utf8 << ", tags " << c.tags);
    auto [report, messages] = evaluate(page({.utf8 = c.utf8, .tags = c.tags}));
    EXPECT_EQ(compliance_and_verdict_rows(report), c.rows);
  }
}

TEST_F(Evaluation, StatusIsCompliantFrom200To299) {
  const std::pair<std::uint16_t, bool> cases[] = {
      {0, false},  {100, false}, {199, false}, {200, true},  {204, true},
      {299, true}, {300, false}, {304, false}, {404, false}, {500, false},
  };
  for (auto [status, ok] : cases) {
    SCOPED_TRACE(status);
    auto [report, messages] = evaluate(page({.status = status}));
    EXPECT_EQ(report.status_ok, ok);
    EXPECT_EQ(report.details.status_code, status);
    EXPECT_EQ(report.verdict, ok ? Verdict::Positive : Verdict::Negative);
  }
}

// The DNS stage of a run for www.example.com whose lookup gives one IPv4
// and one IPv6 address, its stage time fixed so that the report can be
// written out.
DnsResolution example_com_stage() {
  const dns::HostResolver resolver = [](const std::string&) -> Result<std::vector<IpAddress>> {
    return std::vector<IpAddress>{
        IpAddress::v4({93, 184, 216, 34}),
        IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01})};
  };
  std::optional<Result<DnsResolution>> stage;
  (void)testing_support::capture_log(
      [&] { stage.emplace(dns::resolve_dns("www.example.com", "www.example.com", resolver)); });
  EXPECT_TRUE(stage->ok());
  DnsResolution dns = std::move(*stage).value();
  dns.elapsed = Duration{0, 5'000};
  return dns;
}

TEST_F(Evaluation, AMeasuredRunPrintsAsThisReport) {
  FetchMetrics metrics =
      page({.tags = false, .content_size = 1'048'576, .headers = {{"X-Frame-Options", "DENY"}}});
  metrics.connect_time = Duration{0, 123'456'789};
  metrics.total_time = Duration{2, 0};
  auto [report, messages] =
      evaluate(metrics, example_com_stage(), "HTTPS://user:secret@Example.COM:443/a/../b");

  // 1 MiB in 2 s is 512 KB/s; 2000 ms grades Slow, which still passes.
  const std::vector<std::string> expected = {
      "\n=====================================\n",
      "          网站综合评价报告\n",
      "=====================================\n",
      "🔗 检测URL: https://user:***@example.com/b\n",
      "🕒 检测时间: 2025-03-07 09:05:01\n",
      "📦 内容大小: 1048576 字节 (1024.00 KB)\n",
      "\n【DNS解析详情】\n",
      "  • 解析域名: www.example.com\n",
      "  • 解析耗时: 5µs\n",
      "  • 解析结果数量: 共2个IP (IPv4: 1, IPv6: 1)\n",
      "  • 所有解析到的IP:\n",
      "    [01] IPv4: 93.184.216.34\n",
      "    [02] IPv6: 2001:db8::1\n",
      "\n【多级DNS服务器信息】\n",
      "  🖥️  本地DNS解析器:\n",
      "    [01] 192.168.1.1:53 (默认网关DNS) - 本地DNS解析器\n",
      "    [02] 192.168.0.1:53 (备选网关DNS) - 本地DNS解析器\n",
      "\n  🔄 递归DNS服务器:\n",
      "    [01] 8.8.8.8:53 (Google Public DNS) - 递归DNS服务器\n",
      "    [02] 1.1.1.1:53 (Cloudflare DNS) - 递归DNS服务器\n",
      "\n  🏛️  权威DNS服务器:\n",
      "    [01] 192.5.5.241:53 (a.gtld-servers.net) - 顶级域(TLD)DNS服务器\n",
      "    [02] 192.33.14.30:53 (b.gtld-servers.net) - 顶级域(TLD)DNS服务器\n",
      "    [03] 192.42.93.30:53 (c.gtld-servers.net) - 顶级域(TLD)DNS服务器\n",
      "    [04] 192.168.1.1:53 (ns.www.example.com) - 权威DNS服务器\n",
      "\n  🛣️  DNS查询路径:\n",
      "    [01] 本地DNS解析器 → 192.168.1.1:53 (默认网关DNS)\n",
      "    [02] 递归DNS服务器 → 208.67.222.222:53 (OpenDNS Recursive)\n",
      "    [03] 根DNS服务器 → 198.41.0.4:53 (a.root-servers.net)\n",
      "    [04] 顶级域(TLD)DNS服务器 → 192.5.5.241:53 (a.gtld-servers.net)\n",
      "\n【合规性评价】\n",
      "  • 状态码合规: ✅ 是\n",
      "  • 安全响应头合规: ❌ 否\n",
      "  • 内容编码(UTF-8)合规: ✅ 是\n",
      "  • 核心HTML标签存在: ❌ 否\n",
      "\n【性能评价】\n",
      "  • 连接建立耗时: 123.456789ms\n",
      "  • 总请求耗时: 2s\n",
      "  • 内容下载速度: 512.00 KB/s\n",
      "  • 性能等级: Slow\n",
      "\n【最终结论】\n",
      "  ✅ 网站合规且性能正常，可正常访问\n",
      "=====================================\n\n",
  };
  std::vector<std::string> rows;
  write_report(report, [&rows](std::string_view row) { rows.emplace_back(row); });
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(messages,
            (std::vector<std::string>{"INFO " + kStartLine,
                                      "WARN " + kMissingPrefix + "X-Content-Type-Options"}));
  // What only the JSON document shows (json_report_test.cpp writes it out).
  EXPECT_EQ(report.checked_at, "2025-03-07T09:05:01+00:00");
  EXPECT_EQ(report.details.missing_security_headers,
            std::vector<std::string>{"X-Content-Type-Options"});
}

TEST_F(Evaluation, UrlShowsAPasswordAsStars) {
  auto [with_password, m1] =
      evaluate(page(), one_address(), "https://user:secret@example.com/path?q=1");
  EXPECT_EQ(with_password.url, "https://user:***@example.com/path?q=1");
  auto [user_only, m2] = evaluate(page(), one_address(), "http://user@example.com/");
  EXPECT_EQ(user_only.url, "http://user@example.com/");
}

TEST_F(Evaluation, VerdictIgnoresHeadersAndTagsButNotGradeOrAddresses) {
  FetchMetrics bare = page({.tags = false, .headers = {}});
  auto [passing, messages] = evaluate(bare);
  EXPECT_FALSE(passing.security_headers_ok);
  EXPECT_FALSE(passing.html_tags_ok);
  EXPECT_EQ(passing.verdict, Verdict::Positive);

  FetchMetrics slow = page();
  slow.total_time = Duration{3, 1'000'000};
  auto [abnormal, m2] = evaluate(slow);
  EXPECT_EQ(abnormal.performance_level, PerformanceLevel::Abnormal);
  EXPECT_EQ(abnormal.verdict, Verdict::Negative);

  auto [unresolved, m3] = evaluate(page(), DnsResolution{});
  EXPECT_EQ(unresolved.verdict, Verdict::Negative);
}

TEST_F(Evaluation, CheckTimeComesFromTheSystemClockByDefault) {
  url::Url url = parsed_url("https://example.com/");
  std::string before = format_check_time(std::chrono::system_clock::now());
  testing_support::CapturedFd stderr_capture(2);
  WebsiteReport report = generate_report(url, page(), one_address());
  stderr_capture.finish();
  std::string after = format_check_time(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(report.check_time, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
      << report.check_time;
  EXPECT_LE(before, report.check_time);
  EXPECT_LE(report.check_time, after);
}

TEST(CheckTime, IsLocalTimeWithZeroPaddedFields) {
  testing_support::use_time_zone("UTC");
  EXPECT_EQ(format_check_time(fixed_now()), "2025-03-07 09:05:01");
  EXPECT_EQ(format_check_time(std::chrono::system_clock::from_time_t(0)), "1970-01-01 00:00:00");
  testing_support::use_time_zone("UTC-8");  // eight hours east of UTC
  EXPECT_EQ(format_check_time(fixed_now()), "2025-03-07 17:05:01");
  testing_support::use_time_zone("UTC");
}

// One instant in one time zone and its RFC 3339 text, as
// `TZ=<zone> date -d @<seconds> +%Y-%m-%dT%H:%M:%S%:z` prints it.
struct Rfc3339Case {
  const char* what;
  const char* zone;          // a zone of the time zone database
  const char* windows_zone;  // the same zone in the TZ form of the Windows C library
  std::int64_t utc_milliseconds;
  const char* text;
};

void expect_rfc3339(const Rfc3339Case& c, const char* zone) {
  SCOPED_TRACE(::testing::Message() << c.what << " (TZ=" << zone << ")");
  testing_support::use_time_zone(zone);
  const std::chrono::system_clock::time_point when{std::chrono::milliseconds(c.utc_milliseconds)};
  EXPECT_EQ(format_rfc3339(when), c.text);
}

TEST(Rfc3339, GivesTheLocalTimeAndTheOffsetInForceToTheMinute) {
  // St. John's changes on the US dates, at 02:00 local time, which the
  // Windows C library's daylight-saving rules follow too.
  const Rfc3339Case cases[] = {
      {"UTC", "UTC", "UTC0", 1741338301'000, "2025-03-07T09:05:01+00:00"},
      {"a fraction of a second is dropped", "UTC", "UTC0", 1741338301'999,
       "2025-03-07T09:05:01+00:00"},
      {"half an hour east", "Asia/Kolkata", "IST-5:30", 1741338301'000,
       "2025-03-07T14:35:01+05:30"},
      {"the epoch, east of UTC", "Asia/Kolkata", "IST-5:30", 0, "1970-01-01T05:30:00+05:30"},
      {"the offset reaches the next year", "Asia/Kolkata", "IST-5:30", 1767205800'000,
       "2026-01-01T00:00:00+05:30"},
      {"half an hour west: the offset goes back a year", "America/St_Johns", "NST3:30NDT",
       1735702199'000, "2024-12-31T23:59:59-03:30"},
      {"the last second of standard time", "America/St_Johns", "NST3:30NDT", 1741498199'000,
       "2025-03-09T01:59:59-03:30"},
      {"the first second of daylight time", "America/St_Johns", "NST3:30NDT", 1741498200'000,
       "2025-03-09T03:00:00-02:30"},
      {"the last second of daylight time", "America/St_Johns", "NST3:30NDT", 1762057799'000,
       "2025-11-02T01:59:59-02:30"},
      {"the hour again, in standard time", "America/St_Johns", "NST3:30NDT", 1762057800'000,
       "2025-11-02T01:00:00-03:30"},
  };
  for (const Rfc3339Case& c : cases) {
    expect_rfc3339(c, testing_support::time_zones_by_name() ? c.zone : c.windows_zone);
  }
  testing_support::use_time_zone("UTC");
}

TEST(Rfc3339, FollowsDaylightSavingOfHalfAnHourAndOffsetsOfQuarterHours) {
  if (!testing_support::time_zones_by_name()) {
    GTEST_SKIP() << "the Windows C library takes daylight-saving changes on the US dates only, "
                    "so the southern zones' changes cannot be chosen for the process";
  }
  const Rfc3339Case cases[] = {
      {"Lord Howe: the last second of daylight time", "Australia/Lord_Howe", nullptr,
       1743865199'000, "2025-04-06T01:59:59+11:00"},
      {"Lord Howe: half an hour back", "Australia/Lord_Howe", nullptr, 1743865200'000,
       "2025-04-06T01:30:00+10:30"},
      {"Lord Howe: the last second of standard time", "Australia/Lord_Howe", nullptr,
       1759591799'000, "2025-10-05T01:59:59+10:30"},
      {"Lord Howe: half an hour forward", "Australia/Lord_Howe", nullptr, 1759591800'000,
       "2025-10-05T02:30:00+11:00"},
      {"Chatham: the last second of daylight time", "Pacific/Chatham", nullptr, 1743861599'000,
       "2025-04-06T03:44:59+13:45"},
      {"Chatham: an hour back", "Pacific/Chatham", nullptr, 1743861600'000,
       "2025-04-06T02:45:00+12:45"},
      {"Chatham: the last second of standard time", "Pacific/Chatham", nullptr, 1758981599'000,
       "2025-09-28T02:44:59+12:45"},
      {"Chatham: an hour forward", "Pacific/Chatham", nullptr, 1758981600'000,
       "2025-09-28T03:45:00+13:45"},
      {"Chatham: the offset reaches a leap day", "Pacific/Chatham", nullptr, 1709115300'000,
       "2024-02-29T00:00:00+13:45"},
  };
  for (const Rfc3339Case& c : cases) expect_rfc3339(c, c.zone);
  testing_support::use_time_zone("UTC");
}

}  // namespace
}  // namespace tarlix::report
