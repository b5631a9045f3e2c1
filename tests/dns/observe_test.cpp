// What --dns-trace learns before the run is timed, and the lines it logs:
// the system's resolvers, one line per query of the walk, and how it ended.
#include "dns/observe.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace tarlix::dns {
namespace {

using testing_support::capture_log;
using testing_support::LogLine;

const IpAddress kResolver = IpAddress::v4({10, 0, 0, 1});

DnsTraceHop hop(const char* zone, const char* server, const IpAddress& address, const char* type,
                std::uint64_t rtt_micros) {
  DnsTraceHop h;
  h.zone = zone;
  h.server = server;
  h.address = address;
  h.name = "www.example.com";
  h.type = type;
  h.rtt = Duration::from_nanos(rtt_micros * 1000);
  h.rcode = "NOERROR";
  return h;
}

class ObserveDnsServers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::init_logging_once(); }

  // Observes `name` with the system's resolvers `listed` and a walk that
  // gives `trace`, recording the name walked for.
  ObservedServers observe(std::string_view name, Result<std::vector<DnsServerInfo>> listed,
                          const DnsTrace& trace) {
    std::optional<ObservedServers> observed;
    log_ = capture_log([&] {
      observed = observe_dns_servers(
          name, [&] { return listed; },
          [&](std::string_view walked) {
            walked_.emplace_back(walked);
            return trace;
          });
    });
    return std::move(*observed);
  }

  std::vector<LogLine> log_;
  std::vector<std::string> walked_;
};

