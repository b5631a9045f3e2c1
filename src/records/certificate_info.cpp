#include "records/certificate_info.hpp"

#include <fmt/format.h>

namespace tarlix {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// The quotient rounded towards minus infinity (C++ division rounds to zero).
constexpr std::int64_t floor_divide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

// Whole seconds throughout: a date in the year 9999 does not fit the system
// clock's nanoseconds. A check time with a fraction of a second lies
// strictly between two whole seconds, which decides the rounding.
std::int64_t days_until(std::chrono::sys_seconds date,
                        std::chrono::system_clock::time_point check_time) {
  const auto check_seconds = std::chrono::floor<std::chrono::seconds>(check_time);
  std::int64_t span = (date - check_seconds).count();
  if (check_time != check_seconds) --span;  // the span is a fraction short of `span`
  return floor_divide(span, kSecondsPerDay);
}

std::optional<std::int64_t> days_remaining(const CertificateInfo& certificate,
                                           std::chrono::system_clock::time_point check_time) {
  if (!certificate.not_after) return std::nullopt;
  return days_until(*certificate.not_after, check_time);
}

std::string utc_rfc3339(std::chrono::sys_seconds when) {
  const auto day = std::chrono::floor<std::chrono::days>(when);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{when - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace tarlix
