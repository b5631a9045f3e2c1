// Every pointer of every index the decoders use, decoded through the public
// API from the bytes that address it, against copies of the Encoding
// Standard's own index files in tests/data/encoding/indexes/ (the decoder
// tables are generated from the same files, but the tests read them
// directly). Pointers without an entry must decode to U+FFFD, followed by
// the trail byte when that is ASCII, since an ASCII byte never belongs to a
// broken sequence.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::bytes_of;
using testing::hex;
using testing::kReplacement;
using testing::read_index;
using testing::utf8;

using Index = std::map<std::uint32_t, char32_t>;

// What the bytes of a pointer whose last byte is `trail` decode to.
std::string expected_for(const Index& index, std::uint32_t pointer, unsigned trail) {
  const auto entry = index.find(pointer);
  if (entry != index.end()) return utf8(entry->second);
  std::string text(kReplacement);
  if (trail < 0x80) text += static_cast<char>(trail);
  return text;
}

struct IndexCheck {
  std::size_t entries = 0;   // index entries met
  std::size_t pointers = 0;  // pointers decoded
};

// Decodes the bytes of every pointer in [0, end) and compares; `expected`
// may override the index for pointers the decoder handles apart from it.
IndexCheck check_pointers(Encoding encoding, const Index& index, std::uint32_t end,
                          const std::function<std::string(std::uint32_t)>& bytes_for,
                          const std::function<std::string(std::uint32_t, unsigned)>& expected) {
  IndexCheck check;
  for (std::uint32_t pointer = 0; pointer < end; ++pointer) {
    const std::string bytes = bytes_for(pointer);
    const std::string decoded = decode(bytes, encoding);
    const std::string want = expected(pointer, static_cast<unsigned char>(bytes.back()));
    EXPECT_EQ(hex(decoded), hex(want))
        << name(encoding) << " pointer " << pointer << " bytes " << hex(bytes);
    ++check.pointers;
    if (index.count(pointer)) ++check.entries;
  }
  return check;
}

void report(std::string_view what, const IndexCheck& check, std::size_t index_size) {
  EXPECT_EQ(check.entries, index_size)
      << what << ": some index entries lie outside the pointers decoded";
  std::cout << what << ": " << check.entries << " index entries, " << check.pointers
            << " pointers\n";
}

TEST(EncodingIndexes, SingleByteEncodingsDecodeEveryHighByteByTheirIndex) {
  const std::pair<Encoding, const char*> encodings[] = {
      {Encoding::Ibm866, "ibm866"},
      {Encoding::Iso8859_2, "iso-8859-2"},
      {Encoding::Iso8859_3, "iso-8859-3"},
      {Encoding::Iso8859_4, "iso-8859-4"},
      {Encoding::Iso8859_5, "iso-8859-5"},
      {Encoding::Iso8859_6, "iso-8859-6"},
      {Encoding::Iso8859_7, "iso-8859-7"},
      {Encoding::Iso8859_8, "iso-8859-8"},
      {Encoding::Iso8859_8I, "iso-8859-8"},
      {Encoding::Iso8859_10, "iso-8859-10"},
      {Encoding::Iso8859_13, "iso-8859-13"},
      {Encoding::Iso8859_14, "iso-8859-14"},
      {Encoding::Iso8859_15, "iso-8859-15"},
      {Encoding::Iso8859_16, "iso-8859-16"},
      {Encoding::Koi8R, "koi8-r"},
      {Encoding::Koi8U, "koi8-u"},
      {Encoding::Macintosh, "macintosh"},
      {Encoding::Windows874, "windows-874"},
      {Encoding::Windows1250, "windows-1250"},
      {Encoding::Windows1251, "windows-1251"},
      {Encoding::Windows1252, "windows-1252"},
      {Encoding::Windows1253, "windows-1253"},
      {Encoding::Windows1254, "windows-1254"},
      {Encoding::Windows1255, "windows-1255"},
      {Encoding::Windows1256, "windows-1256"},
      {Encoding::Windows1257, "windows-1257"},
      {Encoding::Windows1258, "windows-1258"},
      {Encoding::XMacCyrillic, "x-mac-cyrillic"},
  };
  std::string ascii;
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  std::size_t entries = 0;
  for (const auto& [encoding, index_name] : encodings) {
    const auto index = read_index(index_name);
    const auto check = check_pointers(
        encoding, index, 128, [](std::uint32_t p) { return bytes_of({0x80 + p}); },
        [&](std::uint32_t p, unsigned) {
          return index.count(p) ? utf8(index.at(p)) : std::string(kReplacement);
        });
    EXPECT_EQ(check.entries, index.size()) << index_name;
    entries += check.entries;
    // ASCII stands for itself in every one of them.
    EXPECT_EQ(decode(ascii, encoding), ascii) << index_name;
  }
  std::cout << "single-byte: " << entries << " index entries in " << std::size(encodings)
            << " encodings\n";
}

