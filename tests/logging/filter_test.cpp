#include "logging/filter.hpp"

#include <gtest/gtest.h>

#include "logging/run_filter.hpp"

namespace tarlix::log {
namespace {

// What a run's filter (variable text plus the program's directive) lets
// through for the program's own target and for another component's.
struct FilterCase {
  const char* variable;  // nullptr: unset
  Level program_most_verbose_passing;
  Level other_most_verbose_passing;
};

Level most_verbose_passing(const Filter& filter, std::string_view target) {
  Level most = Level::Off;
  for (Level level : {Level::Error, Level::Warn, Level::Info, Level::Debug, Level::Trace}) {
    if (level_passes(filter, level, target)) most = level;
  }
  return most;
}

class RunFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(RunFilterTest, LetsThroughTheExpectedLevels) {
  const FilterCase& c = GetParam();
  const auto variable =
      c.variable != nullptr ? std::optional<std::string_view>(c.variable) : std::nullopt;
  Filter filter = run_filter(variable).filter;
  EXPECT_EQ(most_verbose_passing(filter, "tarlix"), c.program_most_verbose_passing);
  EXPECT_EQ(most_verbose_passing(filter, "other::component"), c.other_most_verbose_passing);
}

INSTANTIATE_TEST_SUITE_P(Variables, RunFilterTest,
                         testing::Values(
                             // A bare level is replaced by the program's "every target at info".
                             FilterCase{nullptr, Level::Info, Level::Info},
                             FilterCase{"", Level::Info, Level::Info},
                             FilterCase{"debug", Level::Info, Level::Info},
                             FilterCase{"ERROR", Level::Info, Level::Info},
                             FilterCase{"off", Level::Info, Level::Info},
                             // Directives naming a target keep their level.
                             FilterCase{"tarlix=debug", Level::Debug, Level::Info},
                             FilterCase{"tarlix=off", Level::Off, Level::Info},
                             FilterCase{"tarlix=TRACE,other=error", Level::Trace, Level::Error},
                             // A bare target means every level of it.
                             FilterCase{"tarlix", Level::Trace, Level::Info},
                             // Unusable items are skipped, the rest still applies.
                             FilterCase{"tarlix=loud,other=warn", Level::Info, Level::Warn},
                             FilterCase{"=debug, tarlix = debug ,", Level::Debug, Level::Info}));

TEST(FilterTest, LongestMatchingTargetPrefixDecides) {
  Filter filter = parse_filter("tarlix=error,tarlix::http=debug").filter;
  EXPECT_TRUE(level_passes(filter, Level::Debug, "tarlix::http"));
  EXPECT_FALSE(level_passes(filter, Level::Warn, "tarlix"));
  EXPECT_TRUE(level_passes(filter, Level::Error, "tarlix"));
  // No directive qualifies for an unrelated target: dropped.
  EXPECT_FALSE(level_passes(filter, Level::Error, "other"));
}

TEST(FilterTest, PrefixIsPlainTextPrefix) {
  Filter filter = parse_filter("tar=trace").filter;
  EXPECT_TRUE(level_passes(filter, Level::Trace, "tarlix"));
}

TEST(FilterTest, MaxLevelIsTheMostVerboseBound) {
  EXPECT_EQ(max_level(run_filter("tarlix=debug").filter), Level::Debug);
  EXPECT_EQ(max_level(run_filter("tarlix=off").filter), Level::Info);
  EXPECT_EQ(max_level(parse_filter("").filter), Level::Off);
}

TEST(FilterTest, PatternSelectsMessagesAndKeepsDirectives) {
  ParsedFilter parsed = parse_filter("tarlix=debug/DNS.*完成");
  ASSERT_TRUE(parsed.filter.pattern.has_value());
  EXPECT_TRUE(parsed.rejected.empty());
  EXPECT_TRUE(level_passes(parsed.filter, Level::Debug, "tarlix"));
  EXPECT_TRUE(message_passes(parsed.filter, "✅ DNS解析完成 - 耗时: 2ms"));
  EXPECT_FALSE(message_passes(parsed.filter, "🔧 初始化HTTP客户端并建立连接"));
}

TEST(FilterTest, BadPatternAndBadItemsAreReportedNotFatal) {
  ParsedFilter parsed = parse_filter("a=b=c,info/([");
  EXPECT_FALSE(parsed.filter.pattern.has_value());
  EXPECT_EQ(parsed.rejected, (std::vector<std::string>{"/([", "a=b=c"}));
  ASSERT_EQ(parsed.filter.directives.size(), 1u);
  EXPECT_EQ(parsed.filter.directives[0].bound, Level::Info);
}

// The text after the first "/" as a message pattern: what it lets through,
// and which patterns are skipped and named.
struct PatternFilterCase {
  const char* what;
  const char* text;
  std::vector<std::string> rejected;
  std::string message;
  bool passes;
};

void PrintTo(const PatternFilterCase& c, std::ostream* os) { *os << c.what; }

class PatternFilterTest : public testing::TestWithParam<PatternFilterCase> {};

TEST_P(PatternFilterTest, SelectsMessagesOrNamesThePattern) {
  const PatternFilterCase& c = GetParam();
  ParsedFilter parsed = parse_filter(c.text);
  EXPECT_EQ(parsed.rejected, c.rejected);
  EXPECT_EQ(parsed.filter.pattern.has_value(), c.rejected.empty());
  EXPECT_EQ(message_passes(parsed.filter, c.message), c.passes);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternFilterTest,
    testing::Values(
        PatternFilterCase{"a loop with a match", "tarlix=debug/(a|b)*c", {}, "xxabc", true},
        PatternFilterCase{"a loop without one", "tarlix=debug/(a|b)*c", {}, "xxab", false},
        PatternFilterCase{
            "a slash after the first belongs to the pattern", "/a/b", {}, "GET /a/b", true},
        PatternFilterCase{"the same, not in the message", "/a/b", {}, "GET /a", false},
        PatternFilterCase{
            "an empty pattern lets everything through", "info/", {}, "anything", true},
        PatternFilterCase{
            "dot star over a 120 kB message", "/.*", {}, std::string(120 * 1024, 'a'), true},
        PatternFilterCase{"look-ahead is skipped", "info/(?=x)x", {"/(?=x)x"}, "y", true},
        PatternFilterCase{"a back-reference is skipped", "info/(a)\\1", {"/(a)\\1"}, "y", true},
        PatternFilterCase{"an absurd count is skipped", "info/a{2000}", {"/a{2000}"}, "y", true},
        PatternFilterCase{"ill-formed UTF-8 is skipped", "info/\xFF", {"/\xFF"}, "y", true}));

TEST(FilterTest, OffLetsNothingThrough) {
  Filter filter = parse_filter("off").filter;
  EXPECT_FALSE(level_passes(filter, Level::Error, "tarlix"));
}

}  // namespace
}  // namespace tarlix::log
