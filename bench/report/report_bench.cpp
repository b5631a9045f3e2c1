// Cost of the report stage once the page is fetched: the evaluation of the
// gathered facts, the framed report's rows and the JSON document. The page
// itself is never scanned here: its facts were gathered while it streamed
// (the UTF-8 check has its own benchmark in bench/encoding).
#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>

#include "report/evaluation.hpp"
#include "report/json_report.hpp"
#include "report/report_printer.hpp"

namespace {

tarlix::DnsResolution sample_dns() {
  tarlix::DnsResolution dns;
  dns.domain = "example.com";
  for (std::uint8_t i = 1; i <= 4; ++i) {
    dns.ip_addresses.push_back(tarlix::IpAddress::v4({127, 0, 0, i}));
  }
  dns.ipv4_count = 4;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    dns.authoritative_servers.push_back(
        {"a.example.net", tarlix::IpAddress::v4({127, 1, 0, i}), 53, tarlix::DnsServerType::Tld});
  }
  dns.local_servers = dns.authoritative_servers;
  dns.recursive_servers = dns.authoritative_servers;
  dns.query_path = dns.authoritative_servers;
  return dns;
}

// What the page stage hands over for a 1 MB page with a few header fields.
tarlix::FetchMetrics sample_metrics() {
  tarlix::FetchMetrics metrics;
  metrics.status_code = 200;
  metrics.headers.append("Content-Type", "text/html; charset=utf-8");
  metrics.headers.append("X-Frame-Options", "DENY");
  metrics.content_size = 1 << 20;
  metrics.utf8_compliant = true;
  metrics.core_tags_present = true;
  metrics.encoding = "UTF-8";
  metrics.total_time = tarlix::Duration{0, 400'000'000};
  metrics.connect_time = tarlix::Duration{0, 12'000'000};
  metrics.snapshot_path = "webpage_20261213_143853.html";
  return metrics;
}

const tarlix::WallClock kFixedClock = [] { return std::chrono::system_clock::time_point{}; };

void BM_GenerateReport(benchmark::State& state) {
  const tarlix::url::Url url = tarlix::url::parse("https://example.com/").value();
  const tarlix::FetchMetrics metrics = sample_metrics();
  const tarlix::DnsResolution dns = sample_dns();
  for (auto _ : state) {
    tarlix::report::WebsiteReport report =
        tarlix::report::generate_report(url, metrics, dns, kFixedClock);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_GenerateReport);

tarlix::report::WebsiteReport sample_report() {
  const tarlix::url::Url url = tarlix::url::parse("https://example.com/").value();
  return tarlix::report::generate_report(url, sample_metrics(), sample_dns(), kFixedClock);
}

void BM_WriteReportRows(benchmark::State& state) {
  const tarlix::report::WebsiteReport report = sample_report();
  std::size_t bytes = 0;
  for (auto _ : state) {
    tarlix::report::write_report(report, [&bytes](std::string_view row) { bytes += row.size(); });
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_WriteReportRows);

void BM_JsonDocument(benchmark::State& state) {
  const tarlix::report::WebsiteReport report = sample_report();
  for (auto _ : state) {
    std::string document = tarlix::report::json_report(report);
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_JsonDocument);

}  // namespace

BENCHMARK_MAIN();
