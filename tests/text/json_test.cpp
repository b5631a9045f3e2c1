// JSON strings: the escapes a JSON parser needs, every other character as
// UTF-8, and ill-formed UTF-8 repaired so that the document stays valid.
// Expected bytes are written by hand; the byte-by-byte cases are read back
// with an independent JSON parser.
#include "text/json.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarlix::text {
namespace {

std::string json_string(std::string_view value) {
  std::string out;
  append_json_string(out, value);
  return out;
}

struct JsonStringCase {
  const char* what;
  std::string_view value;
  std::string_view json;
};

TEST(AppendJsonString, EscapesWhatJsonRequiresAndCopiesTheRest) {
  using namespace std::string_view_literals;
  const JsonStringCase cases[] = {
      {"empty", "", R"("")"},
      {"plain ASCII", "abc", R"("abc")"},
      {"a quote and a backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"a slash stays", "a/b", R"("a/b")"},
      {"the five named controls", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"NUL inside the text", "a\0b"sv, R"("a\u0000b")"},
      {"the other controls in lower-case hex", "\x01\x0b\x1f", R"("\u0001\u000b\u001f")"},
      {"DEL, which a terminal obeys",
       "A\x7f"
       "B",
       R"("A\u007fB")"},
      {"C1 controls: CSI and its neighbours",
       "\xc2\x80\xc2\x9b"
       "2J\xc2\x9f",
       R"("\u0080\u009b2J\u009f")"},
      {"a header value with both",
       "A\x7f"
       "B\xc2\x9b"
       "2JC",
       R"("A\u007fB\u009b2JC")"},
      {"the bidirectional embeddings and overrides", "\u202A\u202B\u202C\u202D\u202E",
       R"("\u202a\u202b\u202c\u202d\u202e")"},
      {"the bidirectional isolates",
       "a\u2066\u2067\u2068\u2069"
       "b",
       R"("a\u2066\u2067\u2068\u2069b")"},
      {"the characters beside them stay", "\xc2\xa0\u2029\u202F\u2065\u206A",
       "\"\xc2\xa0\u2029\u202F\u2065\u206A\""},
      {"UTF-8 as it is", "中文 😀 \u2028", "\"中文 😀 \u2028\""},
  };
  for (const JsonStringCase& c : cases) EXPECT_EQ(json_string(c.value), c.json) << c.what;
}

TEST(AppendJsonString, ReplacesEachIllFormedPartWithOneReplacementCharacter) {
  const JsonStringCase cases[] = {
      {"a byte that starts nothing", "\xFF", "\"\xEF\xBF\xBD\""},
      {"a sequence cut off by the end", "a\xC3", "\"a\xEF\xBF\xBD\""},
      {"a four-byte sequence cut off", "\xF0\x9F\x98", "\"\xEF\xBF\xBD\""},
      {"a surrogate: three parts", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"an overlong slash: two parts", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"beyond U+10FFFF: four parts", "\xF4\x90\x80\x80",
       "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"then a control", "\xFF\n", "\"\xEF\xBF\xBD\\n\""},
      {"then a quote", "\xE2\x82\"", "\"\xEF\xBF\xBD\\\"\""},
      {"after a well-formed character", "\xC3\xA9\xC3", "\"\xC3\xA9\xEF\xBF\xBD\""},
  };
  for (const JsonStringCase& c : cases) EXPECT_EQ(json_string(c.value), c.json) << c.what;
}

TEST(AppendJsonString, AppendsToWhatIsThere) {
  std::string out = R"({"a":)";
  append_json_string(out, "x\ty");
  EXPECT_EQ(out, R"({"a":"x\ty")");
}

TEST(AppendJsonString, EveryByteReadsBackThroughAJsonParser) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string value(1, static_cast<char>(byte));
    const std::string written = json_string(value);
    SCOPED_TRACE(written);
    const auto parsed = nlohmann::json::parse(written, nullptr, false);
    ASSERT_TRUE(parsed.is_string()) << "byte " << byte;
    EXPECT_EQ(parsed.get<std::string>(), byte < 0x80 ? value : "\xEF\xBF\xBD") << "byte " << byte;
  }
}

// Two bytes form one character when the first is C2..DF and the second
// 80..BF; any other pair holding a byte above 7F is ill-formed.
TEST(AppendJsonString, EveryPairOfBytesGivesAValidStringThatKeepsWellFormedText) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string value = {static_cast<char>(first), static_cast<char>(second)};
      const auto parsed = nlohmann::json::parse(json_string(value), nullptr, false);
      ASSERT_TRUE(parsed.is_string()) << first << " " << second;
      const bool ascii = first < 0x80 && second < 0x80;
      const bool one_character = first >= 0xC2 && first <= 0xDF && second >= 0x80 && second <= 0xBF;
      if (ascii || one_character) {
        EXPECT_EQ(parsed.get<std::string>(), value) << first << " " << second;
      } else {
        EXPECT_NE(parsed.get<std::string>().find("\xEF\xBF\xBD"), std::string::npos)
            << first << " " << second;
      }
    }
  }
}

}  // namespace
}  // namespace tarlix::text
