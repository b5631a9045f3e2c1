#include "dns/resolve.hpp"

#include <chrono>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "common/duration.hpp"
#include "support/log_capture.hpp"
#include "shown_server.hpp"

namespace tarlix::dns {
namespace {

using testing_support::capture_log;
using testing_support::LogLine;
using testing_support::messages_of;
using testing_support::shown;

const IpAddress kV4a = IpAddress::v4({93, 184, 216, 34});
const IpAddress kV4b = IpAddress::v4({127, 0, 0, 1});
const IpAddress kV6 =
    IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});

// A resolver that records the names it is asked for and gives a fixed answer.
class FakeResolver {
 public:
  explicit FakeResolver(Result<std::vector<IpAddress>> answer) : answer_(std::move(answer)) {}

  HostResolver function() {
    return [this](const std::string& node) {
      asked_.push_back(node);
      return answer_;
    };
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  Result<std::vector<IpAddress>> answer_;
  std::vector<std::string> asked_;
};

class ResolveDns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::init_logging_once(); }

  // Runs the stage for `host` (also the name looked up, unless `name` is
  // given) against `resolver`, capturing its log.
  Result<DnsResolution> run(const std::string& host, FakeResolver& resolver,
                            std::optional<std::string> name = std::nullopt) {
    std::optional<Result<DnsResolution>> result;
    log_ = capture_log(
        [&] { result.emplace(resolve_dns(host, name.value_or(host), resolver.function())); });
    return std::move(*result);
  }

  std::vector<LogLine> log_;
};

TEST_F(ResolveDns, WritesTheInventoryAddressesTimeAndSummaryInOrder) {
  FakeResolver resolver(std::vector<IpAddress>{kV4a, kV6});
  auto result = run("mail.example.com", resolver);
  ASSERT_TRUE(result.ok());
  const DnsResolution& dns = result.value();

  const std::vector<LogLine> expected = {
      {"INFO", "tarlix", "🌐 开始解析DNS: mail.example.com"},
      {"INFO", "tarlix", "🔍 检测系统本地DNS服务器"},
      {"INFO", "tarlix", "   📌 检测Windows系统DNS服务器"},
      {"INFO", "tarlix", "🔍 查询mail.example.com的权威DNS服务器"},
      {"INFO", "tarlix", "   📌 TLD DNS服务器 (example.com): 192.5.5.241:53 (a.gtld-servers.net)"},
      {"INFO", "tarlix", "   📌 TLD DNS服务器 (example.com): 192.33.14.30:53 (b.gtld-servers.net)"},
      {"INFO", "tarlix", "   📌 TLD DNS服务器 (example.com): 192.42.93.30:53 (c.gtld-servers.net)"},
      {"INFO", "tarlix", "   📌 DNS解析到IPv4: 93.184.216.34"},
      {"INFO", "tarlix", "   📌 DNS解析到IPv6: 2001:db8::1"},
      {"INFO", "tarlix", "✅ DNS解析完成 - 耗时: " + format_duration(dns.elapsed)},
      {"INFO", "tarlix", "   📊 DNS解析汇总: 共2个IP (IPv4: 1, IPv6: 1)"},
      {"INFO", "tarlix", "   🌐 多级DNS服务器汇总:"},
      {"INFO", "tarlix", "      - 本地DNS服务器: 2个"},
      {"INFO", "tarlix", "      - 递归DNS服务器: 2个"},
      {"INFO", "tarlix", "      - 权威DNS服务器: 4个"},
  };
  EXPECT_EQ(log_, expected);

  EXPECT_EQ(resolver.asked(), std::vector<std::string>{"mail.example.com"});
  EXPECT_EQ(dns.domain, "mail.example.com");
  EXPECT_EQ(dns.ip_addresses, (std::vector<IpAddress>{kV4a, kV6}));
  EXPECT_EQ(dns.ipv4_count, 1u);
  EXPECT_EQ(dns.ipv6_count, 1u);
  EXPECT_FALSE(dns.trace.has_value());
}

