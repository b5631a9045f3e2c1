// Cost of the security-header assessment, and of the whole report stage, for
// a plain response head beside 300 KiB heads that a hostile server may send:
// three fields of about 100 KiB each (the most a libcurl header line holds),
// together near the 300 KiB that libcurl accepts for a whole head.
//
//   csp_unique_directives  three Content-Security-Policy fields, each a
//                          policy of distinct directive names
//   xfo_distinct_values    three X-Frame-Options fields of distinct values
//   hsts_long_value        three Strict-Transport-Security fields that a
//                          quoted string joins into one 300 KiB value of
//                          distinct directive names
//
// Run by hand for the figures (the bench preset's CTest entry makes one
// short pass): build/bench/report/security_headers_bench. Each hostile head
// should cost at most a few milliseconds more than the plain one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/evaluation.hpp"
#include "report/json_report.hpp"
#include "report/report_printer.hpp"
#include "report/security_headers.hpp"

namespace {

// A field value a little under 100 KiB, so that "Name: value\r\n" fits one
// libcurl header line.
constexpr std::size_t kFieldValueBytes = 100 * 1024 - 64;

// A distinct short name for each number: "a", "b", …, "ba", "bb", …
std::string distinct_name(std::size_t n) {
  std::string name;
  do {
    name.insert(name.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n != 0);
  return name;
}

// Appends `prefix` + a distinct name + `separator` to `value` until it
// holds about `bytes`; `next` numbers the names across calls.
void fill_with_names(std::string& value, std::size_t bytes, std::string_view prefix,
                     std::string_view separator, std::size_t& next) {
  while (value.size() < bytes) {
    value += prefix;
    value += distinct_name(next++);
    value += separator;
  }
}

// The fields of a well-configured site, as most heads carry them.
void add_plain_fields(tarlix::HeaderMap& headers) {
  headers.append("Content-Type", "text/html; charset=utf-8");
  headers.append("Cache-Control", "no-cache");
  headers.append("Server", "bench");
  headers.append("Strict-Transport-Security", "max-age=31536000; includeSubDomains");
  headers.append("Content-Security-Policy",
                 "default-src 'self'; script-src 'self' 'nonce-r4nd0m'; frame-ancestors 'none'");
  headers.append("X-Content-Type-Options", "nosniff");
  headers.append("X-Frame-Options", "DENY");
  headers.append("Referrer-Policy", "strict-origin-when-cross-origin");
  headers.append("Permissions-Policy", "geolocation=(), camera=()");
  headers.append("Cross-Origin-Opener-Policy", "same-origin");
  headers.append("Cross-Origin-Resource-Policy", "same-origin");
  headers.append("Set-Cookie", "sid=1; Secure; HttpOnly; SameSite=Lax");
}

enum class Head : std::uint8_t { Plain, CspUniqueDirectives, XfoDistinctValues, HstsLongValue };

tarlix::HeaderMap make_head(Head kind) {
  tarlix::HeaderMap headers;
  std::size_t next = 0;
  switch (kind) {
    case Head::Plain:
      add_plain_fields(headers);
      break;
    case Head::CspUniqueDirectives:
      // Each field is one policy (HTTP joins the fields with ", ").
      for (int field = 0; field < 3; ++field) {
        std::string value = "script-src 'self'; ";
        fill_with_names(value, kFieldValueBytes, "", ";", next);
        headers.append("Content-Security-Policy", std::move(value));
      }
      break;
    case Head::XfoDistinctValues:
      for (int field = 0; field < 3; ++field) {
        std::string value;
        fill_with_names(value, kFieldValueBytes, "v", ", ", next);
        value += "deny";
        headers.append("X-Frame-Options", std::move(value));
      }
      break;
    case Head::HstsLongValue:
      // Each field but the last ends by opening a quoted string that the
      // next closes, so the ", " between them is quoted and the joined
      // value stays one valid list of directives to its end.
      for (int field = 0; field < 3; ++field) {
        std::string value = field == 0 ? "max-age=31536000" : "\"";
        fill_with_names(value, kFieldValueBytes, "; x", "", next);
        if (field < 2) value += "; q" + distinct_name(next++) + "=\"";
        headers.append("Strict-Transport-Security", std::move(value));
      }
      break;
  }
  return headers;
}

std::size_t head_bytes(const tarlix::HeaderMap& headers) {
  std::size_t bytes = 0;
  for (const auto& [name, value] : headers.fields()) bytes += name.size() + 2 + value.size() + 2;
  return bytes;
}

void assess(benchmark::State& state, Head kind) {
  const tarlix::HeaderMap headers = make_head(kind);
  for (auto _ : state) {
    tarlix::report::SecurityHeaders result = tarlix::report::assess_security_headers(headers, true);
    benchmark::DoNotOptimize(result);
  }
  state.counters["head_bytes"] = static_cast<double>(head_bytes(headers));
}

const tarlix::WallClock kFixedClock = [] { return std::chrono::system_clock::time_point{}; };

// What the run does with a head once the page is in: the evaluation (the
// assessment included), the framed report's rows and the JSON document.
void report_stage(benchmark::State& state, Head kind) {
  const tarlix::url::Url url = tarlix::url::parse("https://example.com/").value();
  tarlix::FetchMetrics metrics;
  metrics.status_code = 200;
  metrics.headers = make_head(kind);
  metrics.encoding = "UTF-8";
  for (auto _ : state) {
    const tarlix::report::WebsiteReport report =
        tarlix::report::generate_report(url, metrics, tarlix::DnsResolution{}, kFixedClock);
    std::size_t bytes = 0;
    tarlix::report::write_report(report, [&bytes](std::string_view row) { bytes += row.size(); });
    std::string document = tarlix::report::json_report(report);
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(document);
  }
  state.counters["head_bytes"] = static_cast<double>(head_bytes(metrics.headers));
}

}  // namespace

BENCHMARK_CAPTURE(assess, plain, Head::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assess, csp_unique_directives, Head::CspUniqueDirectives)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assess, xfo_distinct_values, Head::XfoDistinctValues)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(assess, hsts_long_value, Head::HstsLongValue)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report_stage, plain, Head::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report_stage, csp_unique_directives, Head::CspUniqueDirectives)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report_stage, xfo_distinct_values, Head::XfoDistinctValues)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report_stage, hsts_long_value, Head::HstsLongValue)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
