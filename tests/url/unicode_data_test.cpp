// Lookups in the generated tables against values read by hand from the IDNA
// mapping table and the Unicode Character Database (Unicode 17), including
// code points at the edges of the table's blocks and planes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "url/unicode_data.hpp"

namespace tarlix::url::detail {
namespace {

TEST(UnicodeData, PropertiesMatchTheCharacterDatabase) {
  const struct {
    char32_t cp;
    IdnaStatus status;
    int combining_class;
    BidiClass bidi_class;
    JoiningType joining_type;
    bool is_mark;
  } cases[] = {
      {U'A', IdnaStatus::Mapped, 0, BidiClass::LeftToRight, JoiningType::NonJoining, false},
      {U'-', IdnaStatus::Valid, 0, BidiClass::EuropeanSeparator, JoiningType::NonJoining, false},
      {U'1', IdnaStatus::Valid, 0, BidiClass::EuropeanNumber, JoiningType::NonJoining, false},
      {0x00AD, IdnaStatus::Ignored, 0, BidiClass::BoundaryNeutral, JoiningType::Transparent, false},
      {0x00DF, IdnaStatus::Deviation, 0, BidiClass::LeftToRight, JoiningType::NonJoining, false},
      {0x0300, IdnaStatus::Valid, 230, BidiClass::NonspacingMark, JoiningType::Transparent, true},
      {0x05B0, IdnaStatus::Valid, 10, BidiClass::NonspacingMark, JoiningType::Transparent, true},
      {0x05D0, IdnaStatus::Valid, 0, BidiClass::RightToLeft, JoiningType::NonJoining, false},
      {0x0627, IdnaStatus::Valid, 0, BidiClass::ArabicLetter, JoiningType::RightJoining, false},
      {0x0628, IdnaStatus::Valid, 0, BidiClass::ArabicLetter, JoiningType::DualJoining, false},
      {0x0661, IdnaStatus::Valid, 0, BidiClass::ArabicNumber, JoiningType::NonJoining, false},
      {0x094D, IdnaStatus::Valid, 9, BidiClass::NonspacingMark, JoiningType::Transparent, true},
      {0x200C, IdnaStatus::Deviation, 0, BidiClass::BoundaryNeutral, JoiningType::NonJoining,
       false},
      {0x200D, IdnaStatus::Deviation, 0, BidiClass::BoundaryNeutral, JoiningType::JoinCausing,
       false},
      {0x2260, IdnaStatus::Valid, 0, BidiClass::OtherNeutral, JoiningType::NonJoining, false},
      {0xA872, IdnaStatus::Valid, 0, BidiClass::LeftToRight, JoiningType::LeftJoining, false},
      {0xFFFD, IdnaStatus::Disallowed, 0, BidiClass::OtherNeutral, JoiningType::NonJoining, false},
      {0x1E900, IdnaStatus::Mapped, 0, BidiClass::RightToLeft, JoiningType::DualJoining, false},
      {0x16D68, IdnaStatus::Valid, 0, BidiClass::LeftToRight, JoiningType::NonJoining, false},
      {0xE0100, IdnaStatus::Ignored, 0, BidiClass::NonspacingMark, JoiningType::Transparent, true},
      {0x10FFFF, IdnaStatus::Disallowed, 0, BidiClass::BoundaryNeutral, JoiningType::NonJoining,
       false},
  };
  for (const auto& c : cases) {
    const CodePointProperties& p = properties(c.cp);
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.cp));
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.combining_class, c.combining_class);
    EXPECT_EQ(p.bidi_class, c.bidi_class);
    EXPECT_EQ(p.joining_type, c.joining_type);
    EXPECT_EQ(p.is_mark, c.is_mark);
  }
}

TEST(UnicodeData, MappingsMatchTheIdnaMappingTable) {
  const struct {
    char32_t cp;
    std::u32string_view mapped;
  } cases[] = {
      {U'A', U"a"},
      {U'a', U"a"},
      {0x00AD, U""},             // ignored
      {0x00DF, U"\u00DF"},       // a deviation stays
      {0x0130, U"i\u0307"},      // LATIN CAPITAL LETTER I WITH DOT ABOVE
      {0x1E9E, U"\u00DF"},       // LATIN CAPITAL LETTER SHARP S
      {0x10A0, U"\u2D00"},       // GEORGIAN CAPITAL LETTER AN
      {0x3002, U"."},            // IDEOGRAPHIC FULL STOP
      {0xFB01, U"fi"},           // LATIN SMALL LIGATURE FI
      {0xFF0E, U"."},            // FULLWIDTH FULL STOP
      {0x1D400, U"a"},           // MATHEMATICAL BOLD CAPITAL A
      {0x1E900, U"\U0001E922"},  // ADLAM CAPITAL LETTER ALIF
      {0x2F868, U"\u36FC"},      // a CJK compatibility ideograph
      {0xFFFD, U"\uFFFD"},       // disallowed: kept for the label check
  };
  for (const auto& c : cases) {
    std::u32string out;
    append_idna_mapping(c.cp, out);
    EXPECT_EQ(out, c.mapped) << "U+" << std::hex << static_cast<unsigned>(c.cp);
  }
}

}  // namespace
}  // namespace tarlix::url::detail
