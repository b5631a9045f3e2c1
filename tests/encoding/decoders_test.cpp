// The error paths of each decoder: bytes that do not form a character,
// sequences cut off by the end of the input, and what is decoded afresh
// after an error. Every case is decoded whole and split into chunks at
// every point, so each sequence here is also cut by a chunk boundary at
// each of its bytes.
#include <gtest/gtest.h>

#include <string>

#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::bytes_of;
using testing::hex;
using testing::split_mismatch;

const std::string R(testing::kReplacement);

struct DecodeCase {
  Encoding encoding;
  std::string input;
  std::string decoded;
};

void expect_decodes(const std::vector<DecodeCase>& cases) {
  for (const auto& [encoding, input, decoded] : cases) {
    EXPECT_EQ(hex(decode(input, encoding)), hex(decoded)) << name(encoding) << ": " << hex(input);
    EXPECT_EQ(split_mismatch(input, encoding, decoded), "") << name(encoding) << ": " << hex(input);
  }
}

std::string bytes(std::initializer_list<unsigned> values) { return bytes_of(values); }

TEST(EncodingDecoders, Utf16PairsSurrogatesAndReplacesLoneOnes) {
  expect_decodes({
      {Encoding::Utf16Le, bytes({'A', 0, 0x60, 0x4F}), "A\xE4\xBD\xA0"},
      {Encoding::Utf16Be, bytes({0, 'A', 0x4F, 0x60}), "A\xE4\xBD\xA0"},
      {Encoding::Utf16Le, bytes({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
      {Encoding::Utf16Be, bytes({0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80"},
      {Encoding::Utf16Be, bytes({0xDB, 0xFF, 0xDF, 0xFF}), "\xF4\x8F\xBF\xBF"},
      {Encoding::Utf16Le, bytes({0x00, 0xDC, 'A', 0}), R + "A"},  // trail surrogate alone
      {Encoding::Utf16Le, bytes({0x3D, 0xD8, 'A', 0}), R + "A"},  // lead without trail
      {Encoding::Utf16Le, bytes({0x3D, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}), R + "\xF0\x9F\x98\x80"},
      {Encoding::Utf16Le, bytes({0x3D, 0xD8}), R},        // lead at the end
      {Encoding::Utf16Le, bytes({0x3D, 0xD8, 0x00}), R},  // and an odd byte: one error
      {Encoding::Utf16Be, bytes({0, 'A', 0}), "A" + R},   // odd byte at the end
      {Encoding::Utf16Le, bytes({'a', 0, 0xFE, 0xFF}), "a\xEF\xBF\xBE"},  // U+FFFE is a character
      {Encoding::Utf16Le, "", ""},
  });
}

TEST(EncodingDecoders, SingleByteAndUserDefinedMapEveryHighByte) {
  expect_decodes({
      {Encoding::Windows1252, "caf\xE9 \x80 \x81", "caf\xC3\xA9 \xE2\x82\xAC \xC2\x81"},
      {Encoding::Iso8859_8, "\xA1\xE0", R + "\xD7\x90"},  // A1 is unassigned
      {Encoding::Koi8R, "\xC1", "\xD0\xB0"},
      {Encoding::XUserDefined, "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
  });
}

TEST(EncodingDecoders, Gb18030HandlesTwoAndFourByteSequencesAndTheirErrors) {
  for (const Encoding encoding : {Encoding::Gb18030, Encoding::Gbk}) {
    expect_decodes({
        {encoding, "\xC4\xE3\xBA\xC3", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {encoding, "\x80", "\xE2\x82\xAC"},
        {encoding, "\xA3\xA0", "\xE3\x80\x80"},
        {encoding, "\xFF", R},
        {encoding, "\x81\x7F", R + "\x7F"},  // ASCII trail decoded afresh
        {encoding, "\x81\xFF", R},           // non-ASCII trail consumed
        {encoding, "\x81", R},
        {encoding, "\x81\x30", R},  // cut off: one error
        {encoding, "\x81\x30\x81", R},
        {encoding, "\x81\x30\x41", R + "0A"},
        {encoding, "\x81\x30\x81\x41",
         R + "0\xE4\xB8\x84"},  // the 81 41 after the digit is a character
        {encoding, "\x81\x30\x81\x30", "\xC2\x80"},
        {encoding, "\x81\x35\xF4\x37", "\xEE\x9F\x87"},  // pointer 7457: U+E7C7
        {encoding, "\x84\x31\xA4\x39", "\xEF\xBF\xBF"},  // pointer 39419: U+FFFF
        {encoding, "\x84\x31\xA5\x30", R},               // pointer 39420: none
        {encoding, "\x8F\x39\xFE\x39", R},  // last pointer below the supplementary planes
        {encoding, "\x90\x30\x81\x30", "\xF0\x90\x80\x80"},  // pointer 189000: U+10000
        {encoding, "\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},  // pointer 1237575: U+10FFFF
        {encoding, "\xE3\x32\x9A\x36", R},
        {encoding, "\xFE\x39\xFE\x39", R},
    });
  }
}

TEST(EncodingDecoders, Big5HandlesLettersWithMarksAndErrors) {
  expect_decodes({
      {Encoding::Big5, "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},
      {Encoding::Big5, "\x88\x62\x88\x64", "\xC3\x8A\xCC\x84\xC3\x8A\xCC\x8C"},
      {Encoding::Big5, "\x88\xA3\x88\xA5", "\xC3\xAA\xCC\x84\xC3\xAA\xCC\x8C"},
      {Encoding::Big5, "\x89\x40", "\xF0\xAA\x8E\xA9"},  // pointer 1256: plane 2
      {Encoding::Big5, "\x81\x40", R + "@"},             // pointer 0 has no entry
      {Encoding::Big5, "\xA4\x80", R},                   // 80 is no trail byte, and not ASCII
      {Encoding::Big5, "\x80", R},
      {Encoding::Big5, "\xFF", R},
      {Encoding::Big5, "a\xA4", "a" + R},
  });
}

TEST(EncodingDecoders, EucJpHandlesItsThreeKindsOfSequences) {
  expect_decodes({
      {Encoding::EucJp, "\xA4\xA2", "\xE3\x81\x82"},
      {Encoding::EucJp, "\x8E\xA1\x8E\xDF", "\xEF\xBD\xA1\xEF\xBE\x9F"},
      {Encoding::EucJp, "\x8F\xA2\xAF", "\xCB\x98"},  // jis0212 pointer 108
      {Encoding::EucJp, "\x8F\xA1\xA1", R},           // jis0212 pointer 0 has no entry
      {Encoding::EucJp, "\x8F\xA2\x41", R + "A"},
      {Encoding::EucJp, "\x8F\xA2", R},
      {Encoding::EucJp, "\x8F\x41", R + "A"},
      {Encoding::EucJp, "\x8E\xE0", R},
      {Encoding::EucJp, "\x8E\x41", R + "A"},
      {Encoding::EucJp, "\xA4\x41", R + "A"},
      {Encoding::EucJp, "\xA4", R},
      {Encoding::EucJp, "\x80\xA0\xFF", R + R + R},
  });
}

TEST(EncodingDecoders, ShiftJisHandlesKatakanaUserDefinedAreaAndErrors) {
  expect_decodes({
      {Encoding::ShiftJis, "\x82\xA0\x93\xFA", "\xE3\x81\x82\xE6\x97\xA5"},
      {Encoding::ShiftJis, "\x80", "\xC2\x80"},
      {Encoding::ShiftJis, "\xA1\xDF", "\xEF\xBD\xA1\xEF\xBE\x9F"},
      {Encoding::ShiftJis, "\xF0\x40", "\xEE\x80\x80"},  // first user-defined pointer: U+E000
      {Encoding::ShiftJis, "\xF9\xFC", "\xEE\x9D\x97"},  // last: U+E757
      {Encoding::ShiftJis, "\x85\x40", R + "@"},         // pointer 752 has no entry
      {Encoding::ShiftJis, "\x81\x20", R + " "},
      {Encoding::ShiftJis, "\x81\xFD", R},
      {Encoding::ShiftJis, "\x81", R},
      {Encoding::ShiftJis, "\xA0\xFD\xFE\xFF", R + R + R + R},
  });
}

TEST(EncodingDecoders, EucKrHandlesErrors) {
  expect_decodes({
      {Encoding::EucKr, "\xB0\xA1", "\xEA\xB0\x80"},
      {Encoding::EucKr, "\x81\x41", "\xEA\xB0\x82"},
      {Encoding::EucKr, "\xC9\xA1", R},  // pointer 13776 has no entry
      {Encoding::EucKr, "\x81\x20", R + " "},
      {Encoding::EucKr, "\x81", R},
      {Encoding::EucKr, "\x80\xFF", R + R},
  });
}

TEST(EncodingDecoders, Iso2022JpSwitchesStatesByEscapeSequences) {
  const std::string esc = "\x1B";
  expect_decodes({
      {Encoding::Iso2022Jp, "plain", "plain"},
      {Encoding::Iso2022Jp, esc + "$B\x24\x22" + esc + "(B!", "\xE3\x81\x82!"},
      {Encoding::Iso2022Jp, esc + "$@\x24\x22", "\xE3\x81\x82"},
      {Encoding::Iso2022Jp, esc + "(J\x5C\x7E" + esc + "(B\x5C\x7E", "\xC2\xA5\xE2\x80\xBE\\~"},
      {Encoding::Iso2022Jp, esc + "(I\x21\x5F", "\xEF\xBD\xA1\xEF\xBE\x9F"},
      {Encoding::Iso2022Jp, esc + "(B", ""},
      {Encoding::Iso2022Jp, "a" + esc + "(Bb" + esc + "(Bc", "abc"},
      // Two escape sequences with nothing between them.
      {Encoding::Iso2022Jp, esc + "(B" + esc + "(B", R},
      {Encoding::Iso2022Jp, esc + "$B" + esc + "(Bx", R + "x"},
      // Bytes that are not text in the current state.
      {Encoding::Iso2022Jp, "\x0E\x0F\x80", R + R + R},
      {Encoding::Iso2022Jp, esc + "(J\x0E", R},
      {Encoding::Iso2022Jp, esc + "(I\x60", R},
      {Encoding::Iso2022Jp, esc + "$B\n", R},
      {Encoding::Iso2022Jp, esc + "$B\x78\x79", R},  // pointer 8266 has no entry
      // Broken escape sequences: the bytes after ESC are decoded afresh.
      {Encoding::Iso2022Jp, esc, R},
      {Encoding::Iso2022Jp, esc + "X", R + "X"},
      {Encoding::Iso2022Jp, esc + "$", R + "$"},
      {Encoding::Iso2022Jp, esc + "(", R + "("},
      {Encoding::Iso2022Jp, esc + "$X", R + "$X"},
      {Encoding::Iso2022Jp, esc + "(B" + esc + "X", R + "X"},
      // In the two-byte state the byte after a broken escape is a lead byte.
      {Encoding::Iso2022Jp, esc + "$B" + esc + "$", R + R},
      // A character cut off by the end or by an escape sequence.
      {Encoding::Iso2022Jp, esc + "$B\x24", R},
      {Encoding::Iso2022Jp, esc + "$B\x24" + esc + "(Bz", R + "z"},
      {Encoding::Iso2022Jp, esc + "$B\x24\x0A", R},
  });
}

TEST(EncodingDecoders, ReplacementEncodingGivesOneReplacementForAnyInput) {
  expect_decodes({
      {Encoding::Replacement, "", ""},
      {Encoding::Replacement, "a", R},
      {Encoding::Replacement, std::string(1000, '\xFF'), R},
  });
}

// A chunk whose text is several times its size and far more than one
// piece of the decoder's buffer holds, in every decoder: the text comes out
// whole however many times the buffer fills.
TEST(EncodingDecoders, TextLargerThanTheOutputBufferComesOutWhole) {
  const DecodeCase units[] = {
      {Encoding::Utf8, "\xFF", R},
      {Encoding::Windows1252, "\x80", "\xE2\x82\xAC"},
      {Encoding::XUserDefined, "\xFF", "\xEF\x9F\xBF"},
      {Encoding::Gb18030, "\xFF", R},
      {Encoding::Big5, "\x88\x62", "\xC3\x8A\xCC\x84"},
      {Encoding::EucJp, "\xFF", R},
      {Encoding::ShiftJis, "\xFD", R},
      {Encoding::EucKr, "\xFF", R},
      {Encoding::Iso2022Jp, "\x0E", R},
      {Encoding::Utf16Le, bytes({0x00, 0xDC}), R},
  };
  for (const auto& [encoding, unit, one] : units) {
    std::string input;
    std::string want;
    for (int i = 0; i < 300000; ++i) {
      input += unit;
      want += one;
    }
    const std::string decoded = decode(input, encoding);
    EXPECT_EQ(decoded.size(), want.size()) << name(encoding);
    EXPECT_TRUE(decoded == want) << name(encoding);
  }
}

}  // namespace
}  // namespace tarlix::encoding
