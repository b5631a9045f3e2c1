// The IPv6 reader on a table of written forms, each also checked against the
// C library's inet_pton, and the compressed form it writes.
#include "text/ipv6.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#endif

namespace tarlix::text {
namespace {

constexpr std::optional<Ipv6Groups> kNone;

#ifndef _WIN32
// The reference: the C library's inet_pton.
std::optional<Ipv6Groups> c_library_inet_pton(const std::string& text) {
  unsigned char bytes[16];
  if (inet_pton(AF_INET6, text.c_str(), bytes) != 1) return std::nullopt;
  Ipv6Groups groups{};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    groups[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  }
  return groups;
}
#endif

TEST(ParseIpv6, ReadsTheWrittenFormsAsInetPtonDoes) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<Ipv6Groups> groups;
  };
  const Case cases[] = {
      {"all eight groups", "2001:db8:0:0:0:0:0:53", Ipv6Groups{0x2001, 0xdb8, 0, 0, 0, 0, 0, 0x53}},
      {"compressed, upper case", "2001:DB8::53", Ipv6Groups{0x2001, 0xdb8, 0, 0, 0, 0, 0, 0x53}},
      {"loopback", "::1", Ipv6Groups{0, 0, 0, 0, 0, 0, 0, 1}},
      {"unspecified", "::", Ipv6Groups{}},
      {"a run at the end", "fe80::", Ipv6Groups{0xfe80, 0, 0, 0, 0, 0, 0, 0}},
      {"leading zeros within four digits", "0001:0002::0003", Ipv6Groups{1, 2, 0, 0, 0, 0, 0, 3}},
      {"an IPv4 tail", "::ffff:192.0.2.1", Ipv6Groups{0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}},
      {"an IPv4 tail after six groups", "1:2:3:4:5:6:1.2.3.4",
       Ipv6Groups{1, 2, 3, 4, 5, 6, 0x0102, 0x0304}},
      {"seven groups and a run", "1:2:3:4:5:6:7::", Ipv6Groups{1, 2, 3, 4, 5, 6, 7, 0}},
      {"a run standing for no group", "1:2:3::4:5:6:7:8", kNone},
      {"a run before eight groups", "::1:2:3:4:5:6:7:8", kNone},
      {"nine groups", "1:2:3:4:5:6:7:8:9", kNone},
      {"seven groups", "1:2:3:4:5:6:7", kNone},
      {"two runs", "1::2::3", kNone},
      {"five hex digits", "12345::", kNone},
      {"a single leading colon", ":1::", kNone},
      {"a trailing colon", "1::2:", kNone},
      {"three colons", "1:::2", kNone},
      {"an IPv4 tail with a leading zero", "::01.2.3.4", kNone},
      {"an IPv4 tail number above 255", "::1.2.3.256", kNone},
      {"an IPv4 tail too short", "::1.2.3", kNone},
      {"an IPv4 tail without room", "1:2:3:4:5:6:7:1.2.3.4", kNone},
      {"IPv4 alone", "1.2.3.4", kNone},
      {"brackets", "[::1]", kNone},
      {"a zone", "fe80::1%eth0", kNone},
      {"a blank", ":: 1", kNone},
      {"empty", "", kNone},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(parse_ipv6(test.text), test.groups) << test.what;
#ifndef _WIN32
    EXPECT_EQ(c_library_inet_pton(test.text), test.groups) << test.what << " (inet_pton)";
#endif
  }
}

TEST(AppendIpv6, WritesTheCompressedForm) {
  struct Case {
    Ipv6Groups groups;
    const char* text;
  };
  const Case cases[] = {
      {{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, "2001:db8::1"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{}, "::"},
      {{1, 0, 0, 2, 0, 0, 0, 3}, "1:0:0:2::3"},       // the longest run
      {{1, 0, 0, 2, 0, 0, 3, 4}, "1::2:0:0:3:4"},     // the first of equal runs
      {{1, 0, 2, 3, 4, 5, 6, 7}, "1:0:2:3:4:5:6:7"},  // one zero group stays
  };
  for (const Case& test : cases) {
    std::string out;
    append_ipv6(out, test.groups);
    EXPECT_EQ(out, test.text);
  }
}

}  // namespace
}  // namespace tarlix::text
