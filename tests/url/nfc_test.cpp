// Normalization Form C: composition, reordering of marks, blocking, Hangul,
// exclusions and singletons. The expected forms of the older characters agree
// with an independent normalizer; those of the scripts added in Unicode 16
// follow from their decompositions in UnicodeData.txt.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/nfc.hpp"

namespace tarlix::url::detail {
namespace {

struct Case {
  std::string_view what;
  std::u32string_view input;
  std::u32string_view nfc;
};

constexpr Case kCases[] = {
    {"a letter and a mark compose", U"a\u0300", U"\u00E0"},
    {"a composed letter stays", U"\u00E0", U"\u00E0"},
    {"text without marks stays", U"abc\u4E2D\u6587", U"abc\u4E2D\u6587"},
    {"composition goes on step by step", U"e\u0302\u0301", U"\u1EBF"},
    {"marks are ordered by combining class first", U"a\u0307\u0323", U"\u1EA1\u0307"},
    {"a mark of lower class does not block", U"A\u030A\u0327", U"\u00C5\u0327"},
    {"a mark of the same class blocks", U"a\u0301\u0301", U"\u00E1\u0301"},
    {"a leading mark stays", U"\u0301a", U"\u0301a"},
    {"Hangul L and V compose", U"\u1100\u1161", U"\uAC00"},
    {"Hangul L, V and T compose", U"\u1100\u1161\u11A8", U"\uAC01"},
    {"a Hangul LV syllable takes a T", U"\uAC00\u11A8", U"\uAC01"},
    {"a Hangul LVT syllable takes no second T", U"\uAC01\u11A8", U"\uAC01\u11A8"},
    {"an excluded composite decomposes for good", U"\u0958", U"\u0915\u093C"},
    {"a singleton decomposes (ANGSTROM SIGN)", U"\u212B", U"\u00C5"},
    {"a singleton decomposes (OHM SIGN)", U"\u2126", U"\u03A9"},
    {"a decomposition that starts with a mark stays decomposed", U"\u0344", U"\u0308\u0301"},
    {"two starters compose (Oriya vowel sign O)", U"\u0B47\u0B3E", U"\u0B4B"},
    {"two starters compose (Kirat Rai vowel sign AI)", U"\U00016D67\U00016D67", U"\U00016D68"},
    {"three starters compose in two steps (Kirat Rai vowel sign AU)",
     U"\U00016D63\U00016D67\U00016D67", U"\U00016D6A"},
    {"a composite whose decomposition starts with a second reorders its parts (Gurung Khema)",
     U"\U0001611E\U00016121", U"\U00016121\U0001611E"},
    {"a composite is built from its own parts first (Gurung Khema vowel sign O)",
     U"\U0001611E\U0001611E\U0001611F", U"\U00016126"},
};

TEST(Nfc, EachCaseNormalizesToItsExpectedForm) {
  for (const Case& c : kCases) {
    std::u32string text(c.input);
    to_nfc(text);
    EXPECT_EQ(text, c.nfc) << c.what;
  }
}

TEST(Nfc, OnlyTheExpectedFormsAreInNfc) {
  for (const Case& c : kCases) {
    EXPECT_TRUE(is_nfc(c.nfc)) << c.what;
    EXPECT_EQ(is_nfc(c.input), c.input == c.nfc) << c.what;
  }
}

}  // namespace
}  // namespace tarlix::url::detail
