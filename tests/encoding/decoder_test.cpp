// The streaming Decoder and Utf8Validator: text that does not depend on
// where the chunks are split, the error flag, the settling of the encoding
// by a byte order mark, and how text reaches the sink (views into the
// chunk where the input already is the text, one piece per chunk
// otherwise).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/decoder.hpp"
#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::bytes_of;
using testing::decode_in_chunks;
using testing::hex;
using testing::RecordingSink;
using testing::split_mismatch;

const std::string R(testing::kReplacement);
const std::string kEsc = "\x1B";

struct StreamCase {
  const char* what;
  Encoding fallback;
  std::string input;
  std::string decoded;
};

// Inputs of several characters in every kind of decoder, whose sequences
// and escape sequences end up cut by chunk boundaries at each of their
// bytes, once or twice.
TEST(EncodingDecoder, TextIsTheSameWhereverTheChunksAreSplit) {
  const StreamCase cases[] = {
      {"UTF-8 characters of 2, 3 and 4 bytes", Encoding::Utf8,
       "a\xC3\xA9\xE4\xBD\xA0"
       "b\xF0\x9F\x98\x80",
       "a\xC3\xA9\xE4\xBD\xA0"
       "b\xF0\x9F\x98\x80"},
      {"UTF-8 broken by the next chunk's byte", Encoding::Utf8,
       "\xF0\x9F\x98"
       "A\xE4\xBD\xC3\xA9",
       R + "A" + R + "\xC3\xA9"},
      {"UTF-8 cut off by the end", Encoding::Utf8, "ok\xF0\x9F\x98", "ok" + R},
      {"UTF-8 byte order mark, then a character", Encoding::ShiftJis, "\xEF\xBB\xBF\xE4\xBD\xA0",
       "\xE4\xBD\xA0"},
      {"a byte order mark's start is text", Encoding::Windows1252,
       "\xEF\xBB"
       "a",
       "\xC3\xAF\xC2\xBB"
       "a"},
      {"UTF-16LE byte order mark and a surrogate pair", Encoding::Utf8,
       bytes_of({0xFF, 0xFE, 0x60, 0x4F, 0x3D, 0xD8, 0x00, 0xDE}), "\xE4\xBD\xA0\xF0\x9F\x98\x80"},
      {"UTF-16BE byte order mark and a lone lead surrogate", Encoding::Utf8,
       bytes_of({0xFE, 0xFF, 0xD8, 0x3D, 0x00, 0x41, 0xD8}), R + "A" + R},
      {"UTF-16LE lead surrogate and an odd byte at the end", Encoding::Utf16Le,
       bytes_of({0x41, 0x00, 0x3D, 0xD8, 0x00}), "A" + R},
      {"gb18030 two- and four-byte characters", Encoding::Gb18030, "\xC4\xE3\x81\x30\x81\x30\x80",
       "\xE4\xBD\xA0\xC2\x80\xE2\x82\xAC"},
      {"gb18030 four bytes broken at the third", Encoding::Gb18030, "\x81\x30\x41\xC4\xE3",
       R + "0A\xE4\xBD\xA0"},
      {"gb18030 lead bytes left at the end", Encoding::Gbk, "a\x81\x30\x81", "a" + R},
      {"Big5 letter with mark and a lone trailing lead", Encoding::Big5, "\x88\x62\xA4\xA4\xA4",
       "\xC3\x8A\xCC\x84\xE4\xB8\xAD" + R},
      {"EUC-JP of three kinds and a cut-off JIS X 0212", Encoding::EucJp,
       "\x8F\xA2\xAF\x8E\xA1\xA4\xA2\x8F\xA2", "\xCB\x98\xEF\xBD\xA1\xE3\x81\x82" + R},
      {"Shift_JIS with katakana and a lone trailing lead", Encoding::ShiftJis, "\x82\xA0\xA1\x81",
       "\xE3\x81\x82\xEF\xBD\xA1" + R},
      {"EUC-KR with an ASCII trail and a lone trailing lead", Encoding::EucKr,
       "\xB0\xA1\x81\x20\xB0", "\xEA\xB0\x80" + R + " " + R},
      {"ISO-2022-JP switching four times", Encoding::Iso2022Jp,
       kEsc + "$B\x24\x22" + kEsc + "(Ba" + kEsc + "(J\x5C" + kEsc + "(I\x21",
       "\xE3\x81\x82"
       "a\xC2\xA5\xEF\xBD\xA1"},
      // The '$' and 'X' after the broken escape form a two-byte character
      // (jis0208 pointer 337, U+3078).
      {"ISO-2022-JP broken escape in the two-byte state", Encoding::Iso2022Jp,
       kEsc + "$B" + kEsc + "$X", R + "\xE3\x81\xB8"},
      {"ISO-2022-JP broken escape in the Roman state", Encoding::Iso2022Jp,
       kEsc + "(J" + kEsc + "$X\x5C", R + "$X\xC2\xA5"},
      {"ISO-2022-JP escapes in a row, and one cut off", Encoding::Iso2022Jp,
       kEsc + "(B" + kEsc + "(Bz" + kEsc + "$", R + "z" + R + "$"},
      {"ISO-2022-JP character cut off by the end", Encoding::Iso2022Jp, kEsc + "$B\x24\x22\x24",
       "\xE3\x81\x82" + R},
      {"windows-1252", Encoding::Windows1252, "caf\xE9 \x81", "caf\xC3\xA9 \xC2\x81"},
      {"x-user-defined", Encoding::XUserDefined, "a\x80\xFF", "a\xEF\x9E\x80\xEF\x9F\xBF"},
      {"replacement", Encoding::Replacement, "abc", R},
  };
  for (const auto& [what, fallback, input, decoded] : cases) {
    EXPECT_EQ(hex(decode(input, fallback)), hex(decoded)) << what;
    EXPECT_EQ(split_mismatch(input, fallback, decoded), "") << what;
  }
}

