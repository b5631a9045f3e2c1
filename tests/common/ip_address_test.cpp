#include "common/ip_address.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/system.hpp"

namespace tarlix {
namespace {

// Builds an IPv6 address from text with the system's parser; only the
// formatting is under test here.
IpAddress v6(const char* text) {
  const auto bytes = testing_support::system_ipv6_bytes(text);
  EXPECT_TRUE(bytes.has_value()) << text;
  return IpAddress::v6(bytes.value_or(std::array<std::uint8_t, 16>{}));
}

TEST(IpAddressTest, Ipv4IsDottedDecimal) {
  EXPECT_EQ(format_ip(IpAddress::v4({192, 168, 1, 1})), "192.168.1.1");
  EXPECT_EQ(format_ip(IpAddress::v4({0, 0, 0, 0})), "0.0.0.0");
  EXPECT_EQ(format_ip(IpAddress::v4({255, 255, 255, 255})), "255.255.255.255");
}

struct Ipv6Case {
  const char* input;
  const char* text;
};

class Ipv6TextTest : public testing::TestWithParam<Ipv6Case> {};

TEST_P(Ipv6TextTest, FollowsTheCanonicalTextForm) {
  EXPECT_EQ(format_ip(v6(GetParam().input)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Canonical, Ipv6TextTest,
    testing::Values(Ipv6Case{"::", "::"},                              //
                    Ipv6Case{"::1", "::1"},                            //
                    Ipv6Case{"1::", "1::"},                            //
                    Ipv6Case{"2001:0DB8:0:0:0:0:0:1", "2001:db8::1"},  //
                    Ipv6Case{"2001:db8:0:1:1:1:1:1",
                             "2001:db8:0:1:1:1:1:1"},                 // single zero group kept
                    Ipv6Case{"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},  // longest run wins
                    Ipv6Case{"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},  // leftmost on a tie
                    Ipv6Case{"fe80::abcd:ef01", "fe80::abcd:ef01"},         //
                    Ipv6Case{"::ffff:192.0.2.1", "::ffff:192.0.2.1"},       // IPv4-mapped
                    Ipv6Case{"::1.2.3.4", "::102:304"},                     // IPv4-compatible: hex
                    Ipv6Case{"::ffff:0:1.2.3.4", "::ffff:0:102:304"},       // not mapped
                    Ipv6Case{"64:ff9b::1.2.3.4", "64:ff9b::102:304"},       //
                    Ipv6Case{"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},         //
                    Ipv6Case{"0:0:1:0:0:0:0:0", "0:0:1::"}));

TEST(IpAddressTest, WithPortHasNoBrackets) {
  EXPECT_EQ(format_ip_port(IpAddress::v4({8, 8, 8, 8}), 53), "8.8.8.8:53");
  EXPECT_EQ(format_ip_port(v6("2001:db8::1"), 53), "2001:db8::1:53");
}

TEST(IpAddressTest, FamiliesCompareUnequal) {
  EXPECT_NE(IpAddress::v4({0, 0, 0, 0}), v6("::"));
  EXPECT_TRUE(IpAddress::v4({1, 2, 3, 4}).is_v4());
  EXPECT_TRUE(v6("::1").is_v6());
}

}  // namespace
}  // namespace tarlix
