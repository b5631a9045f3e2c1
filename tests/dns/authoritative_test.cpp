#include "dns/authoritative.hpp"

#include <gtest/gtest.h>

#include "dns/inventory.hpp"
#include "support/log_capture.hpp"
#include "shown_server.hpp"

namespace tarlix::dns {
namespace {

using testing_support::capture_log;
using testing_support::messages_of;
using testing_support::shown;
using Shown = testing_support::ShownServer;

constexpr auto kTld = DnsServerType::Tld;

const std::vector<Shown> kComRows = {
    {"a.gtld-servers.net", "192.5.5.241:53", kTld},
    {"b.gtld-servers.net", "192.33.14.30:53", kTld},
    {"c.gtld-servers.net", "192.42.93.30:53", kTld},
};
const std::vector<Shown> kNetRows = {
    {"a.gtld-servers.net", "192.5.5.241:53", kTld},
    {"d.gtld-servers.net", "192.12.94.30:53", kTld},
};
const std::vector<Shown> kOrgRows = {
    {"a0.org.afilias-nst.info", "192.43.172.30:53", kTld},
    {"a2.org.afilias-nst.info", "192.55.83.30:53", kTld},
    {"b0.org.afilias-nst.org", "193.110.81.30:53", kTld},
};
const std::vector<Shown> kGovRows = {
    {"a.gtld-servers.net", "192.5.5.241:53", kTld},
    {"a.root-servers.net", "198.41.0.4:53", kTld},
};
const std::vector<Shown> kCnRows = {
    {"a.dns.cn", "203.119.25.1:53", kTld},
    {"b.dns.cn", "203.119.26.1:53", kTld},
    {"百度公共DNS", "180.76.76.76:53", kTld},
};
const std::vector<Shown> kRootRows = {
    {"a.root-servers.net", "198.41.0.4:53", kTld},
    {"b.root-servers.net", "199.9.14.201:53", kTld},
    {"c.root-servers.net", "192.33.4.12:53", kTld},
};

struct HostCase {
  const char* name;  // the case's test name
  const char* host;
  const char* suffix;                  // shown in every TLD line
  const std::vector<Shown>* tld_rows;  // the rows selected by the last label
};

// Domains, literals and the label-splitting edges: empty labels are kept,
// a trailing dot leaves an empty last label, a single label is its own
// suffix and key.
const HostCase kHostCases[] = {
    {"SubdomainOfCom", "mail.example.com", "example.com", &kComRows},
    {"Com", "example.com", "example.com", &kComRows},
    {"Net", "example.net", "example.net", &kNetRows},
    {"Gov", "example.gov", "example.gov", &kGovRows},
    {"Org", "www.example.org", "example.org", &kOrgRows},
    {"Cn", "example.cn", "example.cn", &kCnRows},
    {"CoUkFallsBackToRoots", "mail.example.co.uk", "co.uk", &kRootRows},
    {"SingleLabel", "localhost", "localhost", &kRootRows},
    {"TrailingDot", "example.com.", "com.", &kRootRows},
    {"EmptyMiddleLabel", "example..com", ".com", &kComRows},
    {"EmptyFirstLabel", ".com", ".com", &kComRows},
    {"Ipv4Literal", "10.1.2.3", "2.3", &kRootRows},
    {"Ipv6Literal", "[::1]", "[::1]", &kRootRows},
    {"Ipv6LiteralWithColons", "[2001:db8::1]", "[2001:db8::1]", &kRootRows},
    {"UpperCaseKeyIsNotListed", "example.COM", "example.COM", &kRootRows},
};

class AuthoritativeServers : public ::testing::TestWithParam<HostCase> {
 protected:
  static void SetUpTestSuite() { testing_support::init_logging_once(); }
};

TEST_P(AuthoritativeServers, ListTheTldRowsThenTheNsEntryAndLogEachRow) {
  const HostCase& c = GetParam();
  std::vector<DnsServerInfo> servers;
  auto log = capture_log([&] { servers = built_in_authoritative_servers(c.host); });

  std::vector<Shown> expected = *c.tld_rows;
  expected.push_back({std::string("ns.") + c.host, "192.168.1.1:53", DnsServerType::Authoritative});
  EXPECT_EQ(shown(servers), expected);

  std::vector<std::string> expected_log = {std::string("🔍 查询") + c.host + "的权威DNS服务器"};
  for (const Shown& row : *c.tld_rows) {
    expected_log.push_back(std::string("   📌 TLD DNS服务器 (") + c.suffix + "): " + row.address +
                           " (" + row.name + ")");
  }
  EXPECT_EQ(messages_of(log), expected_log);
  for (const auto& line : log) EXPECT_EQ(line.level, "INFO");
}

INSTANTIATE_TEST_SUITE_P(Hosts, AuthoritativeServers, ::testing::ValuesIn(kHostCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

class QueryPath : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing_support::init_logging_once(); }

  // Builds the local and authoritative lists for `host`, keeping their log
  // lines out of the test output.
  void build_lists(const std::string& host) {
    capture_log([&] {
      local = built_in_local_resolvers();
      authoritative = built_in_authoritative_servers(host);
    });
  }

  std::vector<DnsServerInfo> local;
  std::vector<DnsServerInfo> authoritative;
};

TEST_F(QueryPath, RunsFromTheLocalResolverThroughRecursiveAndRootToTheFirstTldRow) {
  build_lists("example.org");
  std::vector<DnsServerInfo> path;
  auto log = capture_log([&] { path = build_query_path(local, authoritative); });

  EXPECT_EQ(shown(path), (std::vector<Shown>{
                             {"默认网关DNS", "192.168.1.1:53", DnsServerType::LocalResolver},
                             {"OpenDNS Recursive", "208.67.222.222:53", DnsServerType::Recursive},
                             {"a.root-servers.net", "198.41.0.4:53", DnsServerType::Root},
                             {"a0.org.afilias-nst.info", "192.43.172.30:53", kTld},
                         }));
  EXPECT_TRUE(log.empty());
}

TEST_F(QueryPath, LeavesOutHopsFromEmptyLists) {
  auto path = build_query_path({}, {});
  EXPECT_EQ(shown(path), (std::vector<Shown>{
                             {"OpenDNS Recursive", "208.67.222.222:53", DnsServerType::Recursive},
                             {"a.root-servers.net", "198.41.0.4:53", DnsServerType::Root},
                         }));
}

}  // namespace
}  // namespace tarlix::dns
