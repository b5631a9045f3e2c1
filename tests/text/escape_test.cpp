// Control characters, bidirectional controls and ill-formed bytes become
// visible escapes; everything else is copied.
#include <gtest/gtest.h>

#include <string_view>

#include "text/escape.hpp"
#include "text/utf8.hpp"

namespace tarlix::text {
namespace {

TEST(EscapeControls, WritesControlCharactersAsEscapesToStayOnOneLine) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"\thttps://example.com/\n", "\\thttps://example.com/\\n"},
      {"http://exa\rmple.com", "http://exa\\rmple.com"},
      {"http://a\x1b[31mb", "http://a\\u{1b}[31mb"},
      {std::string_view("x\0y\x7f", 4), "x\\u{0}y\\u{7f}"},
      {"a\xC2\x9B"
       "b",
       "a\\u{9b}b"},                                     // a C1 control
      {"\xC2\x80\xC2\x9F", "\\u{80}\\u{9f}"},            // the first and last C1 control
      {"\xC2\xA0\xE4\xBD\xA0", "\xC2\xA0\xE4\xBD\xA0"},  // no-break space and 你 stay
      {"quote \" and back\\slash", "quote \" and back\\slash"},
      {"", ""},
  };
  for (const auto& [raw, shown] : table) EXPECT_EQ(escape_controls(raw), shown);
}

TEST(EscapeControls, WritesBidirectionalControlsAsEscapes) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"a\u202Ab", "a\\u{202a}b"},                               // left-to-right embedding
      {"\u202Etxt.exe", "\\u{202e}txt.exe"},                     // right-to-left override
      {"\u2066\u2069", "\\u{2066}\\u{2069}"},                    // the isolates
      {"\u2029\u202F\u2065\u206A", "\u2029\u202F\u2065\u206A"},  // their neighbours stay
      {"\u200F", "\u200F"},                                      // a mark, not a control: stays
  };
  for (const auto& [raw, shown] : table) EXPECT_EQ(escape_controls(raw), shown) << raw;
}

TEST(EscapeControls, WritesEachIllFormedByteAsAHexEscape) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"\"\xc3\"", "\"\\xc3\""},            // half of é
      {"\xc3\xa9\xc3", "\xc3\xa9\\xc3"},    // é, then a cut sequence
      {"\xe4\xbd", "\\xe4\\xbd"},           // 你 cut after two bytes
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong slash
      {"\x80"
       "a",
       "\\x80a"},                                // a lone continuation byte
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // 😀 stays
  };
  for (const auto& [raw, shown] : table) EXPECT_EQ(escape_controls(raw), shown);
}

TEST(EscapeControls, EveryPairOfBytesComesOutWellFormedWithoutControls) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string raw = {static_cast<char>(first), static_cast<char>(second)};
      const std::string shown = escape_controls(raw);
      ASSERT_TRUE(is_valid_utf8(shown)) << first << " " << second;
      for (char c : shown) {
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << first << " " << second;
      }
      const bool c1_control = first == 0xC2 && second >= 0x80 && second <= 0x9F;
      if (c1_control) {
        ASSERT_EQ(shown.substr(0, 3), "\\u{") << first << " " << second;
      }
    }
  }
}

TEST(AppendEscaped, DoubleQuotingAlsoEscapesQuotesAndBackslashes) {
  std::string out = "\"";
  append_escaped(out, "a\"b\\c\td", Quoting::DoubleQuote);
  out += '"';
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\td\"");
}

}  // namespace
}  // namespace tarlix::text