TEST_F(ResolveDns, KeepsTheResolverOrderAndCountsDuplicatesEachTime) {
  FakeResolver resolver(std::vector<IpAddress>{kV6, kV4b, kV4a, kV4b});
  auto result = run("example.net", resolver);
  ASSERT_TRUE(result.ok());
  const DnsResolution& dns = result.value();

  EXPECT_EQ(dns.ip_addresses, (std::vector<IpAddress>{kV6, kV4b, kV4a, kV4b}));
  EXPECT_EQ(dns.ipv4_count, 3u);
  EXPECT_EQ(dns.ipv6_count, 1u);

  std::vector<std::string> address_lines;
  for (const std::string& m : messages_of(log_)) {
    if (m.starts_with("   📌 DNS解析到")) address_lines.push_back(m);
  }
  EXPECT_EQ(address_lines, (std::vector<std::string>{
                               "   📌 DNS解析到IPv6: 2001:db8::1",
                               "   📌 DNS解析到IPv4: 127.0.0.1",
                               "   📌 DNS解析到IPv4: 93.184.216.34",
                               "   📌 DNS解析到IPv4: 127.0.0.1",
                           }));
  auto messages = messages_of(log_);
  EXPECT_NE(
      std::find(messages.begin(), messages.end(), "   📊 DNS解析汇总: 共4个IP (IPv4: 3, IPv6: 1)"),
      messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "      - 权威DNS服务器: 3个"),
            messages.end());
}

TEST_F(ResolveDns, AnEmptyAnswerWarnsAndStillSucceeds) {
  FakeResolver resolver(std::vector<IpAddress>{});
  auto result = run("example.gov", resolver);
  ASSERT_TRUE(result.ok());
  const DnsResolution& dns = result.value();
  EXPECT_TRUE(dns.ip_addresses.empty());
  EXPECT_EQ(dns.ipv4_count, 0u);
  EXPECT_EQ(dns.ipv6_count, 0u);

  // The lines after the inventory: the warning, the time and the summary.
  ASSERT_GE(log_.size(), 7u);
  std::vector<LogLine> tail(log_.end() - 7, log_.end());
  EXPECT_EQ(tail[0], (LogLine{"WARN", "tarlix", "⚠️  DNS解析到0个IP地址！"}));
  EXPECT_TRUE(tail[1].message.starts_with("✅ DNS解析完成 - 耗时: "));
  EXPECT_EQ(tail[2].message, "   📊 DNS解析汇总: 共0个IP (IPv4: 0, IPv6: 0)");
  EXPECT_EQ(tail[6].message, "      - 权威DNS服务器: 3个");
}

TEST_F(ResolveDns, AResolverErrorFailsTheStageWithTheHostAndTheResolversCause) {
  FakeResolver resolver(Error("Name or service not known"));
  auto result = run("nosuch.example.com", resolver);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "DNS解析失败！域名：nosuch.example.com");
  ASSERT_NE(result.error().cause(), nullptr);
  EXPECT_EQ(result.error().cause()->message(), "Name or service not known");
  // The built-in tables are no diagnosis worth keeping.
  EXPECT_EQ(result.error().find_detail<UnresolvedDns>(), nullptr);

  // The start and inventory lines stay; nothing after the lookup is written.
  auto messages = messages_of(log_);
  ASSERT_EQ(messages.size(), 7u);
  EXPECT_EQ(messages.front(), "🌐 开始解析DNS: nosuch.example.com");
  EXPECT_EQ(messages.back(),
            "   📌 TLD DNS服务器 (example.com): 192.42.93.30:53 (c.gtld-servers.net)");
}

struct NodeNameCase {
  const char* name;  // the case's test name
  const char* host;  // the URL's host text
  const char* node;  // the name the resolver is asked for
};

class ResolverNodeName : public ResolveDns, public ::testing::WithParamInterface<NodeNameCase> {};

