// Cost of the evaluation over pages of growing size (UTF-8 check and tag
// searches dominate), and of formatting the report's rows.
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "report/evaluation.hpp"
#include "report/report_printer.hpp"

namespace {

// A well-formed page of about `size` bytes whose "<body" comes last, so that
// every search runs over the whole text.
std::string page_of_size(std::size_t size) {
  std::string page = "<html><head><title>页面</title></head>";
  const std::string_view filler = "<p>网站综合评价报告 content text 0123456789</p>\n";
  while (page.size() + filler.size() < size) page += filler;
  page += "<body></body></html>";
  return page;
}

tarlix::DnsResolution sample_dns() {
  tarlix::DnsResolution dns;
  dns.domain = "example.com";
  for (std::uint8_t i = 1; i <= 4; ++i) dns.ip_addresses.push_back(tarlix::IpAddress::v4({127, 0, 0, i}));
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

void BM_GenerateReport(benchmark::State& state) {
  const tarlix::url::Url url = tarlix::url::parse("https://example.com/").value();
  tarlix::FetchMetrics metrics;
  metrics.status_code = 200;
  metrics.body = page_of_size(static_cast<std::size_t>(state.range(0)));
  metrics.content_size = metrics.body.size();
  metrics.total_time = tarlix::Duration{0, 400'000'000};
  const tarlix::DnsResolution dns = sample_dns();
  for (auto _ : state) {
    tarlix::WebsiteReport report = tarlix::generate_report(url, metrics, dns);
    benchmark::DoNotOptimize(report);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(metrics.body.size()));
}
BENCHMARK(BM_GenerateReport)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20);

void BM_WriteReportRows(benchmark::State& state) {
  const tarlix::url::Url url = tarlix::url::parse("https://example.com/").value();
  tarlix::FetchMetrics metrics;
  metrics.status_code = 200;
  metrics.body = page_of_size(4096);
  metrics.content_size = metrics.body.size();
  const tarlix::WebsiteReport report = tarlix::generate_report(url, metrics, sample_dns());
  std::size_t bytes = 0;
  for (auto _ : state) {
    tarlix::write_report(report, [&bytes](std::string_view row) { bytes += row.size(); });
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_WriteReportRows);

}  // namespace

BENCHMARK_MAIN();