TEST(EncodingIndexes, Gb18030AndGbkDecodeEveryTwoBytePointer) {
  const auto index = read_index("gb18030");
  const auto bytes_for = [](std::uint32_t p) {
    const unsigned trail = p % 190;
    return bytes_of({0x81 + p / 190, trail + (trail < 0x3F ? 0x40u : 0x41u)});
  };
  const auto expected = [&](std::uint32_t p, unsigned trail) {
    return expected_for(index, p, trail);
  };
  report("gb18030", check_pointers(Encoding::Gb18030, index, 126 * 190, bytes_for, expected),
         index.size());
  report("GBK", check_pointers(Encoding::Gbk, index, 126 * 190, bytes_for, expected), index.size());
}

// The four bytes of a gb18030 four-byte pointer.
std::string four_bytes_of(std::uint32_t pointer) {
  return bytes_of({0x81 + pointer / 12600, 0x30 + pointer / 1260 % 10, 0x81 + pointer / 10 % 126,
                   0x30 + pointer % 10});
}

// The code point of a four-byte pointer by the ranges index, or 0 for
// none: pointers 39420 to 188999 and above 1237575 have none, pointer 7457
// is U+E7C7, and any other counts on from the last range that starts at or
// below it.
char32_t ranges_code_point(const Index& ranges, std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  const auto range = std::prev(ranges.upper_bound(pointer));
  return range->second + (pointer - range->first);
}

TEST(EncodingIndexes, Gb18030DecodesEveryFourBytePointer) {
  const auto ranges = read_index("gb18030-ranges");
  // Each four-byte sequence decodes to one character or one U+FFFD and
  // consumes all its bytes, so the pointers are decoded in one input.
  std::string input;
  std::string want;
  std::size_t characters = 0;
  const auto add = [&](std::uint32_t pointer) {
    input += four_bytes_of(pointer);
    const char32_t code_point = ranges_code_point(ranges, pointer);
    want += code_point != 0 ? utf8(code_point) : std::string(kReplacement);
    if (code_point != 0) ++characters;
  };
  for (std::uint32_t pointer = 0; pointer <= 39419; ++pointer) add(pointer);
  for (std::uint32_t pointer = 189000; pointer <= 1237575; ++pointer) add(pointer);
  // A sample of the pointers without a code point, up to the last one the
  // bytes can form (FE 39 FE 39).
  for (std::uint32_t pointer = 39420; pointer < 189000; pointer += 997) add(pointer);
  for (const std::uint32_t pointer : {188999u, 1237576u, 1587599u}) add(pointer);

  const std::string decoded = decode(input, Encoding::Gb18030);
  if (decoded != want) {
    // Find the first pointer that decodes wrong, one at a time.
    for (std::size_t at = 0; at < input.size(); at += 4) {
      const std::string bytes = input.substr(at, 4);
      const auto byte = [&bytes](std::size_t i) -> std::uint32_t {
        return static_cast<unsigned char>(bytes[i]);
      };
      const std::uint32_t pointer =
          (((byte(0) - 0x81) * 10 + (byte(1) - 0x30)) * 126 + (byte(2) - 0x81)) * 10 +
          (byte(3) - 0x30);
      const char32_t code_point = ranges_code_point(ranges, pointer);
      const std::string one = code_point != 0 ? utf8(code_point) : std::string(kReplacement);
      ASSERT_EQ(hex(decode(bytes, Encoding::Gb18030)), hex(one)) << "pointer " << pointer;
    }
    FAIL() << "the pointers decode right one at a time but not together";
  }
  std::cout << "gb18030 ranges: " << ranges.size() << " ranges, " << input.size() / 4
            << " pointers, " << characters << " characters\n";
}

