// The numeric judgements of an evaluation: download speed, performance grade
// and the final verdict. Pure functions without side effects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/duration.hpp"
#include "report/website_report.hpp"

namespace tarlix::report {

/// The content download speed in KB/s (1 KB = 1024 bytes): `content_size`
/// over `total_time` in seconds; 0.0 when the total time is zero.
double compute_download_speed(std::uint64_t content_size, Duration total_time);

/// The grade of a total time by its whole milliseconds (the part below one
/// millisecond is dropped): <= 500 Excellent, <= 1000 Normal, <= 3000 Slow,
/// else Abnormal. A time too long to count in 64-bit milliseconds is Abnormal.
PerformanceLevel grade_performance(Duration total_time);

/// Verdict::Positive when the status is compliant, the page is UTF-8
/// compliant, the grade is not Abnormal and at least one address resolved;
/// Verdict::Negative otherwise.
Verdict final_verdict(bool status_ok, bool utf8_ok, PerformanceLevel level,
                      std::size_t address_count);

}  // namespace tarlix::report
