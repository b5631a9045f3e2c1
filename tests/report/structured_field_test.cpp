// Structured field values (RFC 8941): which values are Dictionaries, and
// the Token of an Item. The valid values are the RFC's own examples.
#include "report/structured_field.hpp"

#include <gtest/gtest.h>

namespace tarlix::report {
namespace {

TEST(StructuredField, TellsDictionariesFromOtherText) {
  struct Case {
    const char* value;
    bool dictionary;
  };
  const Case cases[] = {
      // Examples from RFC 8941.
      {"en=\"Applepie\", da=:w4ZibGV0w6ZydGU=:", true},
      {"a=?0, b, c; foo=bar", true},
      {"rating=1.5, feelings=(joy sadness)", true},
      {"a=(1 2), b=3, c=4;aa=bb, d=(5 6);valid", true},
      {"foo=1, bar=2", true},
      {"", true},  // an empty Dictionary
      {"  a=1  ", true},
      {"a=1,\tb=2", true},  // tabs are allowed around commas
      {"geolocation=(), camera=(self \"https://a.example\")", true},
      {"*=1, a*b.c_d-e=?1", true},
      {"a=-999999999999999, b=-999999999999.999", true},
      // Not Dictionaries.
      {"a=1,", false},  // a trailing comma
      {"A=1", false},   // keys are lower case
      {"1a=1", false},
      {"a=1 b=2", false},
      {"a=(1 2", false},  // an unclosed inner list
      {"a=(1  2)x", false},
      {"a=\"unterminated", false},
      {"a=\"bad \\x escape\"", false},
      {"a=\"caf\xC3\xA9\"", false},  // strings are ASCII
      {"a=:not base64!:", false},
      {"a=?2", false},
      {"a=1.2345", false},  // at most three fraction digits
      {"a=1.", false},
      {"a=1234567890123456", false},  // at most fifteen digits
      {"a=1234567890123.1", false},   // at most twelve before the point
      {"a=-", false},
      {"a=1;B=2", false},
      {"a=1;", false},
      {"geolocation 'none'", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_structured_dictionary(c.value), c.dictionary) << c.value;
  }
}

TEST(StructuredField, GivesTheTokenOfAnItem) {
  EXPECT_EQ(structured_item_token("same-origin"), "same-origin");
  EXPECT_EQ(structured_item_token(" same-origin; report-to=\"x\" "), "same-origin");
  EXPECT_EQ(structured_item_token("foo123/456"), "foo123/456");
  EXPECT_EQ(structured_item_token("*a:b"), "*a:b");
  EXPECT_EQ(structured_item_token("\"same-origin\""), std::nullopt);  // a String
  EXPECT_EQ(structured_item_token("42"), std::nullopt);
  EXPECT_EQ(structured_item_token("same-origin, unsafe-none"), std::nullopt);
  EXPECT_EQ(structured_item_token("same-origin;"), std::nullopt);
  EXPECT_EQ(structured_item_token(""), std::nullopt);
}

}  // namespace
}  // namespace tarlix::report
