#include "report/grading.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace tarlix::report {
namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

Duration millis(std::uint64_t ms, std::uint32_t extra_nanos = 0) {
  return Duration{ms / 1000, static_cast<std::uint32_t>(ms % 1000) * 1'000'000u + extra_nanos};
}

struct SpeedCase {
  std::uint64_t content_size;
  Duration total_time;
  double expected;
};

TEST(DownloadSpeed, IsKilobytesPerSecondOverTheTotalTime) {
  const SpeedCase cases[] = {
      {0, Duration{0, 0}, 0.0},
      {4096, Duration{0, 0}, 0.0},  // zero time gives zero, not infinity
      {0, Duration{3, 0}, 0.0},
      {1'048'576, Duration{2, 0}, 512.0},
      {1536, Duration{1, 0}, 1.5},
      {1024, Duration{0, 500'000'000}, 2.0},  // nanoseconds count as a fraction of a second
      {2048, Duration{1, 1}, 1.999999998},    // 2 KB over 1.000000001 s
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.content_size << " bytes in " << c.total_time.secs << "s + "
                                    << c.total_time.nanos << "ns");
    EXPECT_DOUBLE_EQ(compute_download_speed(c.content_size, c.total_time), c.expected);
  }
}

struct GradeCase {
  const char* what;
  Duration total_time;
  PerformanceLevel expected;
};

TEST(PerformanceGrade, FollowsTheInclusiveMillisecondBounds) {
  const GradeCase cases[] = {
      {"zero", Duration{0, 0}, PerformanceLevel::Excellent},
      {"500 ms + 999 999 ns counts as 500 ms", millis(500, 999'999), PerformanceLevel::Excellent},
      {"501 ms", millis(501), PerformanceLevel::Normal},
      {"1000 ms", millis(1000), PerformanceLevel::Normal},
      {"1000.9 ms", millis(1000, 900'000), PerformanceLevel::Normal},
      {"1000 ms + 999 999 ns", millis(1000, 999'999), PerformanceLevel::Normal},
      {"1001 ms", millis(1001), PerformanceLevel::Slow},
      {"3 s exactly", Duration{3, 0}, PerformanceLevel::Slow},
      {"3000.999 ms", millis(3000, 999'000), PerformanceLevel::Slow},
      {"3001 ms", millis(3001), PerformanceLevel::Abnormal},
      {"one hour", Duration{3600, 0}, PerformanceLevel::Abnormal},
  };
  for (const GradeCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(grade_performance(c.total_time), c.expected);
  }
}

TEST(PerformanceGrade, DurationsBeyondSixtyFourBitMillisecondsAreAbnormal) {
  // Wrapping arithmetic would turn each of these into a few hundred
  // milliseconds and grade it Excellent.
  const std::uint64_t last_fitting = kMaxU64 / 1000;
  const Duration cases[] = {
      {last_fitting, 0},            // fits: 18446744073709551000 ms
      {last_fitting, 999'999'999},  // seconds fit, adding 999 ms does not
      {last_fitting + 1, 0},        // the seconds alone do not fit
      {kMaxU64, 999'999'999},
  };
  for (const Duration& d : cases) {
    SCOPED_TRACE(testing::Message() << d.secs << "s + " << d.nanos << "ns");
    EXPECT_EQ(grade_performance(d), PerformanceLevel::Abnormal);
  }
}

struct VerdictCase {
  const char* what;
  bool status_ok;
  bool utf8_ok;
  PerformanceLevel level;
  std::size_t address_count;
  bool positive;
};

TEST(FinalVerdict, IsPositiveOnlyWhenAllFourConditionsHold) {
  const VerdictCase cases[] = {
      {"all pass, Slow still passes", true, true, PerformanceLevel::Slow, 1, true},
      {"all pass, Excellent", true, true, PerformanceLevel::Excellent, 3, true},
      {"all pass, Normal", true, true, PerformanceLevel::Normal, 1, true},
      {"Abnormal grade", true, true, PerformanceLevel::Abnormal, 1, false},
      {"non-compliant status", false, true, PerformanceLevel::Slow, 1, false},
      {"non-compliant UTF-8", true, false, PerformanceLevel::Slow, 1, false},
      {"no resolved address", true, true, PerformanceLevel::Slow, 0, false},
      {"everything fails", false, false, PerformanceLevel::Abnormal, 0, false},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(final_verdict(c.status_ok, c.utf8_ok, c.level, c.address_count),
              c.positive ? Verdict::Positive : Verdict::Negative);
  }
}

}  // namespace
}  // namespace tarlix::report
