// UTF-8 well-formedness, and repair by maximal ill-formed subparts.
#include <gtest/gtest.h>

#include <string>

#include "support/utf8_text.hpp"
#include "text/utf8.hpp"

namespace tarlix::text {
namespace {

const std::string R = testing_support::utf8(0xFFFD);

// Each maximal subpart of an ill-formed sequence (the longest start of a
// sequence that could still have been completed) becomes one U+FFFD, and the
// byte that broke it off is read afresh.
TEST(ToValidUtf8, ReplacesEachMaximalIllFormedSubpartWithOneReplacementCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80"},
      {"\x80", R},
      {"\xC0\x80", R + R},  // overlong two-byte form: C0 is never a lead byte
      {"\xC2", R},          // cut off by the end
      {"\xC2\x41", R + "A"},
      {"\xC2\xC2\xA9", R + "\xC2\xA9"},
      {"\xE0\x80\x80", R + R + R},  // overlong three-byte form
      {"\xE0\xA0\x41", R + "A"},
      {"\xED\xA0\x80", R + R + R},  // a surrogate
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"\xF0\x90\x80", R},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF5\x80\x80\x80", R + R + R + R},
      // The example of the Unicode Standard's chapter 3, "U+FFFD Substitution of Maximal Subparts".
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
  };
  for (const auto& [input, repaired] : cases) {
    EXPECT_EQ(to_valid_utf8(input), repaired);
    EXPECT_EQ(is_valid_utf8(input), input == repaired);
    EXPECT_EQ(valid_utf8_prefix_length(input) == input.size(), input == repaired);
  }
}

TEST(ValidUtf8PrefixLength, StopsAtTheFirstIllFormedOrCutOffSequenceAtEveryOffset) {
  for (std::size_t pos = 0; pos < 70; ++pos) {
    std::string bad(72, 'a');
    bad[pos] = '\x80';
    EXPECT_EQ(valid_utf8_prefix_length(bad), pos);

    std::string good(72, 'a');
    good.replace(pos, 3, "\xE4\xBD\xA0");
    EXPECT_TRUE(is_valid_utf8(good)) << pos;
    EXPECT_EQ(valid_utf8_prefix_length(good.substr(0, pos + 2)), pos);  // ends inside 你
  }
}

TEST(Utf8Prefix, NeverCutsInsideACharacter) {
  struct Case {
    const char* what;
    std::string_view text;
    std::size_t max_bytes;
    std::string_view prefix;
  };
  const Case cases[] = {
      {"short enough", "abc", 5, "abc"},
      {"exactly long enough", "abc", 3, "abc"},
      {"ASCII cut anywhere", "abcdef", 4, "abcd"},
      {"after a whole character",
       "a\xC3\xA9"
       "b",
       3, "a\xC3\xA9"},
      {"inside a two-byte character", "a\xC3\xA9", 2, "a"},
      {"inside a three-byte character, after one", "\xE4\xBD\xA0", 1, ""},
      {"inside a three-byte character, after two", "x\xE4\xBD\xA0", 3, "x"},
      {"inside a four-byte character", "\xF0\x9F\x98\x80!", 3, ""},
      {"ill-formed bytes are cut where asked", "a\x80\x80\x80\x80\x80", 3, "a\x80\x80"},
      {"a cut sequence is cut where asked",
       "a\xE4\xBD"
       "bc",
       2, "a\xE4"},
      {"nothing asked", "\xC3\xA9", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.max_bytes), c.prefix) << c.what;
}

}  // namespace
}  // namespace tarlix::text
