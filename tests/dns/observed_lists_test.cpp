// The DNS section's lists as the network shows them: the system's resolvers
// as the local and recursive ones, the delegated name servers, the walk's hops.
#include "dns/observed_lists.hpp"

#include <gtest/gtest.h>

#include "shown_server.hpp"
#include "support/log_capture.hpp"

namespace tarlix::dns {
namespace {

using testing_support::capture_log;
using testing_support::LogLine;
using testing_support::shown;
using testing_support::ShownServer;

const IpAddress kStub = IpAddress::v4({127, 0, 0, 53});
const IpAddress kUpstream = IpAddress::v4({10, 0, 0, 1});
const IpAddress kUpstreamV6 =
    IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x53});

// The suites that read log lines install the logger first.
class Logged : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::init_logging_once(); }
};
using ObservedResolvers = Logged;
using ObservedAuthoritativeServers = Logged;

DnsServerInfo resolver(const char* source, const IpAddress& address) {
  return {source, address, 53, DnsServerType::LocalResolver};
}

TEST(KindOfZone, IsRootForTheRootTldForOneLabelAndAuthoritativeBelow) {
  const struct {
    const char* zone;
    DnsServerType kind;
  } cases[] = {
      {".", DnsServerType::Root},
      {"com", DnsServerType::Tld},
      {"xn--fiqs8s", DnsServerType::Tld},
      {"example.com", DnsServerType::Authoritative},
      {"co.uk", DnsServerType::Authoritative},
      {"a.b.example.org", DnsServerType::Authoritative},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_of_zone(c.zone), c.kind) << c.zone;
}

TEST_F(ObservedResolvers, AreAllLocalAndAllButTheForwardingStubRecursive) {
  const std::vector<DnsServerInfo> system = {
      resolver("/etc/resolv.conf", kStub),
      resolver("/run/systemd/resolve/resolv.conf", kUpstream),
      resolver("/run/systemd/resolve/resolv.conf", kUpstreamV6),
  };
  std::vector<DnsServerInfo> local;
  const std::vector<LogLine> log = capture_log([&] { local = observed_local_servers(system); });

  EXPECT_EQ(
      shown(local),
      (std::vector<ShownServer>{
          {"/etc/resolv.conf", "127.0.0.53:53", DnsServerType::LocalResolver},
          {"/run/systemd/resolve/resolv.conf", "10.0.0.1:53", DnsServerType::LocalResolver},
          {"/run/systemd/resolve/resolv.conf", "2001:db8::53:53", DnsServerType::LocalResolver},
      }));
  EXPECT_EQ(
      log,
      (std::vector<LogLine>{
          {"INFO", "tarlix", "   📌 本地DNS服务器: 127.0.0.53:53 (/etc/resolv.conf)"},
          {"INFO", "tarlix", "   📌 本地DNS服务器: 10.0.0.1:53 (/run/systemd/resolve/resolv.conf)"},
          {"INFO", "tarlix",
           "   📌 本地DNS服务器: 2001:db8::53:53 (/run/systemd/resolve/resolv.conf)"},
      }));

  EXPECT_EQ(shown(observed_recursive_servers(system)),
            (std::vector<ShownServer>{
                {"/run/systemd/resolve/resolv.conf", "10.0.0.1:53", DnsServerType::Recursive},
                {"/run/systemd/resolve/resolv.conf", "2001:db8::53:53", DnsServerType::Recursive},
            }));
  // An adapter's resolver at any other loopback address resolves for itself.
  EXPECT_EQ(shown(observed_recursive_servers({resolver("lo", IpAddress::v4({127, 0, 0, 1}))})),
            (std::vector<ShownServer>{{"lo", "127.0.0.1:53", DnsServerType::Recursive}}));
}

