#include "logging/pattern.hpp"

#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/utf8_text.hpp"

namespace tarlix::log {
namespace {

using testing_support::utf8;

// Whether `pattern` finds a match in `message`; fails the test when the
// pattern does not compile.
bool found(const std::string& pattern, const std::string& message) {
  Result<Pattern> compiled = compile_pattern(pattern);
  EXPECT_TRUE(compiled.ok()) << pattern << ": " << compiled.error().message();
  return compiled.ok() && compiled.value().contains_match(message);
}

struct MatchCase {
  const char* what;
  std::string pattern;
  std::string message;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  constexpr std::size_t kShown = 60;
  *os << c.what << ": /" << c.pattern << "/ in \"" << c.message.substr(0, kShown) << '"';
  if (c.message.size() > kShown) *os << " (" << c.message.size() << " bytes)";
}

class PatternMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatchTest, FindsAMatchExactlyWhenExpected) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(found(c.pattern, c.message), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Literals, PatternMatchTest,
    testing::Values(MatchCase{"ASCII word inside a message", "DNS", "✅ DNS解析完成", true},
                    MatchCase{"case matters", "DNS", "dns解析", false},
                    MatchCase{"Chinese text", "解析完成", "✅ DNS解析完成 - 耗时: 2ms", true},
                    MatchCase{"Chinese text, one character differs", "解析失败", "✅ DNS解析完成",
                              false},
                    MatchCase{"emoji", "❌", "❌ 执行失败: 连接建立失败", true},
                    MatchCase{"literal at the very end", "ms", "耗时: 2ms", true},
                    MatchCase{"longer than the message", "abc", "ab", false},
                    MatchCase{"empty pattern, empty message", "", "", true},
                    MatchCase{"empty pattern, any message", "", "anything", true},
                    MatchCase{"slash is an ordinary character", "a/b", "GET /a/b", true}));

INSTANTIATE_TEST_SUITE_P(
    Dot, PatternMatchTest,
    testing::Values(MatchCase{"needs one code point", ".", "", false},
                    MatchCase{"a Chinese character is one code point", "^.$", "中", true},
                    MatchCase{"not three", "^...$", "中", false},
                    MatchCase{"tab", "a.c", "a\tc", true},
                    MatchCase{"not a line feed", "a.c", "a\nc", false},
                    MatchCase{"not a carriage return", "a.c", "a\rc", false},
                    MatchCase{"not a line separator", "a.c", "a" + utf8(0x2028) + "c", false},
                    MatchCase{"not a paragraph separator", "a.c", "a" + utf8(0x2029) + "c", false},
                    MatchCase{"a stray byte", "^.$", "\xFF", true},
                    MatchCase{"a truncated sequence is one unit", "^.$", "\xE4\xB8", true},
                    MatchCase{"an overlong form is two units", "^..$", "\xC0\x80", true},
                    MatchCase{"a four-byte code point", "^a.b$", "a" + utf8(0x1F600) + "b", true}));

INSTANTIATE_TEST_SUITE_P(
    Sets, PatternMatchTest,
    testing::Values(MatchCase{"one of", "[abc]", "xxbxx", true},
                    MatchCase{"none of them present", "[abc]", "xyz", false},
                    MatchCase{"range", "^[a-z]+$", "hello", true},
                    MatchCase{"range, upper case outside it", "^[a-z]+$", "Hello", false},
                    MatchCase{"negated range, only digits", "[^0-9]", "123", false},
                    MatchCase{"negated range, a letter", "[^0-9]", "12a", true},
                    MatchCase{"negated, Chinese character", "[^a]", "中", true},
                    MatchCase{"negated, a stray byte", "[^a]", "\xFF", true},
                    MatchCase{"Chinese members", "[中文]", "英文", true},
                    MatchCase{"Chinese members, none present", "[中国]", "英文", false},
                    MatchCase{"CJK range", "[一-龥]", "abc汉def", true},
                    MatchCase{"CJK range, ASCII only", "[一-龥]", "abcdef", false},
                    MatchCase{"dash first is literal", "[-a]", "x-y", true},
                    MatchCase{"dash last is literal", "[a-]", "x-y", true},
                    MatchCase{"dash after a range is literal", "[a-c-e]", "-", true},
                    MatchCase{"dash after a range does not make a second range", "[a-c-e]", "d",
                              false},
                    MatchCase{"empty set matches nothing", "[]", "anything", false},
                    MatchCase{"negated empty set matches a line feed", "[^]", "\n", true},
                    MatchCase{"dot inside is literal", "[.]", "abc", false},
                    MatchCase{"dot inside matches a dot", "[.]", "a.b", true},
                    MatchCase{"escaped bracket", "[\\]]", "a]", true},
                    MatchCase{"bracket and brace inside are literal", "^[[{]+$", "[{[", true},
                    MatchCase{"digit escape inside", "[\\d]", "x5", true},
                    MatchCase{"negated digit escape inside", "[\\D]", "55", false},
                    MatchCase{"word escape and a dash", "[\\w-]", "!-", true},
                    MatchCase{"space escape inside, ideographic space", "[\\s]",
                              "a" + utf8(0x3000) + "b", true},
                    MatchCase{"negated space escape", "[^\\s]", " \t\n", false},
                    MatchCase{"tab escape inside", "[\\t]", "a\tb", true}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, PatternMatchTest,
    testing::Values(MatchCase{"digits before a unit", "\\d+ms", "耗时: 25ms", true},
                    MatchCase{"no digits before the unit", "\\d+ms", "耗时: ms", false},
                    MatchCase{"non-digit among digits", "\\D", "123", false},
                    MatchCase{"word character is ASCII only", "\\w", "中文", false},
                    MatchCase{"non-word character", "\\W", "中", true},
                    MatchCase{"ideographic space is white space", "\\s", "a" + utf8(0x3000) + "b",
                              true},
                    MatchCase{"no-break space is white space", "\\s", "a" + utf8(0xA0) + "b", true},
                    MatchCase{"no white space", "\\s", "ab", false},
                    MatchCase{"only white space", "\\S", " \t\n", false},
                    MatchCase{"a stray byte is a non-digit", "\\D", "\xFF", true},
                    MatchCase{"a stray byte is no digit", "\\d", "\xFF", false},
                    MatchCase{"escaped dot, no dot", "\\.", "abc", false},
                    MatchCase{"escaped dot", "\\.", "a.b", true},
                    MatchCase{"tab", "\\t", "a\tb", true},
                    MatchCase{"line feed", "a\\nb", "a\nb", true},
                    MatchCase{"carriage return", "\\r", "a\nb", false},
                    MatchCase{"parentheses", "\\(\\)", "f()", true},
                    MatchCase{"brackets and braces", "\\[\\{\\}\\]", "x[{}]", true},
                    MatchCase{"quantifier characters", "\\*\\+\\?\\|\\^\\$", "*+?|^$", true},
                    MatchCase{"backslash", "a\\\\b", "a\\b", true},
                    MatchCase{"escaped Chinese character", "\\中", "中", true}));

INSTANTIATE_TEST_SUITE_P(
    Anchors, PatternMatchTest,
    testing::Values(MatchCase{"start", "^DNS", "DNS ok", true},
                    MatchCase{"start, later in the message", "^DNS", "✅ DNS", false},
                    MatchCase{"end", "ms$", "2ms", true},
                    MatchCase{"end is the message's, not a line's", "ms$", "2ms\n", false},
                    MatchCase{"start is the message's, not a line's", "^b", "a\nb", false},
                    MatchCase{"empty message", "^$", "", true},
                    MatchCase{"a line feed is not empty", "^$", "\n", false},
                    MatchCase{"anchors in alternatives, neither holds", "a$|^b", "ab", false},
                    MatchCase{"anchors in alternatives, one holds", "a$|^b", "ba", true},
                    MatchCase{"start inside a group", "(^a|b)c", "xac", false}));

INSTANTIATE_TEST_SUITE_P(
    GroupsAndAlternation, PatternMatchTest,
    testing::Values(MatchCase{"either word", "GET|POST", "method POST", true},
                    MatchCase{"neither word", "GET|POST", "PUT", false},
                    MatchCase{"alternation in a group", "a(b|c)d", "xacdx", true},
                    MatchCase{"one of the group, not both", "a(b|c)d", "abcd", false},
                    MatchCase{"non-capturing group repeated", "(?:ab)+c", "xababc", true},
                    MatchCase{"repetition broken", "(?:ab)+c", "abac", false},
                    MatchCase{"empty alternative", "(a|)b", "b", true},
                    MatchCase{"empty group", "()", "x", true},
                    MatchCase{"nested groups", "((a|b)(c|d))+e", "acbde", true},
                    MatchCase{"many alternatives", "连接|DNS|超时|证书", "证书过期", true},
                    MatchCase{"many alternatives, none", "连接|DNS|超时|证书", "页面下载完成",
                              false}));

INSTANTIATE_TEST_SUITE_P(
    Quantifiers, PatternMatchTest,
    testing::Values(MatchCase{"star, zero times", "ab*c", "ac", true},
                    MatchCase{"plus needs one", "ab+c", "ac", false},
                    MatchCase{"question mark, at most one", "ab?c", "abbc", false},
                    MatchCase{"exactly three", "^a{3}$", "aaa", true},
                    MatchCase{"exactly three, two given", "^a{3}$", "aa", false},
                    MatchCase{"exactly three, four given", "^a{3}$", "aaaa", false},
                    MatchCase{"at least two, one given", "^a{2,}$", "a", false},
                    MatchCase{"at least two, five given", "^a{2,}$", "aaaaa", true},
                    MatchCase{"two to three, four given", "^a{2,3}$", "aaaa", false},
                    MatchCase{"two to three, two given", "^a{2,3}$", "aa", true},
                    MatchCase{"zero times", "^a{0}b$", "b", true},
                    MatchCase{"zero to zero keeps nothing", "^a{0,0}$", "a", false},
                    MatchCase{"a group counted", "^(?:ab){2}$", "abab", true},
                    MatchCase{"a Chinese character counted", "^中{2}$", "中中", true},
                    MatchCase{"lazy plus", "a+?c", "aaac", true},
                    MatchCase{"lazy star, whole message", "^a*?$", "aaa", true},
                    MatchCase{"lazy count", "a{2,3}?b", "xaab", true},
                    MatchCase{"lazy question mark", "^ab??$", "ab", true},
                    MatchCase{"a repeated group that can match nothing", "^(a*)*$", "aaaa", true},
                    MatchCase{"the same, then a missing letter", "^(a*)*b$", "aaaa", false},
                    MatchCase{"alternation repeated, no c", "(a|b)*c", "ababab", false},
                    MatchCase{"alternation repeated, c at the end", "(a|b)*c", "abababc", true},
                    MatchCase{"a date", "^\\d{4}-\\d{2}-\\d{2}$", "2024-01-31", true},
                    MatchCase{"a date, one digit short", "^\\d{4}-\\d{2}-\\d{2}$", "2024-1-31",
                              false}));

INSTANTIATE_TEST_SUITE_P(IllFormedMessages, PatternMatchTest,
                         testing::Values(MatchCase{"a literal after a stray byte", "a",
                                                   "\xFF"
                                                   "a",
                                                   true},
                                         MatchCase{
                                             "a lead byte does not swallow the next character",
                                             "中", "\xE4中", true},
                                         MatchCase{"a literal after a lead byte", "ab",
                                                   "\xE0"
                                                   "ab",
                                                   true},
                                         MatchCase{"a stray byte is no line break", "a.b",
                                                   "a\x80"
                                                   "b",
                                                   true}));

std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

struct RejectedCase {
  std::string pattern;
  const char* error;
};

void PrintTo(const RejectedCase& c, std::ostream* os) { *os << '/' << c.pattern << '/'; }

class RejectedPatternTest : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedPatternTest, FailsWithItsReason) {
  const RejectedCase& c = GetParam();
  Result<Pattern> compiled = compile_pattern(c.pattern);
  ASSERT_FALSE(compiled.ok());
  EXPECT_EQ(compiled.error().message(), c.error);
}

std::string nested_groups(int depth) {
  return std::string(static_cast<std::size_t>(depth), '(') + "a" +
         std::string(static_cast<std::size_t>(depth), ')');
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RejectedPatternTest,
    testing::Values(
        RejectedCase{"\xFF", "not well-formed UTF-8"},
        RejectedCase{"a\xE4\xB8", "not well-formed UTF-8"},
        RejectedCase{"(", "unbalanced parenthesis"}, RejectedCase{"(?:a", "unbalanced parenthesis"},
        RejectedCase{")", "unbalanced parenthesis"}, RejectedCase{"a)b", "unbalanced parenthesis"},
        RejectedCase{"[a", "unterminated set"}, RejectedCase{"[", "unterminated set"},
        RejectedCase{"[a-", "unterminated set"}, RejectedCase{"[\\", "unterminated set"},
        RejectedCase{"]", "unescaped ], { or }"}, RejectedCase{"[]]", "unescaped ], { or }"},
        RejectedCase{"{", "unescaped ], { or }"}, RejectedCase{"a}", "unescaped ], { or }"},
        RejectedCase{"*a", "nothing to repeat"}, RejectedCase{"a|+", "nothing to repeat"},
        RejectedCase{"(?)", "unsupported group"}, RejectedCase{"(*)", "nothing to repeat"},
        RejectedCase{"a**", "nothing to repeat"}, RejectedCase{"a???", "nothing to repeat"},
        RejectedCase{"a{2}{3}", "nothing to repeat"}, RejectedCase{"^*", "nothing to repeat"},
        RejectedCase{"a$+", "nothing to repeat"}, RejectedCase{"a{", "malformed repetition count"},
        RejectedCase{"a{x}", "malformed repetition count"},
        RejectedCase{"a{,3}", "malformed repetition count"},
        RejectedCase{"a{2", "malformed repetition count"},
        RejectedCase{"a{2,3", "malformed repetition count"},
        RejectedCase{"a{3,2}", "repetition count out of order"},
        RejectedCase{"a{1001}", "repetition count too large"},
        RejectedCase{"a{0,1001}", "repetition count too large"},
        RejectedCase{"a{99999999999999999999}", "repetition count too large"},
        RejectedCase{"[z-a]", "range out of order"}, RejectedCase{"[龥-一]", "range out of order"},
        RejectedCase{"[\\d-z]", "range with a class escape"},
        RejectedCase{"[a-\\w]", "range with a class escape"},
        RejectedCase{"(a)\\1", "unsupported escape"}, RejectedCase{"\\b", "unsupported escape"},
        RejectedCase{"[\\b]", "unsupported escape"}, RejectedCase{"\\x41", "unsupported escape"},
        RejectedCase{"\\u4E2D", "unsupported escape"}, RejectedCase{"\\k<n>", "unsupported escape"},
        RejectedCase{"a\\", "unsupported escape"}, RejectedCase{"(?=a)", "unsupported group"},
        RejectedCase{"(?!a)", "unsupported group"}, RejectedCase{"(?<=a)b", "unsupported group"},
        RejectedCase{"(?<!a)b", "unsupported group"},
        RejectedCase{"(?<name>a)", "unsupported group"}, RejectedCase{"(?i)a", "unsupported group"},
        RejectedCase{nested_groups(33), "groups nested too deeply"},
        RejectedCase{"(?:abcdefghij){1000}", "pattern too large"},
        RejectedCase{"(?:a{100}){100}", "pattern too large"},
        RejectedCase{"((a{1000}){1000}){1000}", "pattern too large"},
        RejectedCase{std::string(20000, 'a'), "pattern too large"}));

TEST(PatternLimitTest, PatternsWithinTheLimitsCompileAndMatch) {
  EXPECT_TRUE(found(nested_groups(32), "xax"));
  EXPECT_TRUE(found("^a{1000}$", std::string(1000, 'a')));
  EXPECT_FALSE(found("^a{1000}$", std::string(999, 'a')));
  EXPECT_TRUE(found("^(?:a{99}b){90}$", repeated(std::string(99, 'a') + "b", 9000)));
  EXPECT_TRUE(found(std::string(9000, 'a'), std::string(9001, 'a')));
}

// Long messages, far beyond what a search that recurses per character or
// restarts at every position could handle.
const std::string k120kA(120 * 1024, 'a');

INSTANTIATE_TEST_SUITE_P(
    OneHundredTwentyKilobytes, PatternMatchTest,
    testing::Values(
        MatchCase{"dot star", ".*", k120kA, true},
        MatchCase{"dot star anchored at both ends", "^.*$", k120kA, true},
        MatchCase{"dot star to the end, a line feed at the end", "^.*$", k120kA + "\n", false},
        MatchCase{"alternation loop, no c", "(a|b)*c", k120kA, false},
        MatchCase{"alternation loop, c at the end", "(a|b)*c", k120kA + "c", true},
        MatchCase{"whole message of a and b", "^(a|b)*$", repeated("ab", 120 * 1024), true},
        MatchCase{"whole message of a and b, then c", "^(a|b)*$", repeated("ab", 120 * 1024) + "c",
                  false},
        MatchCase{"nested loops that match nothing", "^(a*)*b$", k120kA, false},
        MatchCase{"Chinese text, the literal at the end", "完成$",
                  repeated("中文", 120 * 1024) + "完成", true},
        MatchCase{"Chinese text, a class loop, no end", "^[一-龥]+完成$",
                  repeated("中文", 120 * 1024), false}));

// Patterns and short messages drawn at random over a small alphabet, each
// searched by the matcher and by std::regex_search (ECMAScript), which is
// safe on messages this short and agrees with the matcher's syntax on ASCII.
class RandomPatterns {
 public:
  explicit RandomPatterns(unsigned seed) : rng_(seed) {}

