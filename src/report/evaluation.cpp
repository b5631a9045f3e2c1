#include "report/evaluation.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "logging/log.hpp"
#include "platform/clock.hpp"
#include "report/grading.hpp"
#include "text/escape.hpp"
#include "url/redact.hpp"

namespace tarlix::report {

namespace {

// The two response headers whose presence the compliance row "安全响应头合规"
// requires, in the order in which they are looked up and reported missing.
// (assess_security_headers grades all eight, for the security section.)
constexpr std::array<std::string_view, 2> kComplianceHeaders = {"X-Content-Type-Options",
                                                                "X-Frame-Options"};

// Looks up both compliance headers first, then warns about each missing one.
// Returns the missing ones, in that order.
std::vector<std::string> missing_compliance_headers(const HeaderMap& headers) {
  std::vector<std::string> missing;
  for (std::string_view name : kComplianceHeaders) {
    if (!headers.contains(name)) missing.emplace_back(name);
  }
  for (const std::string& name : missing)
    log::warn("⚠️  缺少安全响应头：{}", log::made(name));
  return missing;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

bool is_status_ok(std::uint16_t status_code) { return status_code >= 200 && status_code <= 299; }

// The final response came over https: the last redirect's target, or else
// the URL itself, is an https URL.
bool final_url_is_https(const url::Url& url, const std::vector<RedirectHop>& redirects) {
  if (redirects.empty()) return url.scheme() == "https";
  return redirects.back().location.starts_with("https:");
}

// One debug line per header and per cookie: its assessment, and why where
// it is not good. The reasons may quote what the server sent.
void log_security_headers(const SecurityHeaders& assessed) {
  if (!log::level_enabled(log::Level::Debug)) return;
  // The header's name and its assessment are the program's own; the
  // cookie's name and the reasons come from the server.
  const auto because = [](const std::string& reason) {
    return reason.empty() ? std::string() : " (" + reason + ")";
  };
  for (const HeaderAssessment& header : assessed.headers) {
    log::debug("security header {}: {}{}", log::made(header.name),
               log::made(assessment_name(header.assessment)), because(header.reason));
  }
  for (const CookieAssessment& cookie : assessed.cookies) {
    log::debug("cookie {}: {}{}", cookie.name, log::made(assessment_name(cookie.assessment)),
               because(cookie.reason));
  }
}

}  // namespace

std::string format_check_time(std::chrono::system_clock::time_point when) {
  return fmt::format("{:%Y-%m-%d %H:%M:%S}", platform::local_time(when));
}

std::string format_rfc3339(std::chrono::system_clock::time_point when) {
  const std::tm local = platform::local_time(when);
  // The local offset is the local clock's reading, taken as if it were UTC,
  // minus the instant itself.
  const std::int64_t local_seconds =
      days_from_civil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) *
          86400 +
      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const std::int64_t utc_seconds =
      std::chrono::floor<std::chrono::seconds>(when).time_since_epoch().count();
  const std::int64_t offset_minutes = (local_seconds - utc_seconds) / 60;
  const std::int64_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}{}{:02}:{:02}", local, offset_minutes < 0 ? '-' : '+',
                     magnitude / 60, magnitude % 60);
}

WebsiteReport generate_report(const url::Url& url, const FetchMetrics& metrics, DnsResolution dns) {
  return generate_report(url, metrics, std::move(dns), platform::wall_clock_now);
}

WebsiteReport generate_report(const url::Url& url, const FetchMetrics& metrics, DnsResolution dns,
                              const WallClock& clock) {
  log::info("📊 开始生成网站评价报告");

  WebsiteReport report;
  report.details.missing_security_headers = missing_compliance_headers(metrics.headers);
  report.security_headers_ok = report.details.missing_security_headers.empty();
  report.utf8_ok = metrics.utf8_compliant;
  report.html_tags_ok = metrics.core_tags_present;
  report.status_ok = is_status_ok(metrics.status_code);
  report.download_speed = compute_download_speed(metrics.content_size, metrics.total_time);
  report.performance_level = grade_performance(metrics.total_time);
  report.verdict = final_verdict(report.status_ok, report.utf8_ok, report.performance_level,
                                 dns.ip_addresses.size());

  report.url = url::masked_href(url);
  const auto now = clock();
  report.check_time = format_check_time(now);
  report.checked_at = format_rfc3339(now);
  report.content_size = metrics.content_size;
  report.dns = std::move(dns);
  report.connect_time = metrics.connect_time;
  report.total_time = metrics.total_time;
  report.details.status_code = metrics.status_code;
  report.details.redirects = metrics.redirects;
  report.details.head = metrics.head_exchange;
  report.details.get = metrics.exchange;
  report.details.encoding = metrics.encoding;
  report.details.snapshot_path = metrics.snapshot_path;
  report.details.security_headers =
      assess_security_headers(metrics.headers, final_url_is_https(url, metrics.redirects));
  log_security_headers(report.details.security_headers);
  if (const auto& tls = metrics.exchange.connection.tls; tls && tls->certificate) {
    report.details.certificate_days_remaining = days_remaining(*tls->certificate, now);
  }
  return report;
}

}  // namespace tarlix::report
