#include "dns/dns_types.hpp"

#include <gtest/gtest.h>

namespace tarlix {
namespace {

TEST(DnsServerTypeDisplayText, EveryKindHasItsFixedText) {
  struct Case {
    DnsServerType type;
    std::string_view text;
  };
  const Case cases[] = {
      {DnsServerType::LocalResolver, "本地DNS解析器"},
      {DnsServerType::Recursive, "递归DNS服务器"},
      {DnsServerType::Authoritative, "权威DNS服务器"},
      {DnsServerType::Root, "根DNS服务器"},
      {DnsServerType::Tld, "顶级域(TLD)DNS服务器"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_text(c.type), c.text) << static_cast<int>(c.type);
  }
}

TEST(DnsServerTypeDisplayText, NumberingFollowsTheTableOrder) {
  EXPECT_EQ(static_cast<int>(DnsServerType::LocalResolver), 0);
  EXPECT_EQ(static_cast<int>(DnsServerType::Tld), 4);
}

TEST(DnsServerNameText, PresenceOfTheNameDecidesNotItsContent) {
  DnsServerInfo server{std::nullopt, IpAddress::v4({192, 168, 1, 1}), 53,
                       DnsServerType::LocalResolver};
  EXPECT_EQ(name_text(server), "未知");

  server.name = "";
  EXPECT_EQ(name_text(server), "");

  server.name = "默认网关DNS";
  EXPECT_EQ(name_text(server), "默认网关DNS");
}

}  // namespace
}  // namespace tarlix
