#include "platform/resolver.hpp"

#include <gtest/gtest.h>

#include "support/system.hpp"

namespace tarlix::platform {
namespace {

std::vector<std::string> texts(const std::vector<IpAddress>& addresses) {
  std::vector<std::string> out;
  for (const IpAddress& a : addresses) out.push_back(format_ip(a));
  return out;
}

TEST(PlatformResolver, FindsLocalhostOnLoopbackAddresses) {
  auto result = resolve_host("localhost");
  ASSERT_TRUE(result.ok()) << result.error().message();
  ASSERT_FALSE(result.value().empty());
  for (const std::string& text : texts(result.value())) {
    EXPECT_TRUE(text.starts_with("127.") || text == "::1") << text;
  }
}

TEST(PlatformResolver, GivesOneEntryPerAddressForStreamSockets) {
  struct Case {
    const char* node;
    const char* address;
  };
  for (const Case& c :
       {Case{"127.0.0.1", "127.0.0.1"}, Case{"::1", "::1"},
        Case{"::ffff:127.0.0.1", "::ffff:127.0.0.1"}, Case{"0x7f.1", "127.0.0.1"}}) {
    auto result = resolve_host(c.node);
    ASSERT_TRUE(result.ok()) << c.node << ": " << result.error().message();
    EXPECT_EQ(texts(result.value()), std::vector<std::string>{c.address}) << c.node;
  }
}

TEST(PlatformResolver, RejectsANameWithAnEmbeddedNulInTheResolversWords) {
  auto result = resolve_host(std::string("localhost\0.example.com", 22));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), testing_support::unknown_host_text());
  EXPECT_EQ(result.error().cause(), nullptr);
}

}  // namespace
}  // namespace tarlix::platform
