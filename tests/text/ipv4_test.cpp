// The three IPv4 forms side by side, and the inet_aton form against the C
// library's own inet_aton.
#include "text/ipv4.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#endif

namespace tarlix::text {
namespace {

constexpr std::optional<std::uint32_t> kNone;
constexpr std::uint32_t k127_0_0_1 = 0x7F000001;

TEST(Ipv4Text, EachFormReadsWhatItsReadersAccept) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::uint32_t> url, inet_aton, dotted_decimal;
  };
  const Case cases[] = {
      {"dotted decimal", "192.0.2.1", 0xC0000201, 0xC0000201, 0xC0000201},
      {"the last number fills the rest", "127.1", k127_0_0_1, k127_0_0_1, kNone},
      {"one number of 32 bits", "2130706433", k127_0_0_1, k127_0_0_1, kNone},
      {"hex", "0x7f.0.0.0x1", k127_0_0_1, k127_0_0_1, kNone},
      {"octal after a leading zero", "010.0.0.1", 0x08000001, 0x08000001, 0x0A000001},
      {"0x alone is zero in a URL only", "0x.0.0.1", 0x00000001, kNone, kNone},
      {"a trailing dot in a URL only", "127.0.0.1.", k127_0_0_1, kNone, kNone},
      {"no octal digit 8", "08.0.0.1", kNone, kNone, 0x08000001},
      {"a number above 255 before the last", "256.0.0.1", kNone, kNone, kNone},
      {"the last number too big for its bytes", "1.2.65536", kNone, kNone, kNone},
      {"the last number at its limit", "1.2.65535", 0x0102FFFF, 0x0102FFFF, kNone},
      {"five numbers", "1.2.3.4.5", kNone, kNone, kNone},
      {"an empty number", "1..2.3", kNone, kNone, kNone},
      {"a leading dot", ".1.2.3", kNone, kNone, kNone},
      {"four digits in dotted decimal", "0001.2.3.4", 0x01020304, 0x01020304, kNone},
      {"a long run of digits saturates", "99999999999999999999999", kNone, kNone, kNone},
      {"a blank after", "1.2.3.4 ", kNone, kNone, kNone},
      {"a sign", "+1.2.3.4", kNone, kNone, kNone},
      {"empty", "", kNone, kNone, kNone},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(parse_url_ipv4(test.text), test.url) << test.what;
    EXPECT_EQ(parse_inet_aton_ipv4(test.text), test.inet_aton) << test.what;
    EXPECT_EQ(parse_dotted_decimal_ipv4(test.text), test.dotted_decimal) << test.what;
  }
  EXPECT_TRUE(is_url_ipv4_number("0x"));
  EXPECT_TRUE(is_url_ipv4_number("017"));
  EXPECT_FALSE(is_url_ipv4_number("018"));
  EXPECT_FALSE(is_url_ipv4_number("com"));
}

#ifndef _WIN32
// The reference: the C library's own inet_aton, which must also have read
// the whole text (nothing after the address).
std::optional<std::uint32_t> c_library_inet_aton(const std::string& text) {
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return std::nullopt;
  // inet_aton stops at a blank; the reader wants the whole text.
  if (text.find_first_of(" \t\n\r\v\f") != std::string::npos) return std::nullopt;
  return ntohl(address.s_addr);
}

TEST(ParseInetAtonIpv4, ReadsAsTheCLibraryDoes) {
  const char* const inputs[] = {
      "192.0.2.1",
      "127.1",
      "1.2.3",
      "0xC0000201",
      "0XC0000201",
      "0xc0.0x00.0x02.0x01",
      "010.0.0.1",
      "0",
      "00",
      "0x",
      "0x1",
      "08",
      "019",
      "4294967295",
      "4294967296",
      "99999999999999999999999",
      "1.16777215",
      "1.16777216",
      "1.2.65535",
      "1.2.65536",
      "256.0.0.1",
      "1.2.3.256",
      "1.2.3.4.5",
      "1..2",
      "1.2.3.",
      ".1.2.3",
      "",
      "a.b.c.d",
      "1.2.3.4\r",
      "1.2.3.4x",
      "+1.2.3.4",
      "-1",
      " 1.2.3.4",
      "1.2.3.04",
      "0x100.0.0.1",
      "0000000000000000000001.2.3.4",
      "1.0x",
      "1.0xg",
      "0x0x1",
      "1e3",
  };
  for (const char* input : inputs) {
    EXPECT_EQ(parse_inet_aton_ipv4(input), c_library_inet_aton(input)) << "\"" << input << "\"";
  }
}
#endif

}  // namespace
}  // namespace tarlix::text
