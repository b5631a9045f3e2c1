// The evaluation record of one checked website and its performance grade.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/duration.hpp"
#include "records/dns_records.hpp"
#include "records/exchange.hpp"
#include "report/security_headers.hpp"

namespace tarlix::report {

/// The performance grade, decided by the total time of the check alone.
enum class PerformanceLevel : std::uint8_t {
  Excellent = 0,  ///< at most 500 ms
  Normal = 1,     ///< more than 500 ms, at most 1000 ms
  Slow = 2,       ///< more than 1000 ms, at most 3000 ms
  Abnormal = 3,   ///< more than 3000 ms
};

/// The grade's name as shown to the user: "Excellent", "Normal", "Slow" or
/// "Abnormal" (never translated).
std::string_view name_text(PerformanceLevel level);

/// The final verdict on a site (grading.hpp's final_verdict decides it).
enum class Verdict : std::uint8_t {
  Positive = 0,  ///< compliant and performing normally
  Negative = 1,  ///< a compliance, performance or DNS problem
};

/// The verdict as the report shows it: "✅ 网站合规且性能正常，可正常访问" for
/// Positive, "❌ 网站存在合规性/性能/DNS问题，访问体验不佳" for Negative.
std::string_view verdict_text(Verdict verdict);

/// What the JSON document shows beyond the printed report: the details of
/// the HTTP exchanges and of the page.
struct ExchangeDetails {
  std::uint16_t status_code = 0;                      ///< the GET's final status
  std::vector<RedirectHop> redirects;                 ///< the GET's redirects
  ExchangeInfo head;                                  ///< the HEAD's final exchange
  ExchangeInfo get;                                   ///< the GET's final exchange
  std::vector<std::string> missing_security_headers;  ///< in the order of the warnings
  /// Every security header and cookie of the final response, assessed.
  SecurityHeaders security_headers;
  /// Whole days from the check time until the GET's certificate expires
  /// (days_remaining); absent without a certificate or its end date.
  std::optional<std::int64_t> certificate_days_remaining;
  std::string encoding;       ///< the encoding the page was decoded in
  std::string snapshot_path;  ///< where the page was saved
};

/// Everything the printed report shows about one website. Built once by
/// `generate_report`, then only read.
struct WebsiteReport {
  std::string url;                   ///< the checked URL, any password shown as ***
  std::string check_time;            ///< local time of the evaluation, "%Y-%m-%d %H:%M:%S"
  std::uint64_t content_size = 0;    ///< bytes of the page text
  DnsResolution dns;                 ///< the DNS stage's result, unchanged
  bool status_ok = false;            ///< status code in 200..299
  bool security_headers_ok = false;  ///< X-Content-Type-Options and X-Frame-Options present
  bool utf8_ok = false;              ///< well-formed UTF-8 without a leading byte-order mark
  bool html_tags_ok = false;         ///< "<html", "<head" and "<body" all occur
  Duration connect_time;             ///< the connection set-up time
  Duration total_time;               ///< the run timer's reading after the snapshot
  double download_speed = 0.0;       ///< KB/s, 1 KB = 1024 bytes
  PerformanceLevel performance_level = PerformanceLevel::Excellent;
  Verdict verdict = Verdict::Negative;  ///< shown as verdict_text
  std::string checked_at;               ///< the check time in RFC 3339, with the local offset
  ExchangeDetails details;              ///< for the JSON document only
};

}  // namespace tarlix::report
