// The HTTP token set over every byte against RFC 9110's list, and the
// quoted-string reader on a table of strings.
#include "text/http_syntax.hpp"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tarlix::text {
namespace {

TEST(HttpToken, HoldsExactlyTheTcharsOfRfc9110) {
  // tchar = "!" / "#" / "$" / "%" / "&" / "'" / "*" / "+" / "-" / "." /
  //         "^" / "_" / "`" / "|" / "~" / DIGIT / ALPHA
  const std::string_view symbols = "!#$%&'*+-.^_`|~";
  for (int c = 0; c < 256; ++c) {
    const bool tchar =
        c < 0x80 && (std::isalnum(c) != 0 || symbols.find(static_cast<char>(c)) != symbols.npos);
    EXPECT_EQ(kHttpTokenChars.contains(static_cast<char>(c)), tchar) << c;
  }
  EXPECT_TRUE(is_http_token("text"));
  EXPECT_TRUE(is_http_token("x-frame-options"));
  EXPECT_FALSE(is_http_token(""));
  EXPECT_FALSE(is_http_token("text/html"));
  EXPECT_FALSE(is_http_token("a b"));
  EXPECT_EQ(http_token_end("max-age=31536000", 0), 7u);
  EXPECT_EQ(http_token_end("max-age=31536000", 7), 7u);  // no token at "="
  EXPECT_EQ(http_token_end("max-age", 4), 7u);
}

TEST(ReadHttpQuotedString, ResolvesEscapesAndSaysWhetherItEnded) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t start;
    bool closed;
    std::string content;
    std::size_t end;
  };
  const Case cases[] = {
      {"a plain string", R"("utf-8";x)", 0, true, "utf-8", 7},
      {"from inside a value", R"(a="b, c", d)", 2, true, "b, c", 8},
      {"an escaped quote and backslash", R"("a\"b\\c")", 0, true, R"(a"b\c)", 9},
      {"an escape takes any byte", "\"a\\xb\"", 0, true, "axb", 6},
      {"empty", R"("")", 0, true, "", 2},
      {"no closing quote", R"("abc)", 0, false, "abc", 4},
      {"a backslash at the end is content", "\"ab\\", 0, false, "ab\\", 4},
      {"an escaped quote at the end", R"("ab\")", 0, false, R"(ab")", 5},
      {"controls and high bytes are content", "\"\t\x01\xC3\xA9\"", 0, true, "\t\x01\xC3\xA9", 6},
  };
  for (const Case& test : cases) {
    std::size_t pos = test.start;
    std::string content;
    EXPECT_EQ(read_http_quoted_string(test.text, pos, &content), test.closed) << test.what;
    EXPECT_EQ(content, test.content) << test.what;
    EXPECT_EQ(pos, test.end) << test.what;
    std::size_t skipped = test.start;  // without content: the same end
    read_http_quoted_string(test.text, skipped);
    EXPECT_EQ(skipped, test.end) << test.what;
  }
}

}  // namespace
}  // namespace tarlix::text