struct ErrorCase {
  Encoding fallback;
  std::string input;
  bool had_errors;
};

TEST(EncodingDecoder, HadErrorsTellsWhetherMalformedInputBecameReplacementCharacters) {
  const ErrorCase cases[] = {
      {Encoding::Utf8, "", false},
      {Encoding::Utf8, "plain \xE4\xBD\xA0", false},
      {Encoding::Utf8, "a\xEF\xBF\xBD", false},  // U+FFFD in the input is a character
      {Encoding::Utf8, "\xEF\xBB\xBF", false},
      {Encoding::Utf8,
       "a\xFF"
       "b",
       true},
      {Encoding::Utf8, "a\xE4\xBD", true},  // known only at the end
      {Encoding::Gbk, "\xC4\xE3", false},
      {Encoding::Gb18030, "\x84\x31\xA4\x37", false},  // U+FFFD by the four-byte ranges
      {Encoding::Gbk, "\xC4", true},
      {Encoding::Windows1253, "\xAA", true},  // unassigned
      {Encoding::Windows1253, "\xE1", false},
      {Encoding::Utf16Le, std::string("a\0", 2), false},
      {Encoding::Utf16Le, "a", true},
      {Encoding::Iso2022Jp, "plain", false},
      {Encoding::Iso2022Jp, kEsc + "(B" + kEsc + "(B", true},
      {Encoding::Replacement, "", false},
      {Encoding::Replacement, "x", true},
      {Encoding::Big5, "\xA4\xA4", false},
      {Encoding::Big5, "\x81\x40", true},
  };
  for (const auto& [fallback, input, had_errors] : cases) {
    for (const std::vector<std::size_t>& sizes : {std::vector<std::size_t>{1 << 20}, {1, 0}}) {
      bool errors = !had_errors;
      decode_in_chunks(input, fallback, sizes, &errors);
      EXPECT_EQ(errors, had_errors)
          << name(fallback) << ": " << hex(input) << " in chunks of " << sizes[0];
    }
  }
}

TEST(EncodingDecoder, EncodingIsSettledByTheFirstBytes) {
  RecordingSink sink;
  Decoder bom(Encoding::ShiftJis);
  bom.decode("\xFF", sink);
  EXPECT_EQ(bom.encoding(), Encoding::ShiftJis) << "FF may begin a byte order mark";
  bom.decode("\xFE", sink);
  EXPECT_EQ(bom.encoding(), Encoding::Utf16Le);

  Decoder text(Encoding::ShiftJis);
  text.decode("<", sink);
  EXPECT_EQ(text.encoding(), Encoding::ShiftJis);
  EXPECT_EQ(sink.text, "<") << "no byte order mark begins with '<', so it is decoded at once";

  Decoder short_stream(Encoding::Windows1252);
  short_stream.decode("\xEF\xBB", sink);
  EXPECT_EQ(sink.text, "<") << "EF BB is held back";
  short_stream.finish(sink);
  EXPECT_EQ(short_stream.encoding(), Encoding::Windows1252);
  EXPECT_EQ(sink.text, "<\xC3\xAF\xC2\xBB");
}

TEST(EncodingDecoder, WellFormedUtf8ReachesTheSinkAsViewsIntoTheChunk) {
  const std::string first = "<p>caf\xC3\xA9 \xE4\xBD";    // ends inside a character
  const std::string second = "\xA0</p>\xF0\x9F\x98\x80";  // completes it
  const std::string third = "\xEF\xBF\xBD and more";
  RecordingSink sink;
  Decoder decoder(Encoding::Utf8);
  decoder.decode(first, sink);
  decoder.decode(second, sink);
  decoder.decode(third, sink);
  decoder.finish(sink);
  EXPECT_EQ(sink.text, first + second + third);
  EXPECT_FALSE(decoder.had_errors());
  ASSERT_EQ(sink.pieces.size(), 4u);
  EXPECT_EQ(sink.views[0], first.data());
  EXPECT_EQ(sink.pieces[0], "<p>caf\xC3\xA9 ");
  EXPECT_EQ(sink.pieces[1], "\xE4\xBD\xA0") << "the completed character is the only copy";
  EXPECT_EQ(sink.views[2], second.data() + 1);
  EXPECT_EQ(sink.views[3], third.data());

  // After a byte order mark, and before a malformed byte.
  const std::string marked = "\xEF\xBB\xBF<html>\xFF";
  RecordingSink marked_sink;
  Decoder marked_decoder(Encoding::Utf8);
  marked_decoder.decode(marked, marked_sink);
  marked_decoder.finish(marked_sink);
  EXPECT_EQ(marked_sink.text, "<html>" + R);
  ASSERT_FALSE(marked_sink.views.empty());
  EXPECT_EQ(marked_sink.views[0], marked.data() + 3);
}

