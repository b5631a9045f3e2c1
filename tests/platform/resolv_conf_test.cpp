#include "platform/resolv_conf.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temporary_directory.hpp"
#include "platform/system_resolvers.hpp"

namespace tarlix::platform {
namespace {

using namespace std::string_literals;

const IpAddress kGateway = IpAddress::v4({192, 168, 1, 1});
const IpAddress kSecond = IpAddress::v4({10, 0, 0, 53});
const IpAddress kV6 =
    IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53});
const IpAddress kLinkLocal =
    IpAddress::v6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});
const IpAddress kStub = IpAddress::v4({127, 0, 0, 53});

TEST(ParseResolvConf, ReadsNameserverLinesAsTheCLibraryDoes) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<IpAddress> servers;
  };
  const Case cases[] = {
      {"one server", "nameserver 192.168.1.1\n", {kGateway}},
      {"in file order, IPv6 too",
       "# generated\nsearch example.com\nnameserver 192.168.1.1\noptions edns0\n"
       "nameserver 2001:db8::53\n",
       {kGateway, kV6}},
      {"tabs and blanks, and text after the address",
       "nameserver\t \t192.168.1.1   # the router\nnameserver 10.0.0.53\textra\n",
       {kGateway, kSecond}},
      {"an IPv6 zone is dropped", "nameserver fe80::1%eth0\n", {kLinkLocal}},
      {"no line feed at the end", "nameserver 10.0.0.53", {kSecond}},
      {"only the first three",
       "nameserver 10.0.0.53\nnameserver 192.168.1.1\n"
       "nameserver 2001:db8::53\nnameserver 127.0.0.53\n",
       {kSecond, kGateway, kV6}},
      {"unreadable addresses are skipped, and do not count",
       "nameserver 192.168.1.256\nnameserver example.com\nnameserver 10.0.0.53%eth0\n"
       "nameserver 08.0.0.53\nnameserver \nnameserver 192.168.1.1\n",
       {kGateway}},
      {"the shorter forms of inet_aton",
       "nameserver 127.1\nnameserver 0xC0000201\nnameserver 010.0.0.1\n",
       {IpAddress::v4({127, 0, 0, 1}), IpAddress::v4({192, 0, 2, 1}), IpAddress::v4({8, 0, 0, 1})}},
      {"a line ends at a NUL byte",
       "nameserver 192.168.1.1\0garbage\nnameserver\0 10.0.0.53\n"s,
       {kGateway}},
      {"comments, indented and glued keywords",
       "#nameserver 10.0.0.53\n;nameserver 10.0.0.53\n nameserver 10.0.0.53\n"
       "nameserver10.0.0.53\nNAMESERVER 10.0.0.53\nnameservers 10.0.0.53\n",
       {}},
      {"a carriage return spoils the address",
       "nameserver 10.0.0.53\r\nnameserver 192.168.1.1\n",
       {kGateway}},
      {"empty", "", {}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(parse_resolv_conf(test.text), test.servers) << test.what;
  }
}

TEST(NamesOnlyLocalStub, IsTrueForTheStubAddressesAlone) {
  EXPECT_TRUE(names_only_local_stub({kStub}));
  EXPECT_TRUE(names_only_local_stub({kStub, IpAddress::v4({127, 0, 0, 54})}));
  EXPECT_FALSE(names_only_local_stub({kStub, kGateway}));
  EXPECT_FALSE(names_only_local_stub({IpAddress::v4({127, 0, 0, 1})}));
  EXPECT_FALSE(names_only_local_stub({}));
}

class ResolversFromFiles : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::FILE* file = std::fopen((directory_ / name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  Result<std::vector<SystemResolver>> read() {
    return resolvers_from_files(directory_ / "resolv.conf", directory_ / "upstream.conf");
  }
  std::string path(const std::string& name) const { return directory_ / name; }

  testing_support::TemporaryDirectory directory_;
};

TEST_F(ResolversFromFiles, AddsTheStubsUpstreamServersAfterIt) {
  write("resolv.conf", "nameserver 127.0.0.53\noptions edns0 trust-ad\n");
  write("upstream.conf", "nameserver 192.168.1.1\nnameserver 2001:db8::53\n");
  const auto servers = read();
  ASSERT_TRUE(servers.ok()) << render_full(servers.error());
  EXPECT_EQ(servers.value(), (std::vector<SystemResolver>{{path("resolv.conf"), kStub},
                                                          {path("upstream.conf"), kGateway},
                                                          {path("upstream.conf"), kV6}}));
}

TEST_F(ResolversFromFiles, ReadsOnlyTheFirstFileWhereItNamesOtherServers) {
  write("resolv.conf", "nameserver 127.0.0.53\nnameserver 10.0.0.53\n");
  write("upstream.conf", "nameserver 192.168.1.1\n");
  const auto servers = read();
  ASSERT_TRUE(servers.ok()) << render_full(servers.error());
  EXPECT_EQ(servers.value(), (std::vector<SystemResolver>{{path("resolv.conf"), kStub},
                                                          {path("resolv.conf"), kSecond}}));
}

TEST_F(ResolversFromFiles, KeepsTheStubWhenItsOwnFileIsMissing) {
  write("resolv.conf", "nameserver 127.0.0.53\n");
  const auto servers = read();
  ASSERT_TRUE(servers.ok()) << render_full(servers.error());
  EXPECT_EQ(servers.value(), (std::vector<SystemResolver>{{path("resolv.conf"), kStub}}));
}

TEST_F(ResolversFromFiles, ListsWhatTheCLibraryAsksWhereTheFileNamesNoServer) {
  for (const char* text :
       {"", "# no servers\nsearch example.com\noptions edns0\n", "nameserver example.com\n"}) {
    write("resolv.conf", text);
    const auto servers = read();
    ASSERT_TRUE(servers.ok()) << render_full(servers.error());
    EXPECT_EQ(
        servers.value(),
        (std::vector<SystemResolver>{{path("resolv.conf") + "未列出nameserver，C库默认询问本机",
                                      IpAddress::v4({127, 0, 0, 1})}}))
        << text;
  }
}

TEST_F(ResolversFromFiles, ReadsTheWholeFile) {
  // A megabyte of comments and long lines before the server.
  std::string text;
  while (text.size() < 1024 * 1024) text += "# " + std::string(5000, 'x') + "\n";
  text += "options" + std::string(70000, ' ') + "edns0\nnameserver 192.168.1.1";
  write("resolv.conf", text);
  const auto servers = read();
  ASSERT_TRUE(servers.ok()) << render_full(servers.error());
  EXPECT_EQ(servers.value(), (std::vector<SystemResolver>{{path("resolv.conf"), kGateway}}));
}

TEST_F(ResolversFromFiles, FailsWithTheFileNameWhenTheConfigurationIsMissing) {
  const auto servers = read();
  ASSERT_FALSE(servers.ok());
  EXPECT_EQ(servers.error().message(), "无法读取" + path("resolv.conf"));
  ASSERT_NE(servers.error().cause(), nullptr);
}

}  // namespace
}  // namespace tarlix::platform
