// The document of a run that reached its report, from a record built here;
// and the failure document's certificate: with a password that occurs in its
// dates, serial and fingerprint, the values the run wrote stay as they are
// (and within the schema's patterns), while the texts from outside, the
// subject and the causes, have it masked.
#include "report/json_report.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "logging/secrets.hpp"
#include "records/certificate_info.hpp"

namespace tarlix::report {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

TEST(JsonFailure, APasswordInTheCertificatesOwnValuesLeavesThemAsTheyAre) {
  log::add_secrets({"2026", "0A1B"});
  CertificateInfo certificate;
  certificate.subject = "CN=2026.0a1b.test";
  certificate.issuer = "CN=Example CA 2026";
  certificate.not_before = sys_days{2026y / 1 / 1};
  certificate.not_after = sys_days{2026y / 12 / 1};
  certificate.serial = "0A1B2026";
  certificate.sha256_fingerprint =
      "0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26:0A:1B:20:26";
  const Error error =
      Error("连接建立失败", Error("certificate expired on 2026-12-01T00:00:00Z (13 days ago)"))
          .with_detail(std::make_shared<RejectedCertificate>(certificate));
  const WallClock clock = [] { return system_clock::time_point{sys_days{2026y / 12 / 13} + 10h}; };

  const auto document =
      nlohmann::json::parse(json_failure("https://u:2026@h.test/", "connect", error, clock));
  const auto& shown = document["error"]["certificate"];
  EXPECT_EQ(shown["not_before"], "2026-01-01T00:00:00Z");
  EXPECT_EQ(shown["not_after"], "2026-12-01T00:00:00Z");
  EXPECT_EQ(shown["days_remaining"], -13);
  EXPECT_EQ(shown["serial"], "0A1B2026");
  EXPECT_EQ(shown["sha256_fingerprint"], *certificate.sha256_fingerprint);
  EXPECT_EQ(document["error"]["stage"], "connect");
  // From outside: the names, the causes and the URL.
  EXPECT_EQ(shown["subject"], "CN=***.0a1b.test");
  EXPECT_EQ(shown["issuer"], "CN=Example CA ***");
  EXPECT_EQ(document["error"]["causes"][0],
            "certificate expired on ***-12-01T00:00:00Z (13 days ago)");
  EXPECT_EQ(document["url"], "https://u:***@h.test/");
}

DnsServerInfo server(std::array<std::uint8_t, 4> address, const char* name, DnsServerType type) {
  return DnsServerInfo{name, IpAddress::v4(address), 53, type};
}

// A record as the evaluation leaves it: the document shows its servers with
// their names and roles, its measurements in milliseconds and KB/s, and its
// URL as the record holds it.
TEST(JsonReport, ShowsTheRecordsServersAndMeasurements) {
  WebsiteReport report;
  report.url = "https://user:***@example.com/b";
  report.checked_at = "2025-03-07T09:05:01+00:00";
  report.content_size = 1'048'576;
  report.dns.domain = "www.example.com";
  report.dns.local_servers = {
      server({192, 168, 1, 1}, "默认网关DNS", DnsServerType::LocalResolver),
      server({192, 168, 0, 1}, "备选网关DNS", DnsServerType::LocalResolver)};
  report.dns.recursive_servers = {
      server({8, 8, 8, 8}, "Google Public DNS", DnsServerType::Recursive),
      server({1, 1, 1, 1}, "Cloudflare DNS", DnsServerType::Recursive)};
  report.dns.query_path = {
      server({192, 168, 1, 1}, "默认网关DNS", DnsServerType::LocalResolver),
      server({208, 67, 222, 222}, "OpenDNS Recursive", DnsServerType::Recursive)};
  report.connect_time = Duration{0, 123'456'789};
  report.total_time = Duration{2, 0};
  report.download_speed = 512.0;
  report.performance_level = PerformanceLevel::Slow;
  report.details.status_code = 200;
  report.details.missing_security_headers = {"X-Content-Type-Options"};

  const nlohmann::json document = nlohmann::json::parse(json_report(report));
  EXPECT_EQ(document["url"], "https://user:***@example.com/b");
  EXPECT_EQ(document["checked_at"], "2025-03-07T09:05:01+00:00");
  EXPECT_EQ(document["dns"]["local_servers"], nlohmann::json::parse(R"([
      {"address": "192.168.1.1", "port": 53, "name": "默认网关DNS", "role": "本地DNS解析器"},
      {"address": "192.168.0.1", "port": 53, "name": "备选网关DNS", "role": "本地DNS解析器"}])"));
  EXPECT_EQ(document["dns"]["recursive_servers"], nlohmann::json::parse(R"([
      {"address": "8.8.8.8", "port": 53, "name": "Google Public DNS", "role": "递归DNS服务器"},
      {"address": "1.1.1.1", "port": 53, "name": "Cloudflare DNS", "role": "递归DNS服务器"}])"));
  EXPECT_EQ(document["dns"]["query_path"][1], nlohmann::json::parse(R"(
      {"address": "208.67.222.222", "port": 53, "name": "OpenDNS Recursive", "role": "递归DNS服务器"})"));
  EXPECT_EQ(document["page"]["content_size"], 1'048'576);
  EXPECT_EQ(document["http"]["connect_time_ms"], 123.456789);
  EXPECT_EQ(document["performance"], nlohmann::json::parse(R"(
      {"total_time_ms": 2000, "download_speed_kbps": 512, "grade": "Slow"})"));
  EXPECT_EQ(document["compliance"]["missing_security_headers"],
            nlohmann::json::array({"X-Content-Type-Options"}));
}

TEST(JsonReport, GivesTheReasonPhraseOfAStatusOrNull) {
  struct Case {
    std::uint16_t status;
    nlohmann::json reason;
  };
  const Case cases[] = {
      {200, "OK"},    {404, "Not Found"}, {503, "Service Unavailable"},
      {299, nullptr},  // no phrase between the known codes
      {509, nullptr}, {599, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    WebsiteReport report;
    report.details.status_code = c.status;
    const nlohmann::json document = nlohmann::json::parse(json_report(report));
    EXPECT_EQ(document["http"]["status"], c.status);
    EXPECT_EQ(document["http"]["reason"], c.reason);
  }
}

}  // namespace
}  // namespace tarlix::report
