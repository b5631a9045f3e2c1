#include "logging/line_format.hpp"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "support/system.hpp"

namespace tarlix::log {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

// Formats in a fixed time zone so that the expected texts are known.
class LineFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    testing_support::use_time_zone("UTC");
  }
  void TearDown() override { testing_support::use_time_zone(saved_tz_); }

  // 2024-03-05 07:08:00 UTC plus `offset`.
  static system_clock::time_point at(nanoseconds offset) {
    return system_clock::time_point(seconds(1709622480)) +
           std::chrono::duration_cast<system_clock::duration>(offset);
  }

 private:
  std::optional<std::string> saved_tz_;
};

TEST_F(LineFormatTest, MillisecondsAreTruncated) {
  EXPECT_EQ(format_timestamp(at(nanoseconds(9'045'900'000))), "2024-03-05 07:08:09.045");
  EXPECT_EQ(format_timestamp(at(nanoseconds(9'999'999'999))), "2024-03-05 07:08:09.999");
}

TEST_F(LineFormatTest, ExactlyOnTheMinuteShowsZeros) {
  EXPECT_EQ(format_timestamp(at(seconds(0))), "2024-03-05 07:08:00.000");
}

TEST_F(LineFormatTest, LocalTimeZoneIsUsed) {
  testing_support::use_time_zone("CST-8");
  EXPECT_EQ(format_timestamp(at(seconds(0))), "2024-03-05 15:08:00.000");
}

TEST_F(LineFormatTest, LineHasTheFixedLayout) {
  EXPECT_EQ(format_line(at(milliseconds(9045)), Level::Info, "tarlix", "✅ 日志系统初始化完成"),
            "[2024-03-05 07:08:09.045] [INFO] [tarlix] - ✅ 日志系统初始化完成\n");
  EXPECT_EQ(format_line(at(seconds(0)), Level::Warn, "", "x"),
            "[2024-03-05 07:08:00.000] [WARN] [unknown] - x\n");
  EXPECT_EQ(format_line(at(seconds(0)), Level::Error, "tarlix::http", ""),
            "[2024-03-05 07:08:00.000] [ERROR] [tarlix::http] - \n");
}

TEST(LevelTest, NamesAreUpperCase) {
  EXPECT_EQ(level_name(Level::Error), "ERROR");
  EXPECT_EQ(level_name(Level::Warn), "WARN");
  EXPECT_EQ(level_name(Level::Info), "INFO");
  EXPECT_EQ(level_name(Level::Debug), "DEBUG");
  EXPECT_EQ(level_name(Level::Trace), "TRACE");
}

TEST(LevelTest, WordsParseCaseInsensitively) {
  EXPECT_EQ(parse_level("Debug"), Level::Debug);
  EXPECT_EQ(parse_level("OFF"), Level::Off);
  EXPECT_EQ(parse_level("warning"), std::nullopt);
  EXPECT_EQ(parse_level(""), std::nullopt);
}

}  // namespace
}  // namespace tarlix::log