TEST_P(ResolverNodeName, TheResolverIsAskedForTheNameAndEverythingElseShowsTheHostText) {
  const NodeNameCase& c = GetParam();
  FakeResolver resolver(std::vector<IpAddress>{kV4b});
  auto result = run(c.host, resolver, c.node);
  ASSERT_TRUE(result.ok());

  EXPECT_EQ(resolver.asked(), std::vector<std::string>{c.node});
  EXPECT_EQ(result.value().domain, c.host);
  EXPECT_EQ(result.value().authoritative_servers.back().name, std::string("ns.") + c.host);
  EXPECT_EQ(messages_of(log_).front(), std::string("🌐 开始解析DNS: ") + c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ResolverNodeName,
    ::testing::Values(NodeNameCase{"Domain", "example.com", "example.com"},
                      NodeNameCase{"Ipv4Literal", "10.1.2.3", "10.1.2.3"},
                      NodeNameCase{"Ipv6Loopback", "[::1]", "::1"},
                      NodeNameCase{"Ipv6Literal", "[2001:db8::1]", "2001:db8::1"},
                      NodeNameCase{"TrailingDot", "example.com.", "example.com."}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(ResolveDns, TheStageTimeIncludesTheLookup) {
  constexpr auto kLookupTime = std::chrono::milliseconds(20);
  HostResolver slow = [&](const std::string&) -> Result<std::vector<IpAddress>> {
    std::this_thread::sleep_for(kLookupTime);
    return std::vector<IpAddress>{kV4b};
  };
  std::optional<Result<DnsResolution>> result;
  capture_log([&] { result.emplace(resolve_dns("localhost", "localhost", slow)); });
  ASSERT_TRUE(result->ok());
  const Duration elapsed = result->value().elapsed;
  EXPECT_TRUE(elapsed.secs > 0 || elapsed.nanos >= 20'000'000u) << format_duration(elapsed);
}

TEST_F(ResolveDns, WithObservedServersListsWhatTheNetworkShowedAndKeepsTheWalk) {
  ObservedServers observed;
  observed.system_resolvers = {
      {"/etc/resolv.conf", IpAddress::v4({127, 0, 0, 53}), 53, DnsServerType::LocalResolver},
      {"/run/systemd/resolve/resolv.conf", IpAddress::v4({10, 0, 0, 1}), 53,
       DnsServerType::LocalResolver},
  };
  DnsTrace& trace = observed.trace;
  trace.name = "www.example.com";
  for (const auto& [zone, server, address] :
       {std::tuple{".", "a.root-servers.net", IpAddress::v4({198, 41, 0, 4})},
        std::tuple{"com", "a.gtld-servers.net", IpAddress::v4({192, 5, 6, 30})},
        std::tuple{"example.com", "ns1.example.com", kV4a}}) {
    DnsTraceHop hop;
    hop.zone = zone;
    hop.server = server;
    hop.address = address;
    trace.hops.push_back(hop);
  }
  trace.outcome = DnsTraceOutcome::Addresses;
  trace.zone = "example.com";
  trace.name_servers = {{"ns1.example.com", {kV4a, kV6}}};
  trace.elapsed = Duration::from_nanos(5'000'000);

  FakeResolver resolver(std::vector<IpAddress>{kV4b});
  std::optional<Result<DnsResolution>> result;
  log_ = capture_log([&] {
    result.emplace(
        resolve_dns("www.example.com", "www.example.com", resolver.function(), observed));
  });
  ASSERT_TRUE(result->ok());
  const DnsResolution& dns = result->value();

  EXPECT_EQ(messages_of(log_),
            (std::vector<std::string>{
                "🌐 开始解析DNS: www.example.com",
                "🔍 检测系统本地DNS服务器",
                "   📌 本地DNS服务器: 127.0.0.53:53 (/etc/resolv.conf)",
                "   📌 本地DNS服务器: 10.0.0.1:53 (/run/systemd/resolve/resolv.conf)",
                "🔍 查询www.example.com的权威DNS服务器",
                "   📌 权威DNS服务器 (example.com): 93.184.216.34:53 (ns1.example.com)",
                "   📌 权威DNS服务器 (example.com): 2001:db8::1:53 (ns1.example.com)",
                "   📌 DNS解析到IPv4: 127.0.0.1",
                "✅ DNS解析完成 - 耗时: " + format_duration(dns.elapsed),
                "   📊 DNS解析汇总: 共1个IP (IPv4: 1, IPv6: 0)",
                "   🌐 多级DNS服务器汇总:",
                "      - 本地DNS服务器: 2个",
                "      - 递归DNS服务器: 1个",
                "      - 权威DNS服务器: 2个",
            }));
  // The system's resolver still decides the addresses.
  EXPECT_EQ(resolver.asked(), std::vector<std::string>{"www.example.com"});
  EXPECT_EQ(dns.ip_addresses, std::vector<IpAddress>{kV4b});

  EXPECT_EQ(shown(dns.local_servers),
            (std::vector<testing_support::ShownServer>{
                {"/etc/resolv.conf", "127.0.0.53:53", DnsServerType::LocalResolver},
                {"/run/systemd/resolve/resolv.conf", "10.0.0.1:53", DnsServerType::LocalResolver},
            }));
  EXPECT_EQ(shown(dns.recursive_servers),
            (std::vector<testing_support::ShownServer>{
                {"/run/systemd/resolve/resolv.conf", "10.0.0.1:53", DnsServerType::Recursive},
            }));
  EXPECT_EQ(shown(dns.authoritative_servers),
            (std::vector<testing_support::ShownServer>{
                {"ns1.example.com", "93.184.216.34:53", DnsServerType::Authoritative},
                {"ns1.example.com", "2001:db8::1:53", DnsServerType::Authoritative},
            }));
  EXPECT_EQ(shown(dns.query_path),
            (std::vector<testing_support::ShownServer>{
                {"a.root-servers.net", "198.41.0.4:53", DnsServerType::Root},
                {"a.gtld-servers.net", "192.5.6.30:53", DnsServerType::Tld},
                {"ns1.example.com", "93.184.216.34:53", DnsServerType::Authoritative},
            }));
  ASSERT_TRUE(dns.trace.has_value());
  EXPECT_EQ(dns.trace->hops.size(), 3u);
  EXPECT_EQ(dns.trace->elapsed, Duration::from_nanos(5'000'000));
}

TEST_F(ResolveDns, WithObservedServersAFailureKeepsTheListsAndTheWalk) {
  ObservedServers observed;
  observed.system_resolvers = {
      {"/etc/resolv.conf", IpAddress::v4({192, 0, 2, 53}), 53, DnsServerType::LocalResolver}};
  DnsTraceHop hop;
  hop.zone = ".";
  hop.server = "a.root-servers.net";
  hop.address = IpAddress::v4({198, 41, 0, 4});
  observed.trace.hops.push_back(hop);
  observed.trace.outcome = DnsTraceOutcome::NxDomain;
  observed.trace.zone = "example.com";
  observed.trace.name_servers = {{"ns1.example.com", {kV4a}}};

  FakeResolver resolver(Error("Name or service not known"));
  std::optional<Result<DnsResolution>> result;
  log_ = capture_log([&] {
    result.emplace(
        resolve_dns("nosuch.example.com", "nosuch.example.com", resolver.function(), observed));
  });
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error().message(), "DNS解析失败！域名：nosuch.example.com");
  const auto* unresolved = result->error().find_detail<UnresolvedDns>();
  ASSERT_NE(unresolved, nullptr);
  const DnsResolution& learned = unresolved->learned;
  EXPECT_EQ(learned.domain, "nosuch.example.com");
  EXPECT_TRUE(learned.ip_addresses.empty());
  EXPECT_EQ(shown(learned.local_servers),
            (std::vector<testing_support::ShownServer>{
                {"/etc/resolv.conf", "192.0.2.53:53", DnsServerType::LocalResolver}}));
  EXPECT_EQ(shown(learned.recursive_servers),
            (std::vector<testing_support::ShownServer>{
                {"/etc/resolv.conf", "192.0.2.53:53", DnsServerType::Recursive}}));
  EXPECT_EQ(shown(learned.authoritative_servers),
            (std::vector<testing_support::ShownServer>{
                {"ns1.example.com", "93.184.216.34:53", DnsServerType::Authoritative}}));
  EXPECT_EQ(shown(learned.query_path),
            (std::vector<testing_support::ShownServer>{
                {"a.root-servers.net", "198.41.0.4:53", DnsServerType::Root}}));
  ASSERT_TRUE(learned.trace.has_value());
  EXPECT_EQ(learned.trace->outcome, DnsTraceOutcome::NxDomain);
}

TEST_F(ResolveDns, LooksUpLocalhostThroughTheSystemResolver) {
  std::optional<Result<DnsResolution>> result;
  auto log = capture_log([&] { result.emplace(resolve_dns("localhost", "localhost")); });
  ASSERT_TRUE(result->ok()) << render_full(result->error());
  const DnsResolution& dns = result->value();

  ASSERT_FALSE(dns.ip_addresses.empty());
  for (const IpAddress& address : dns.ip_addresses) {
    std::string text = format_ip(address);
    EXPECT_TRUE(text.starts_with("127.") || text == "::1") << text;
  }
  EXPECT_EQ(dns.ipv4_count + dns.ipv6_count, dns.ip_addresses.size());
  EXPECT_EQ(log.back().message, "      - 权威DNS服务器: 4个");
}

}  // namespace
}  // namespace tarlix::dns
