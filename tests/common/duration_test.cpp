#include "common/duration.hpp"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace tarlix {
namespace {

struct DurationCase {
  Duration duration;
  const char* text;
};

class DurationTextTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, PicksTheUnitByMagnitudeAndTrimsTrailingZeros) {
  EXPECT_EQ(format_duration(GetParam().duration), GetParam().text);
}

constexpr std::uint64_t kMaxSecs = std::numeric_limits<std::uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(Boundaries, DurationTextTest,
                         testing::Values(DurationCase{{0, 0}, "0ns"},                     //
                                         DurationCase{{0, 1}, "1ns"},                     //
                                         DurationCase{{0, 999}, "999ns"},                 //
                                         DurationCase{{0, 1'000}, "1\u00b5s"},            //
                                         DurationCase{{0, 250'000}, "250\u00b5s"},        //
                                         DurationCase{{0, 1'001}, "1.001\u00b5s"},        //
                                         DurationCase{{0, 1'010}, "1.01\u00b5s"},         //
                                         DurationCase{{0, 999'999}, "999.999\u00b5s"},    //
                                         DurationCase{{0, 1'000'000}, "1ms"},             //
                                         DurationCase{{0, 12'345'678}, "12.345678ms"},    //
                                         DurationCase{{0, 35'210'400}, "35.2104ms"},      //
                                         DurationCase{{0, 150'230'000}, "150.23ms"},      //
                                         DurationCase{{0, 100'000'001}, "100.000001ms"},  //
                                         DurationCase{{0, 999'999'999}, "999.999999ms"},  //
                                         DurationCase{{1, 0}, "1s"},                      //
                                         DurationCase{{1, 500'000'000}, "1.5s"},          //
                                         DurationCase{{2, 0}, "2s"},                      //
                                         DurationCase{{61, 0}, "61s"},                    //
                                         DurationCase{{1, 1}, "1.000000001s"},            //
                                         DurationCase{{1, 4'200'000}, "1.0042s"},         //
                                         DurationCase{{kMaxSecs, 999'999'999},
                                                      "18446744073709551615.999999999s"}));

TEST(DurationTest, FromNanosSplitsAtTheSecond) {
  EXPECT_EQ(Duration::from_nanos(1'500'000'000), (Duration{1, 500'000'000}));
  EXPECT_EQ(Duration::from_nanos(999'999'999), (Duration{0, 999'999'999}));
}

TEST(StopwatchTest, ElapsedNeverGoesBackwards) {
  Stopwatch watch;
  Duration first = watch.elapsed();
  Duration second = watch.elapsed();
  EXPECT_LT(first.nanos, 1'000'000'000u);
  EXPECT_TRUE(second.secs > first.secs ||
              (second.secs == first.secs && second.nanos >= first.nanos));
}

}  // namespace
}  // namespace tarlix
