// The evaluation of one checked website: compliance checks, performance and
// verdict, assembled into the WebsiteReport that the report printer shows.
#pragma once

#include <chrono>
#include <string>

#include "common/clock.hpp"
#include "records/dns_records.hpp"
#include "records/fetch_metrics.hpp"
#include "report/website_report.hpp"
#include "url/url.hpp"

namespace tarlix::report {

/// Evaluates the fetched page and takes over the DNS result. Logs the start
/// line at info level, then a warning for each missing security header
/// (X-Content-Type-Options first), then at debug level one line per
/// security header and per cookie of the final response with its
/// assessment (security_headers.hpp; the response counts as received over
/// https when the final URL, after redirects, is an https URL):
/// "security header X-Frame-Options: missing (not sent, …)", "cookie sid:
/// good", control characters escaped. The check time is read from the
/// system clock when the record is assembled; the GET's certificate's
/// remaining days count from it. Cannot fail.
WebsiteReport generate_report(const url::Url& url, const FetchMetrics& metrics, DnsResolution dns);

/// As above, with the check time read from `clock`.
WebsiteReport generate_report(const url::Url& url, const FetchMetrics& metrics, DnsResolution dns,
                              const WallClock& clock);

/// `when` in the local time zone as "%Y-%m-%d %H:%M:%S".
std::string format_check_time(std::chrono::system_clock::time_point when);

/// `when` in the local time zone in RFC 3339, with the zone's offset from
/// UTC at that instant: "2025-03-07T17:05:01+08:00".
std::string format_rfc3339(std::chrono::system_clock::time_point when);

}  // namespace tarlix::report