  std::string pattern() { return alternation(3); }

  std::string message() {
    static constexpr char kAlphabet[] = "abc1_ .\n";
    std::string out(pick(11), ' ');
    for (char& c : out) c = kAlphabet[pick(sizeof kAlphabet - 1)];
    return out;
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  std::string alternation(int depth) {
    std::string out = sequence(depth);
    while (pick(4) == 0) out += "|" + sequence(depth);
    return out;
  }

  std::string sequence(int depth) {
    std::string out;
    for (std::size_t n = pick(4); n > 0; --n) out += piece(depth);
    return out;
  }

  std::string piece(int depth) {
    static constexpr const char* kAtoms[] = {
        "a",   "b",   "c",   ".",      "[ab]", "[^a]", "[a-c]", "[^b-c]", "\\d", "\\w", "\\s",
        "\\D", "\\W", "\\S", "[\\d_]", "[-a]", "\\.",  "\\n",   "[^\\s]", "1",   " ",
    };
    // The standard library backtracks exponentially over a loop around a
    // group that can itself repeat, so such a group gets a bounded count.
    static constexpr const char* kQuantifiers[] = {"?",     "{0}", "{1}", "{2}", "{0,2}",
                                                   "{1,3}", "*",   "+",   "{1,}"};
    constexpr std::size_t kBounded = 6;
    const std::size_t kind = pick(10);
    if (kind == 0) return pick(2) == 0 ? "^" : "$";
    std::string atom;
    bool repeats_inside = false;
    if (kind <= 2 && depth > 0) {
      const std::size_t before = quantified_;
      atom = (pick(2) == 0 ? "(" : "(?:") + alternation(depth - 1) + ")";
      repeats_inside = quantified_ != before;
    } else {
      atom = kAtoms[pick(std::size(kAtoms))];
    }
    if (pick(3) == 0) {
      atom += kQuantifiers[pick(repeats_inside ? kBounded : std::size(kQuantifiers))];
      if (pick(4) == 0) atom += "?";
      ++quantified_;
    }
    return atom;
  }

  std::mt19937 rng_;
  std::size_t quantified_ = 0;  // quantifiers drawn so far
};

TEST(PatternOracleTest, AgreesWithTheStandardLibraryOnShortAsciiInputs) {
  RandomPatterns random(20240531);
  std::vector<std::string> disagreements;
  for (int p = 0; p < 10000 && disagreements.size() < 10; ++p) {
    const std::string pattern = random.pattern();
    Result<Pattern> ours = compile_pattern(pattern);
    ASSERT_TRUE(ours.ok()) << pattern << ": " << ours.error().message();
    const std::regex theirs(pattern, std::regex::ECMAScript);
    for (int m = 0; m < 30; ++m) {
      const std::string message = random.message();
      const bool expected = std::regex_search(message, theirs);
      if (ours.value().contains_match(message) != expected) {
        disagreements.push_back("/" + pattern + "/ in \"" + message + "\": expected " +
                                (expected ? "a match" : "none"));
      }
    }
  }
  EXPECT_TRUE(disagreements.empty()) << testing::PrintToString(disagreements);
}

}  // namespace
}  // namespace tarlix::log