TEST_F(ObserveDnsServers, LogsEveryQueryWithWhatItsServerDidAndTheOutcome) {
  DnsTrace trace;
  trace.name = "www.example.com";
  DnsTraceHop root = hop(".", "a.root-servers.net", IpAddress::v4({198, 41, 0, 4}), "A", 1500);
  root.referral = DnsReferral{"com", {"a.gtld-servers.net", "b.gtld-servers.net"}};
  DnsTraceHop silent =
      hop("com", "a.gtld-servers.net", IpAddress::v4({192, 5, 6, 30}), "A", 2000000);
  silent.rcode.reset();
  silent.failure = "应答超时";
  DnsTraceHop tld =
      hop("com", "b.gtld-servers.net",
          IpAddress::v6({0x20, 0x01, 0x05, 0x03, 0x23, 0x1d, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0x30}),
          "A", 3250);
  tld.transport = DnsTransport::Tcp;
  tld.referral = DnsReferral{"example.com", {"ns1.example.com"}};
  DnsTraceHop answer =
      hop("example.com", "ns1.example.com", IpAddress::v4({192, 0, 2, 53}), "A", 800);
  answer.answer = DnsAnswer{{IpAddress::v4({192, 0, 2, 80}), IpAddress::v4({192, 0, 2, 81})},
                            "web.example.com"};
  DnsTraceHop nodata =
      hop("example.com", "ns1.example.com", IpAddress::v4({192, 0, 2, 53}), "AAAA", 700);
  trace.hops = {root, silent, tld, answer, nodata};
  trace.outcome = DnsTraceOutcome::Addresses;
  trace.addresses = {IpAddress::v4({192, 0, 2, 80}), IpAddress::v4({192, 0, 2, 81})};
  trace.elapsed = Duration::from_nanos(2'008'250'000);

  const ObservedServers observed = observe(
      "www.example.com",
      std::vector<DnsServerInfo>{{"/etc/resolv.conf", kResolver, 53, DnsServerType::LocalResolver}},
      trace);

  EXPECT_EQ(walked_, std::vector<std::string>{"www.example.com"});
  ASSERT_EQ(observed.system_resolvers.size(), 1u);
  EXPECT_EQ(observed.system_resolvers[0].name, "/etc/resolv.conf");
  EXPECT_EQ(observed.trace.hops.size(), 5u);
  EXPECT_EQ(
      log_,
      (std::vector<LogLine>{
          {"INFO", "tarlix", "🔍 开始追踪DNS委派: www.example.com"},
          {"INFO", "tarlix",
           "   📌 根DNS服务器 (.): 198.41.0.4:53 (a.root-servers.net) "
           "查询www.example.com A → 转交com，2个服务器，udp 1.5ms"},
          {"INFO", "tarlix",
           "   📌 顶级域(TLD)DNS服务器 (com): 192.5.6.30:53 (a.gtld-servers.net) "
           "查询www.example.com A → 应答超时，udp 2s"},
          {"INFO", "tarlix",
           "   📌 顶级域(TLD)DNS服务器 (com): 2001:503:231d::2:30:53 (b.gtld-servers.net) "
           "查询www.example.com A → 转交example.com，1个服务器，tcp 3.25ms"},
          {"INFO", "tarlix",
           "   📌 权威DNS服务器 (example.com): 192.0.2.53:53 (ns1.example.com) "
           "查询www.example.com A → CNAME web.example.com, 192.0.2.80, 192.0.2.81，udp 800µs"},
          {"INFO", "tarlix",
           "   📌 权威DNS服务器 (example.com): 192.0.2.53:53 (ns1.example.com) "
           "查询www.example.com AAAA → 无AAAA记录，udp 700µs"},
          {"INFO", "tarlix", "✅ DNS委派追踪完成 - 耗时: 2.00825s，共5次查询：2个地址"},
      }));
}

TEST_F(ObserveDnsServers, EndsWithTheOutcomeOrAWarningSayingWhereAndWhyTheWalkStopped) {
  const struct {
    const char* what;
    DnsTraceOutcome outcome;
    std::optional<DnsTraceStop> stop;
    LogLine last;
  } cases[] = {
      {"a name without records",
       DnsTraceOutcome::NoData,
       std::nullopt,
       {"INFO", "tarlix", "✅ DNS委派追踪完成 - 耗时: 4ms，共1次查询：无A或AAAA记录"}},
      {"a name that does not exist",
       DnsTraceOutcome::NxDomain,
       std::nullopt,
       {"INFO", "tarlix", "✅ DNS委派追踪完成 - 耗时: 4ms，共1次查询：域名不存在 (NXDOMAIN)"}},
      {"stopped in a zone",
       DnsTraceOutcome::Stopped,
       DnsTraceStop{"com", "www.example.com", "com的所有服务器均无应答"},
       {"WARN", "tarlix",
        "⚠️  DNS委派追踪中止：com的所有服务器均无应答（在com查询www.example.com时） - 耗时: 4ms，共1次查询"}},
      {"stopped at the roots",
       DnsTraceOutcome::Stopped,
       DnsTraceStop{".", "ns.example.net", "无法连接任何根服务器"},
       {"WARN", "tarlix",
        "⚠️  DNS委派追踪中止：无法连接任何根服务器（在根区查询ns.example.net时） - 耗时: 4ms，共1次查询"}},
      {"stopped before the first zone",
       DnsTraceOutcome::Stopped,
       DnsTraceStop{"", "192.0.2.1", "IP地址无需查询委派"},
       {"WARN", "tarlix",
        "⚠️  DNS委派追踪中止：IP地址无需查询委派 - 耗时: 4ms，共1次查询"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DnsTrace trace;
    DnsTraceHop only = hop(".", "a.root-servers.net", IpAddress::v4({198, 41, 0, 4}), "A", 4000);
    if (c.outcome == DnsTraceOutcome::NxDomain) only.rcode = "NXDOMAIN";
    trace.hops = {only};
    trace.outcome = c.outcome;
    trace.stop = c.stop;
    trace.elapsed = Duration::from_nanos(4'000'000);
    observe("www.example.com", std::vector<DnsServerInfo>{}, trace);
    ASSERT_EQ(log_.size(), 3u);
    EXPECT_EQ(log_.back(), c.last) << log_.back().message;
    if (c.outcome == DnsTraceOutcome::NxDomain) {
      EXPECT_TRUE(log_[1].message.ends_with("→ NXDOMAIN，udp 4ms")) << log_[1].message;
    }
  }
}

TEST_F(ObserveDnsServers, ResolversThatCannotBeReadAreAWarningAndTheWalkGoesOn) {
  DnsTrace trace;
  trace.outcome = DnsTraceOutcome::NoData;
  const ObservedServers observed = observe(
      "example.com", Error("无法读取/etc/resolv.conf", Error("No such file or directory")), trace);
  EXPECT_TRUE(observed.system_resolvers.empty());
  EXPECT_EQ(walked_, std::vector<std::string>{"example.com"});
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(
      log_[1],
      (LogLine{
          "WARN", "tarlix",
          "⚠️  无法读取系统DNS服务器：无法读取/etc/resolv.conf：No such file or directory"}));
}

}  // namespace
}  // namespace tarlix::dns
