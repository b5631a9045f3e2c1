// The port reader, with and without a limit on its digits.
#include "text/port.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tarlix::text {
namespace {

TEST(ParsePort, ReadsDecimalDigitsUpTo65535) {
  constexpr std::size_t kAny = std::string_view::npos;
  constexpr std::optional<std::uint16_t> kNone;
  struct Case {
    const char* what;
    std::string text;
    std::size_t max_digits;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"a port", "8080", kAny, 8080},
      {"zero", "0", kAny, 0},
      {"the largest", "65535", kAny, 65535},
      {"one above", "65536", kAny, kNone},
      {"far above, many digits", "99999999999999999999", kAny, kNone},
      {"leading zeros count as digits", "000080", kAny, 80},
      {"leading zeros beyond a limit of five", "000080", 5, kNone},
      {"five digits within a limit of five", "08080", 5, 8080},
      {"empty", "", kAny, kNone},
      {"a sign", "+80", kAny, kNone},
      {"a blank", "80 ", kAny, kNone},
      {"a letter", "8o", kAny, kNone},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(parse_port(test.text, test.max_digits), test.port) << test.what;
  }
}

}  // namespace
}  // namespace tarlix::text
