/*
 * Derives the numeric judgements of an evaluation: a download speed from size and time, a grade
 * found by checking whole milliseconds against an ascending table of inclusive bounds, and a
 * verdict that every check, the grade and the DNS result must all pass.
 */
#include "report/grading.hpp"

#include <array>
#include <limits>

namespace tarlix::report {

namespace {

struct GradeBound {
  std::uint64_t max_millis;  // inclusive
  PerformanceLevel level;
};

// Ordered by rising bound, so the loop returns the first, tightest grade that fits; a time past
// the last bound falls through to Abnormal.
constexpr std::array<GradeBound, 3> kGradeBounds = {{
    {500, PerformanceLevel::Excellent},
    {1000, PerformanceLevel::Normal},
    {3000, PerformanceLevel::Slow},
}};

constexpr double kBytesToKilobytes = 1.0 / 1024.0;

}  // namespace

double compute_download_speed(std::uint64_t content_size, Duration total_time) {
  double seconds = static_cast<double>(total_time.secs) +
                   static_cast<double>(total_time.nanos) / 1'000'000'000.0;
  // A zero total time would divide by zero, so the speed is reported as 0.0 instead.
  if (seconds == 0.0) return 0.0;
  return static_cast<double>(content_size) * kBytesToKilobytes / seconds;
}

PerformanceLevel grade_performance(Duration total_time) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t sub_millis = total_time.nanos / 1'000'000u;
  // secs * 1000 + sub_millis must fit in 64 bits; a longer time is Abnormal.
  if (total_time.secs > (kMax - sub_millis) / 1000u) return PerformanceLevel::Abnormal;
  // For example 2 s and 750,400,000 ns give 2750 ms, which passes neither 500 nor 1000 and stops
  // at Slow.
  std::uint64_t millis = total_time.secs * 1000u + sub_millis;
  for (const GradeBound& bound : kGradeBounds) {
    if (millis <= bound.max_millis) return bound.level;
  }
  return PerformanceLevel::Abnormal;
}

Verdict final_verdict(bool status_ok, bool utf8_ok, PerformanceLevel level,
                      std::size_t address_count) {
  bool passes = status_ok && utf8_ok && level != PerformanceLevel::Abnormal && address_count > 0;
  return passes ? Verdict::Positive : Verdict::Negative;
}

}  // namespace tarlix::report
