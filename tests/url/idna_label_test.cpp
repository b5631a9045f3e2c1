// The label rules: which code points a label may hold, the contextual rules
// of the zero-width joiners, and the bidi rule. Each expectation follows from
// the code points' properties in the Unicode Character Database and the IDNA
// mapping table.
#include <gtest/gtest.h>

#include <string_view>

#include "url/idna_label.hpp"

namespace tarlix::url::detail {
namespace {

struct Case {
  std::string_view what;
  std::u32string_view label;
  bool expected;
};

constexpr Case kValidityCases[] = {
    {"lower-case letters", U"abc", true},
    {"the empty label", U"", true},
    {"a deviation (sharp s) is kept and allowed", U"stra\u00DFe", true},
    {"an ACE prefix left after decoding", U"xn--abc", false},
    {"a leading combining mark", U"\u0300a", false},
    {"a combining mark after a letter", U"a\u0300", true},
    {"a full stop inside a decoded label", U"a.b", false},
    {"a mapped code point (capital A)", U"Abc", false},
    {"an ignored code point (soft hyphen)", U"a\u00ADb", false},
    {"a disallowed code point (replacement character)", U"a\uFFFD", false},
    {"a zero width joiner out of context", U"a\u200Db", false},
};

TEST(IdnaLabel, OnlyLabelsOfAllowedCodePointsInPlaceAreValid) {
  for (const Case& c : kValidityCases) EXPECT_EQ(is_valid_label(c.label), c.expected) << c.what;
}

constexpr Case kJoinerCases[] = {
    {"no joiner at all", U"abc", true},
    {"ZWJ after a virama (Devanagari KA, VIRAMA)", U"\u0915\u094D\u200D\u0937", true},
    {"ZWJ after a letter", U"\u0915\u200D\u0937", false},
    {"ZWJ at the start", U"\u200Da", false},
    {"ZWNJ after a virama", U"\u0915\u094D\u200C\u0937", true},
    {"ZWNJ between dual-joining letters (BEH, BEH)", U"\u0628\u200C\u0628", true},
    {"ZWNJ between joining letters across transparent marks (FATHA)",
     U"\u0628\u064E\u200C\u064E\u0628", true},
    {"ZWNJ after a left-joining letter (PHAGS-PA SUPERFIXED RA)", U"\uA872\u200C\u0628", true},
    {"ZWNJ after a right-joining letter (ALEF)", U"\u0627\u200C\u0628", false},
    {"ZWNJ before a non-joining letter (HEBREW ALEF)", U"\u0628\u200C\u05D0", false},
    {"ZWNJ at the end", U"\u0628\u200C", false},
    {"ZWNJ at the start", U"\u200C\u0628", false},
    {"ZWNJ between Latin letters", U"a\u200Cb", false},
};

TEST(IdnaLabel, JoinersStandOnlyWhereTheirContextAllows) {
  for (const Case& c : kJoinerCases)
    EXPECT_EQ(satisfies_joiner_rules(c.label), c.expected) << c.what;
}

constexpr Case kRightToLeftCases[] = {
    {"Latin letters and digits", U"abc1", false},
    {"a Hebrew letter", U"a\u05D0", true},
    {"an Arabic letter", U"\u0628", true},
    {"an Arabic-Indic digit alone", U"\u0661", true},
    {"an extended Arabic-Indic digit, which is European", U"\u06F3", false},
};

TEST(IdnaLabel, RightToLeftLettersAndArabicDigitsMakeALabelRightToLeft) {
  for (const Case& c : kRightToLeftCases)
    EXPECT_EQ(is_right_to_left(c.label), c.expected) << c.what;
}

constexpr Case kBidiCases[] = {
    {"the empty label", U"", true},
    {"left-to-right letters and a digit", U"abc1", true},
    {"left-to-right ending in marks", U"a\u0300", true},
    {"a leading European digit", U"1a", false},
    {"a leading combining mark", U"\u0300a", false},
    {"left-to-right ending in a hyphen", U"a-", false},
    {"left-to-right holding a Hebrew letter", U"a\u05D0b", false},
    {"left-to-right holding an Arabic-Indic digit", U"a\u0661", false},
    {"Hebrew letters", U"\u05D0\u05D1", true},
    {"Hebrew ending in a point (a nonspacing mark)", U"\u05D0\u05B0", true},
    {"Hebrew ending in a European digit", U"\u05D01", true},
    {"Arabic ending in an Arabic-Indic digit", U"\u0628\u0661", true},
    {"Arabic with both kinds of digit", U"\u06281\u0661", false},
    {"Hebrew holding a Latin letter", U"\u05D0a\u05D1", false},
    {"Hebrew ending in a hyphen", U"\u05D0-", false},
    {"Hebrew with a hyphen inside", U"\u05D0-\u05D1", true},
    {"an Arabic-Indic digit first", U"\u0661\u0628", false},
};

TEST(IdnaLabel, TheBidiRuleAcceptsOnlyConsistentLabels) {
  for (const Case& c : kBidiCases) EXPECT_EQ(satisfies_bidi_rule(c.label), c.expected) << c.what;
}

}  // namespace
}  // namespace tarlix::url::detail