TEST(EncodingDecoder, AsciiChunksReachTheSinkAsViewsInEveryAsciiCompatibleEncoding) {
  const std::string ascii = "<!DOCTYPE html><title>plain</title>";
  for (const Encoding encoding :
       {Encoding::Utf8, Encoding::Windows1252, Encoding::Gbk, Encoding::ShiftJis, Encoding::EucKr,
        Encoding::Big5, Encoding::EucJp, Encoding::XUserDefined}) {
    RecordingSink sink;
    Decoder decoder(encoding);
    decoder.decode(ascii, sink);
    decoder.decode(ascii, sink);
    decoder.finish(sink);
    ASSERT_EQ(sink.pieces.size(), 2u) << name(encoding);
    EXPECT_EQ(sink.views[0], ascii.data()) << name(encoding);
    EXPECT_EQ(sink.views[1], ascii.data()) << name(encoding);
  }
}

// GBK text: a character (C4 E3 "ni") after every ASCII byte.
std::string gbk_text(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "a\xC4\xE3";
  text.resize(size - size % 3);
  return text;
}

TEST(EncodingDecoder, DecodedTextLeavesTheBufferOncePerChunk) {
  const std::string chunk = gbk_text(256 * 1024);
  RecordingSink sink;
  Decoder decoder(Encoding::Gbk);
  for (int i = 0; i < 3; ++i) decoder.decode(chunk, sink);
  decoder.finish(sink);
  EXPECT_EQ(sink.pieces.size(), 3u);
  EXPECT_EQ(sink.text.size(), 3 * (chunk.size() / 3 * 4));  // 'a' and a 3-byte character
}

// Pieces of a chunk larger than the buffer holds must each end at a
// character boundary: the byte after a piece never continues a character.
TEST(EncodingDecoder, PiecesOfALargeChunkEndAtCharacterBoundaries) {
  std::string mislabelled;  // malformed UTF-8 between well-formed runs
  while (mislabelled.size() < (1 << 20))
    mislabelled += "\xE4\xBD\xA0\xE5\xA5\xBD\xF0\x9F\x98\x80\xFF";
  const StreamCase cases[] = {
      {"GBK", Encoding::Gbk, gbk_text(1 << 20), ""},
      {"malformed UTF-8", Encoding::Utf8, mislabelled, ""},
  };
  for (const auto& [what, fallback, input, unused] : cases) {
    RecordingSink sink;
    Decoder decoder(fallback);
    decoder.decode(input, sink);
    decoder.finish(sink);
    EXPECT_GT(sink.pieces.size(), 1u) << what;
    std::size_t end = 0;
    for (const std::string& piece : sink.pieces) {
      end += piece.size();
      if (end < sink.text.size()) {
        EXPECT_NE(static_cast<unsigned char>(sink.text[end]) & 0xC0, 0x80)
            << what << ": piece ends at " << end;
      }
    }
    EXPECT_EQ(sink.text, decode(input, fallback)) << what;
  }
}

struct ValidityCase {
  std::string input;
  bool valid;
};

// Each input under every split into two and three chunks and one byte at a
// time.
TEST(EncodingUtf8Validator, GivesTheSameVerdictForEverySplit) {
  const ValidityCase cases[] = {
      {"", true},
      {"plain", true},
      {"\xEF\xBB\xBF"
       "bom",
       true},  // a byte order mark is an ordinary character here
      {"\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", true},
      {"\xEF\xBF\xBD", true},
      {"a\xE4\xBD", false},  // cut off by the end
      {"\xF0\x9F\x98", false},
      {"\xE4"
       "A\xBD",
       false},                      // broken by an ASCII byte
      {"\xE0\x80\x80", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xFF"
       "abc",
       false},
      {"abc\x80", false},
      {"\xC3\xA9\xC3", false},
  };
  for (const auto& [input, valid] : cases) {
    const std::size_t n = input.size();
    std::vector<std::vector<std::size_t>> splits = {{1, 0}, {n}};
    for (std::size_t a = 0; a <= n; ++a) {
      for (std::size_t b = 0; a + b <= n; ++b) splits.push_back({a, b, n - a - b});
    }
    for (const auto& sizes : splits) {
      Utf8Validator validator;
      std::size_t at = 0;
      for (std::size_t turn = 0; at < n; ++turn) {
        const std::size_t size = std::min(sizes[turn % sizes.size()], n - at);
        validator.update(std::string_view(input).substr(at, size));
        at += size;
      }
      EXPECT_EQ(validator.finish(), valid) << hex(input) << " split after " << sizes[0];
    }
  }
}

}  // namespace
}  // namespace tarlix::encoding
