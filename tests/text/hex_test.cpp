// Bytes as upper-case hexadecimal digits.
#include "text/hex.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tarlix::text {
namespace {

TEST(UpperHex, WritesEveryByteAsTwoDigitsWithTheSeparatorBetween) {
  const std::array<std::uint8_t, 4> bytes{0x00, 0x0A, 0x9F, 0xFF};
  EXPECT_EQ(upper_hex(bytes), "000A9FFF");
  EXPECT_EQ(upper_hex(bytes, ":"), "00:0A:9F:FF");
  EXPECT_EQ(upper_hex(std::span(bytes).first(1), ":"), "00");
  EXPECT_EQ(upper_hex(std::vector<std::uint8_t>{}, ":"), "");
}

}  // namespace
}  // namespace tarlix::text