TEST_F(ObservedAuthoritativeServers, AreTheDelegatedServersAtEachAddressTheWalkLearned) {
  DnsTrace trace;
  trace.zone = "example.com";
  trace.name_servers = {
      {"ns1.example.com", {IpAddress::v4({192, 0, 2, 53}), kUpstreamV6}},
      {"ns.example.net", {}},
      {"ns2.example.com", {IpAddress::v4({192, 0, 2, 54})}},
      {"ns.nosuch.net", {}, "域名不存在 (NXDOMAIN)", true},
      {"ns.slow.net", {}, "slow.net的所有服务器均无应答", false},
  };
  std::vector<DnsServerInfo> servers;
  const std::vector<LogLine> log =
      capture_log([&] { servers = observed_authoritative_servers(trace); });

  EXPECT_EQ(shown(servers),
            (std::vector<ShownServer>{
                {"ns1.example.com", "192.0.2.53:53", DnsServerType::Authoritative},
                {"ns1.example.com", "2001:db8::53:53", DnsServerType::Authoritative},
                {"ns2.example.com", "192.0.2.54:53", DnsServerType::Authoritative},
            }));
  EXPECT_EQ(
      log,
      (std::vector<LogLine>{
          {"INFO", "tarlix", "   📌 权威DNS服务器 (example.com): 192.0.2.53:53 (ns1.example.com)"},
          {"INFO", "tarlix", "   📌 权威DNS服务器 (example.com): 2001:db8::53:53 (ns1.example.com)"},
          {"INFO", "tarlix", "   📌 权威DNS服务器 (example.com): 地址未查询 (ns.example.net)"},
          {"INFO", "tarlix", "   📌 权威DNS服务器 (example.com): 192.0.2.54:53 (ns2.example.com)"},
          {"WARN", "tarlix",
           "⚠️  example.com的名称服务器ns.nosuch.net不存在：任何人注册该域名即可接管example.com的解析"},
          {"INFO", "tarlix",
           "   📌 权威DNS服务器 (example.com): 地址查询失败：域名不存在 (NXDOMAIN) (ns.nosuch.net)"},
          {"INFO", "tarlix",
           "   📌 权威DNS服务器 (example.com): 地址查询失败：slow.net的所有服务器均无应答 (ns.slow.net)"},
      }));
}

TEST_F(ObservedAuthoritativeServers, AreNoneWhenTheWalkLearnedNoDelegation) {
  DnsTrace trace;
  trace.outcome = DnsTraceOutcome::Stopped;
  trace.stop = DnsTraceStop{".", "www.example.com", "无法连接任何根服务器"};
  std::vector<DnsServerInfo> servers;
  EXPECT_TRUE(capture_log([&] { servers = observed_authoritative_servers(trace); }).empty());
  EXPECT_TRUE(servers.empty());
}

TEST(ObservedQueryPath, IsEveryHopInOrderOfTheKindItsZoneGives) {
  auto hop = [](const char* zone, const char* server, const IpAddress& address) {
    DnsTraceHop h;
    h.zone = zone;
    h.server = server;
    h.address = address;
    return h;
  };
  DnsTrace trace;
  trace.hops = {
      hop(".", "a.root-servers.net", IpAddress::v4({198, 41, 0, 4})),
      hop("com", "a.gtld-servers.net", IpAddress::v4({192, 5, 6, 30})),
      hop("example.com", "ns1.example.com", IpAddress::v4({192, 0, 2, 53})),
      hop("example.com", "ns2.example.com", kUpstreamV6),
      hop(".", "a.root-servers.net", IpAddress::v4({198, 41, 0, 4})),
  };
  trace.hops[2].failure = "应答超时";
  EXPECT_EQ(shown(observed_query_path(trace)),
            (std::vector<ShownServer>{
                {"a.root-servers.net", "198.41.0.4:53", DnsServerType::Root},
                {"a.gtld-servers.net", "192.5.6.30:53", DnsServerType::Tld},
                {"ns1.example.com", "192.0.2.53:53", DnsServerType::Authoritative},
                {"ns2.example.com", "2001:db8::53:53", DnsServerType::Authoritative},
                {"a.root-servers.net", "198.41.0.4:53", DnsServerType::Root},
            }));
}

}  // namespace
}  // namespace tarlix::dns