TEST(EncodingIndexes, Big5DecodesEveryPointer) {
  const auto index = read_index("big5");
  // Four pointers without an index entry stand for a letter with a
  // combining mark.
  const std::map<std::uint32_t, std::string> letters_with_marks = {{1133, "\xC3\x8A\xCC\x84"},
                                                                   {1135, "\xC3\x8A\xCC\x8C"},
                                                                   {1164, "\xC3\xAA\xCC\x84"},
                                                                   {1166, "\xC3\xAA\xCC\x8C"}};
  const auto check = check_pointers(
      Encoding::Big5, index, 126 * 157,
      [](std::uint32_t p) {
        const unsigned trail = p % 157;
        return bytes_of({0x81 + p / 157, trail + (trail < 0x3F ? 0x40u : 0x62u)});
      },
      [&](std::uint32_t p, unsigned trail) {
        const auto pair = letters_with_marks.find(p);
        return pair != letters_with_marks.end() ? pair->second : expected_for(index, p, trail);
      });
  report("Big5", check, index.size());
}

TEST(EncodingIndexes, EucKrDecodesEveryPointer) {
  const auto index = read_index("euc-kr");
  const auto check = check_pointers(
      Encoding::EucKr, index, 126 * 190,
      [](std::uint32_t p) {
        return bytes_of({0x81 + p / 190, 0x41 + p % 190});
      },
      [&](std::uint32_t p, unsigned trail) { return expected_for(index, p, trail); });
  report("EUC-KR", check, index.size());
}

TEST(EncodingIndexes, Jis0208DecodesThroughEucJpIso2022JpAndShiftJis) {
  const auto index = read_index("jis0208");
  const auto expected = [&](std::uint32_t p, unsigned trail) {
    return expected_for(index, p, trail);
  };

  const auto euc_jp = check_pointers(
      Encoding::EucJp, index, 94 * 94,
      [](std::uint32_t p) {
        return bytes_of({0xA1 + p / 94, 0xA1 + p % 94});
      },
      expected);
  std::cout << "jis0208 via EUC-JP: " << euc_jp.entries << " index entries, " << euc_jp.pointers
            << " pointers\n";

  // In ISO-2022-JP a pointer without an entry consumes both of its bytes.
  const auto iso_2022_jp = check_pointers(
      Encoding::Iso2022Jp, index, 94 * 94,
      [](std::uint32_t p) {
        return bytes_of({0x1B, '$', 'B', 0x21 + p / 94, 0x21 + p % 94});
      },
      [&](std::uint32_t p, unsigned) {
        return index.count(p) ? utf8(index.at(p)) : std::string(kReplacement);
      });
  EXPECT_EQ(iso_2022_jp.entries, euc_jp.entries);
  std::cout << "jis0208 via ISO-2022-JP: " << iso_2022_jp.entries << " index entries, "
            << iso_2022_jp.pointers << " pointers\n";

  // Shift_JIS reaches every pointer; rows 95 to 114 are the user-defined
  // area and decode to private use code points.
  const auto shift_jis = check_pointers(
      Encoding::ShiftJis, index, 60 * 188,
      [](std::uint32_t p) {
        const unsigned lead = p / 188;
        const unsigned trail = p % 188;
        return bytes_of(
            {lead + (lead < 0x1F ? 0x81u : 0xC1u), trail + (trail < 0x3F ? 0x40u : 0x41u)});
      },
      [&](std::uint32_t p, unsigned trail) {
        return p >= 8836 && p <= 10715 ? utf8(0xE000 + (p - 8836)) : expected_for(index, p, trail);
      });
  report("jis0208 via Shift_JIS", shift_jis, index.size());
}

TEST(EncodingIndexes, Jis0212DecodesThroughEucJp) {
  const auto index = read_index("jis0212");
  const auto check = check_pointers(
      Encoding::EucJp, index, 94 * 94,
      [](std::uint32_t p) {
        return bytes_of({0x8F, 0xA1 + p / 94, 0xA1 + p % 94});
      },
      [&](std::uint32_t p, unsigned trail) { return expected_for(index, p, trail); });
  report("jis0212 via EUC-JP", check, index.size());
}

}  // namespace
}  // namespace tarlix::encoding
