// Byte order mark sniffing and the charset of a Content-Type value. The
// byte order mark cases are also decoded split into chunks at every point,
// so the mark is split too.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "encoding/encoding.hpp"
#include "test_support.hpp"

namespace tarlix::encoding {
namespace {

using testing::hex;
using testing::split_mismatch;

// The replacement character as a std::string, so expected text can be built with +.
const std::string R(testing::kReplacement);

// Input bytes, the encoding used when no byte order mark is found, and the expected UTF-8 text.
struct BomCase {
  std::string input;
  Encoding fallback;
  std::string decoded;
};

TEST(EncodingByteOrderMark, OverridesTheFallbackAndIsRemoved) {
  // A mark overrides the fallback, even Replacement. With the ShiftJis fallback, 82 A0 after a
  // UTF-8 mark gives two replacements because it is then read as UTF-8. Cases with NULs pass an
  // explicit length.
  const BomCase cases[] = {
      {"\xEF\xBB\xBF"
       "abc",
       Encoding::ShiftJis, "abc"},
      {"\xEF\xBB\xBF"
       "\x82\xA0",
       Encoding::ShiftJis, R + R},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       Encoding::Utf8, "a"},
      {std::string("\xFE\xFF\0a", 4), Encoding::Windows1252, "a"},
      {std::string("\xFE\xFF\0a", 4), Encoding::Utf16Le, "a"},
      {"\xEF\xBB\xBF"
       "x",
       Encoding::Replacement, "x"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", Encoding::Utf8, "\xEF\xBB\xBF"},  // only the first one goes
      {"\xEF\xBB\xBF", Encoding::Utf8, ""},
      {"\xFF\xFE", Encoding::Gbk, ""},
      {"\xEF\xBB\xBF\xFF", Encoding::Utf8, R},
      {"\xEF\xBB\xBF\xE4\xBD\xA0", Encoding::ShiftJis, "\xE4\xBD\xA0"},
      {std::string("\xFF\xFE"
                   "=\xD8\x00\xDE",
                   6),
       Encoding::Utf8, "\xF0\x9F\x98\x80"},
  };
  for (const auto& [input, fallback, decoded] : cases) {
    // Hex output shows mismatched bytes readably; split_mismatch must return an empty string.
    EXPECT_EQ(hex(decode(input, fallback)), hex(decoded))
        << hex(input) << " with " << name(fallback);
    EXPECT_EQ(split_mismatch(input, fallback, decoded), "")
        << hex(input) << " with " << name(fallback);
  }
}

TEST(EncodingByteOrderMark, IncompleteMarkIsDecodedByTheFallback) {
  // Some bytes only begin a mark and are then ended by the input's end or by a byte that does not
  // continue it. These go to the fallback. EF BB becomes two windows-1252 characters but one UTF-8
  // replacement, as a cut-off sequence. In FF FF, the second FF does not complete FF FE, so each
  // byte is malformed UTF-8.
  const BomCase cases[] = {
      {"\xEF\xBB", Encoding::Utf8, R},
      {"\xEF\xBB"
       "a",
       Encoding::Utf8, R + "a"},
      {"\xEF\xBB", Encoding::Windows1252, "\xC3\xAF\xC2\xBB"},
      {"\xFF", Encoding::Utf16Le, R},
      {"\xFE", Encoding::Windows1252, "\xC3\xBE"},
      {"\xFF\xFF", Encoding::Utf8, R + R},
      {"\xEF", Encoding::Utf8, R},
  };
  for (const auto& [input, fallback, decoded] : cases) {
    EXPECT_EQ(hex(decode(input, fallback)), hex(decoded))
        << hex(input) << " with " << name(fallback);
    EXPECT_EQ(split_mismatch(input, fallback, decoded), "")
        << hex(input) << " with " << name(fallback);
  }
}

TEST(EncodingContentType, ReadsTheCharsetParameterOfAMimeType) {
  // Type and parameter names match without regard to case, and the value keeps its case. Quotes
  // and backslash escapes are removed, and an unclosed quote runs to the end. The first non-empty
  // charset wins. A malformed MIME type gives nullopt. The final case needs its explicit length 23
  // to keep the NUL.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"text/html; charset=utf-8", "utf-8"},
      {"text/html;charset=GBK", "GBK"},
      {"TEXT/HTML; CHARSET=Shift_JIS", "Shift_JIS"},
      {"  text/html ;\tcharset=euc-kr  ", "euc-kr"},
      {"text/html; foo=bar; charset=big5", "big5"},
      {"text/html; foo; charset=big5", "big5"},
      {"text/html; =x; charset=big5", "big5"},
      {"text/html; charset=\"gbk\"", "gbk"},
      {"text/html; charset=\"g\\bk\" ; x=y", "gbk"},
      {"text/html; charset=\"a;b\"", "a;b"},
      {"text/html; charset=\"gbk", "gbk"},
      {"text/html; charset=\"gbk\\", "gbk\\"},
      {"text/html; charset=\"\"", ""},
      {"text/html; charset=latin1; charset=gbk", "latin1"},  // the first one counts
      {"text/html; charset=; charset=gbk", "gbk"},           // an empty value is no parameter
      {"text/html; charset=utf 8", "utf 8"},
      {"text/html", std::nullopt},
      {"text/html; charset", std::nullopt},
      {"text/html; charset=", std::nullopt},
      {"text/html; charset =utf-8", std::nullopt},  // the name is "charset "
      {"", std::nullopt},
      {"charset=utf-8", std::nullopt},
      {"text; charset=utf-8", std::nullopt},
      {"text/; charset=utf-8", std::nullopt},
      {"/html; charset=utf-8", std::nullopt},
      {"text/html x; charset=utf-8", std::nullopt},
      {"te(xt/html; charset=utf-8", std::nullopt},
      // Only tabs and the printable ASCII characters may appear.
      {"text/html; charset=gbk\x7F", std::nullopt},
      {"text/html; charset=gbk\r\n", std::nullopt},
      {"text/html; charset=\xC3\xA9", std::nullopt},
      {std::string_view("text/html; charset=gbk\0", 23), std::nullopt},
  };
  for (const auto& [value, charset] : cases) {
    // The value is quoted so that leading and trailing whitespace shows.
    EXPECT_EQ(charset_parameter(value), charset) << "'" << value << "'";
  }
}

}  // namespace
}  // namespace tarlix::encoding
