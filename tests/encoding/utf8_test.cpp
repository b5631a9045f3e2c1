#include <gtest/gtest.h>

#include <string>

#include "encoding/decoder.hpp"
#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::hex;
using testing::split_mismatch;

bool validator_accepts(std::string_view bytes) {
  Utf8Validator validator;
  validator.update(bytes);
  return validator.finish();
}

const std::string R(testing::kReplacement);

struct Utf8Case {
  std::string input;
  std::string decoded;
};

// Each maximal subpart of a malformed sequence (the longest start of a
// sequence that could still have been completed) becomes one U+FFFD, and
// the byte that broke it off is decoded afresh.
TEST(EncodingUtf8, ReplacesEachMaximalInvalidSubpartWithOneReplacementCharacter) {
  const Utf8Case cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80"},
      {"\x80", R},
      {"\xBF\x80", R + R},
      {"\xC0\x80", R + R},  // overlong two-byte form: C0 is never a lead byte
      {"\xC1\xBF", R + R},
      {"\xC2", R},  // cut off by the end
      {"\xC2\x41", R + "A"},
      {"\xC2\xC2\xA9", R + "\xC2\xA9"},
      {"\xE0\x80\x80", R + R + R},  // overlong three-byte form
      {"\xE0\xA0", R},
      {"\xE0\xA0\x41", R + "A"},
      {"\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"\xED\xA0\x80", R + R + R},  // a surrogate
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
      {"\xF0\x80\x80\x80", R + R + R + R},
      {"\xF0\x90\x80", R},
      {"\xF0\x90\x80\x41", R + "A"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF5\x80\x80\x80", R + R + R + R},
      {"\xFE\xFE\xFF", R + R + R},
      // The example of the Unicode Standard's chapter 3, "U+FFFD Substitution of Maximal Subparts".
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
      // An error between long ASCII runs.
      {std::string(40, 'x') + "\xFF" + std::string(70, 'y'),
       std::string(40, 'x') + R + std::string(70, 'y')},
  };
  for (const auto& [input, decoded] : cases) {
    EXPECT_EQ(hex(decode(input, Encoding::Utf8)), hex(decoded)) << hex(input);
    EXPECT_EQ(split_mismatch(input, Encoding::Utf8, decoded), "") << hex(input);
    EXPECT_EQ(validator_accepts(input), input == decoded) << hex(input);
  }
}

// The ASCII fast path reads words; a non-ASCII byte must be found at
// every position of a word and of a block of words.
TEST(EncodingUtf8, FindsMalformedAndMultiByteSequencesAtEveryOffset) {
  for (std::size_t pos = 0; pos < 70; ++pos) {
    std::string bad(72, 'a');
    bad[pos] = '\x80';
    EXPECT_FALSE(validator_accepts(bad)) << pos;
    std::string want = bad.substr(0, pos) + R + bad.substr(pos + 1);
    EXPECT_EQ(decode(bad, Encoding::Utf8), want) << pos;

    std::string good(72, 'a');
    good.replace(pos, 3, "\xE4\xBD\xA0");
    EXPECT_TRUE(validator_accepts(good)) << pos;

    std::string cut = good.substr(0, pos + 2);  // ends inside the character
    EXPECT_FALSE(validator_accepts(cut)) << pos;
    EXPECT_EQ(decode(cut, Encoding::Utf8), cut.substr(0, pos) + R) << pos;
  }
}

TEST(EncodingUtf8, DecodingGivesWellFormedTextWithoutALeadingMarkBackUnchanged) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"<html>\xE4\xBD\xA0\xE5\xA5\xBD</html>", true},
      {"text with " + R + " from an earlier decode", true},
      {"\xEF\xBB\xBF<html></html>", false},
      {"\xEF\xBB\xBF", false},
      {"a\xEF\xBB\xBF", true},  // U+FEFF later in the text is an ordinary character
      {"\xEF\xBB", false},
      {"caf\xE9", false},
      {std::string("\xFF\xFE<\0h\0", 6), false},
  };
  for (const auto& [text, compliant] : cases) {
    // Decoding with byte order mark sniffing gives the input back exactly
    // when it is well-formed and does not begin with a mark.
    EXPECT_EQ(decode(text, Encoding::Utf8) == text, compliant) << hex(text);
  }
}

TEST(EncodingUtf8, ValidUtf8IsReturnedInItsOwnBuffer) {
  std::string page;
  while (page.size() < (1 << 20)) page += "<p>\xE4\xBD\xA0\xE5\xA5\xBD, world</p>\n";
  const std::string copy = page;
  const char* buffer = page.data();
  const std::string text = decode(std::move(page), Encoding::Utf8);
  EXPECT_EQ(text.data(), buffer);
  EXPECT_EQ(text, copy);

  std::string ascii(1 << 20, 'a');
  const char* ascii_buffer = ascii.data();
  EXPECT_EQ(decode(std::move(ascii), Encoding::Windows1252).data(), ascii_buffer);

  std::string with_bom = "\xEF\xBB\xBF" + copy;
  const char* bom_buffer = with_bom.data();
  const std::string without_bom = decode(std::move(with_bom), Encoding::Gbk);
  EXPECT_EQ(without_bom.data(), bom_buffer);
  EXPECT_EQ(without_bom, copy);
}

}  // namespace
}  // namespace tarlix::encoding
