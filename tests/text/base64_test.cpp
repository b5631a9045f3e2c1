// Base64 against the test vectors of RFC 4648, section 10, and bytes that
// use the whole alphabet.
#include <gtest/gtest.h>

#include <string_view>

#include "text/base64.hpp"

namespace tarlix::text {
namespace {

TEST(Base64Encode, MatchesTheVectorsOfTheStandard) {
  const std::pair<std::string_view, std::string_view> table[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"user:s3cret", "dXNlcjpzM2NyZXQ="},
      // The last two characters of the alphabet, and bytes above 0x7F.
      {"\xFB\xFF\xBF", "+/+/"},
      {std::string_view("\0\0\0", 3), "AAAA"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "5L2g5aW9"},  // 你好 in UTF-8
  };
  for (const auto& [bytes, encoded] : table) EXPECT_EQ(base64_encode(bytes), encoded) << bytes;
}

}  // namespace
}  // namespace tarlix::text
