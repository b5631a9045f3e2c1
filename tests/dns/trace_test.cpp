#include "dns/trace.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_dns.hpp"
#include "dns/exchange.hpp"
#include "root_hints.hpp"

namespace tarlix::dns {
namespace {

using namespace std::chrono_literals;

const IpAddress kComServer = IpAddress::v4({192, 0, 2, 1});       // a.gtld.test
const IpAddress kNetServer = IpAddress::v4({192, 0, 2, 2});       // a.nic.net
const IpAddress kExampleCom1 = IpAddress::v4({198, 51, 100, 1});  // ns1.example.com
const IpAddress kExampleCom2 = IpAddress::v4({198, 51, 100, 2});  // ns2.example.com
const IpAddress kExampleNet = IpAddress::v4({198, 51, 100, 9});   // ns.example.net
const IpAddress kForged = IpAddress::v4({203, 0, 113, 66});       // glue nobody may believe
const IpAddress kWww = IpAddress::v4({93, 184, 216, 34});
const IpAddress kWww6 =
    IpAddress::v6({0x26, 0x06, 0x28, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01});
const IpAddress kCdn = IpAddress::v4({203, 0, 113, 7});

// The first root server's IPv4 address, from the published hints file.
std::string first_root() { return read_root_hints().at(0).address; }

// A network where the first root server refers com and net to their
// servers, which refer example.com to ns1 and ns2 (glue within com) and
// example.net to ns.example.net (glue within net).
class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    network_.serve(first_root(), [](const DnsQuery& query) -> Result<Message> {
      if (query.question.name.is_within(dns_name("net"))) {
        return referral("net", {"a.nic.net"}, {{"a.nic.net", kNetServer}});
      }
      return referral("com", {"a.gtld.test"}, {{"a.gtld.test", kComServer}});
    });
    network_.serve(
        format_ip(kComServer),
        always(referral("example.com", {"ns1.example.com", "ns2.example.com"},
                        {{"ns1.example.com", kExampleCom1}, {"ns2.example.com", kExampleCom2}})));
    network_.serve(format_ip(kNetServer), always(referral("example.net", {"ns.example.net"},
                                                          {{"ns.example.net", kExampleNet}})));
  }

  Asked asked(const IpAddress& server, const std::string& name, const std::string& type,
              DnsTransport transport = DnsTransport::Udp) {
    return {format_ip(server), name, type, transport, kQueryTimeLimit};
  }
  Asked asked_root(const std::string& name) {
    return {first_root(), name, "A", DnsTransport::Udp, kQueryTimeLimit};
  }

  FakeNetwork network_;
};

TEST_F(Walk, FollowsReferralsWithGlueToTheAuthorityAndAsksItForAaaaToo) {
  network_.serve(format_ip(kExampleCom1), by_type(addresses("www.example.com", {kWww}),
                                                  addresses("www.example.com", {kWww6})));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(network_.asked(), (std::vector<Asked>{
                                  asked_root("www.example.com"),
                                  asked(kComServer, "www.example.com", "A"),
                                  asked(kExampleCom1, "www.example.com", "A"),
                                  asked(kExampleCom1, "www.example.com", "AAAA"),
                              }));
  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Addresses);
  EXPECT_EQ(trace.addresses, (std::vector<IpAddress>{kWww, kWww6}));
  EXPECT_FALSE(trace.stop.has_value());

  ASSERT_EQ(trace.hops.size(), 4u);
  const DnsTraceHop& root = trace.hops[0];
  EXPECT_EQ(root.zone, ".");
  EXPECT_EQ(root.server, read_root_hints().at(0).server);
  EXPECT_EQ(format_ip(root.address), first_root());
  EXPECT_EQ(root.transport, DnsTransport::Udp);
  EXPECT_EQ(root.rcode, "NOERROR");
  ASSERT_TRUE(root.referral.has_value());
  EXPECT_EQ(root.referral->zone, "com");
  EXPECT_EQ(root.referral->servers, std::vector<std::string>{"a.gtld.test"});
  EXPECT_FALSE(root.answer.has_value());
  EXPECT_EQ(root.rtt, Duration::from_nanos(10'000'000));

  const DnsTraceHop& tld = trace.hops[1];
  EXPECT_EQ(tld.zone, "com");
  EXPECT_EQ(tld.server, "a.gtld.test");
  ASSERT_TRUE(tld.referral.has_value());
  EXPECT_EQ(tld.referral->zone, "example.com");
  EXPECT_EQ(tld.referral->servers,
            (std::vector<std::string>{"ns1.example.com", "ns2.example.com"}));

  const DnsTraceHop& authority = trace.hops[2];
  EXPECT_EQ(authority.zone, "example.com");
  EXPECT_EQ(authority.server, "ns1.example.com");
  EXPECT_EQ(authority.name, "www.example.com");
  EXPECT_EQ(authority.type, "A");
  EXPECT_FALSE(authority.referral.has_value());
  ASSERT_TRUE(authority.answer.has_value());
  EXPECT_EQ(authority.answer->addresses, std::vector<IpAddress>{kWww});
  EXPECT_FALSE(authority.answer->cname.has_value());
  EXPECT_EQ(trace.hops[3].type, "AAAA");
  EXPECT_EQ(trace.hops[3].answer->addresses, std::vector<IpAddress>{kWww6});

  EXPECT_EQ(trace.zone, "example.com");
  ASSERT_EQ(trace.name_servers.size(), 2u);
  EXPECT_EQ(trace.name_servers[0].name, "ns1.example.com");
  EXPECT_EQ(trace.name_servers[0].addresses, std::vector<IpAddress>{kExampleCom1});
  EXPECT_EQ(trace.name_servers[1].name, "ns2.example.com");
  EXPECT_EQ(trace.name_servers[1].addresses, std::vector<IpAddress>{kExampleCom2});
  EXPECT_EQ(trace.elapsed, Duration::from_nanos(40'000'000));
}

TEST_F(Walk, LooksUpAServerWithoutUsableGlueFromTheRootsAndIgnoresGlueOutsideTheZone) {
  // The com server names ns.example.net for example.com and adds an address
  // for it, which a com server cannot vouch for.
  network_.serve(format_ip(kComServer), always(referral("example.com", {"ns.example.net"},
                                                        {{"ns.example.net", kForged}})));
  network_.serve(format_ip(kExampleNet),
                 by_name({{"ns.example.net", addresses("ns.example.net", {kExampleNet})},
                          {"www.example.com", addresses("www.example.com", {kWww})}}));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(network_.asked(), (std::vector<Asked>{
                                  asked_root("www.example.com"),
                                  asked(kComServer, "www.example.com", "A"),
                                  asked_root("ns.example.net"),
                                  asked(kNetServer, "ns.example.net", "A"),
                                  asked(kExampleNet, "ns.example.net", "A"),
                                  asked(kExampleNet, "www.example.com", "A"),
                                  asked(kExampleNet, "www.example.com", "AAAA"),
                              }));
  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Addresses);
  EXPECT_EQ(trace.addresses, std::vector<IpAddress>{kWww});
  ASSERT_EQ(trace.hops.size(), 7u);
  EXPECT_EQ(trace.hops[4].zone, "example.net");
  EXPECT_EQ(trace.hops[5].zone, "example.com");
  EXPECT_EQ(trace.hops[5].server, "ns.example.net");
  EXPECT_EQ(trace.zone, "example.com");
  ASSERT_EQ(trace.name_servers.size(), 1u);
  EXPECT_EQ(trace.name_servers[0].name, "ns.example.net");
  EXPECT_EQ(trace.name_servers[0].addresses, std::vector<IpAddress>{kExampleNet});
}

TEST_F(Walk, FollowsACnameIntoAnotherZoneFromTheRootsWithoutBelievingItsAddressesThere) {
  // The example.com server gives the alias and an address for the target,
  // which lies outside its zone.
  Message cname = alias("www.example.com", "cdn.example.net");
  cname.answers.push_back(record("cdn.example.net", dnswire::kTypeA, address_data(kForged)));
  network_.serve(format_ip(kExampleCom1), always(cname));
  network_.serve(format_ip(kExampleNet),
                 by_type(addresses("cdn.example.net", {kCdn}), negative("example.net")));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(network_.asked(), (std::vector<Asked>{
                                  asked_root("www.example.com"),
                                  asked(kComServer, "www.example.com", "A"),
                                  asked(kExampleCom1, "www.example.com", "A"),
                                  asked_root("cdn.example.net"),
                                  asked(kNetServer, "cdn.example.net", "A"),
                                  asked(kExampleNet, "cdn.example.net", "A"),
                                  asked(kExampleNet, "cdn.example.net", "AAAA"),
                              }));
  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Addresses);
  EXPECT_EQ(trace.addresses, std::vector<IpAddress>{kCdn});
  EXPECT_EQ(trace.aliases, std::vector<std::string>{"cdn.example.net"});
  ASSERT_TRUE(trace.hops[2].answer.has_value());
  EXPECT_EQ(trace.hops[2].answer->cname, "cdn.example.net");
  EXPECT_TRUE(trace.hops[2].answer->addresses.empty());
  // The domain's delegation is that of the name asked, not of its alias.
  EXPECT_EQ(trace.zone, "example.com");
}

TEST_F(Walk, StopsAtACnameLoopAndAtTheNinthAlias) {
  network_.serve(format_ip(kExampleCom1),
                 by_name({{"a.example.com", alias("a.example.com", "b.example.com")},
                          {"b.example.com", alias("b.example.com", "a.example.com")}}));
  const DnsTrace loop = network_.trace("a.example.com");
  EXPECT_EQ(loop.outcome, DnsTraceOutcome::Stopped);
  ASSERT_TRUE(loop.stop.has_value());
  EXPECT_EQ(loop.stop->reason, "CNAME循环");

  std::map<std::string, Message> chain;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "c" + std::to_string(i) + ".example.com";
    chain[name] = alias(name, "c" + std::to_string(i + 1) + ".example.com");
  }
  network_.serve(format_ip(kExampleCom1), by_name(chain));
  const DnsTrace too_long = network_.trace("c0.example.com");
  EXPECT_EQ(too_long.outcome, DnsTraceOutcome::Stopped);
  ASSERT_TRUE(too_long.stop.has_value());
  EXPECT_EQ(too_long.stop->reason, "CNAME链超过8层");
  EXPECT_EQ(too_long.aliases.size(), 8u);
  EXPECT_EQ(too_long.aliases.back(), "c8.example.com");
}

TEST_F(Walk, StopsAtACnameLoopOrAnOverlongChainInsideOneAnswer) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // in the one answer
    const char* reason;
  };
  std::vector<std::pair<std::string, std::string>> long_chain;
  for (int i = 0; i < 10; ++i) {
    long_chain.emplace_back(i == 0 ? "www.example.com" : "c" + std::to_string(i) + ".example.com",
                            "c" + std::to_string(i + 1) + ".example.com");
  }
  const Case cases[] = {
      {"back to the name asked",
       {{"www.example.com", "l1.example.com"},
        {"l1.example.com", "l2.example.com"},
        {"l2.example.com", "www.example.com"}},
       "CNAME循环"},
      {"a loop further down",
       {{"www.example.com", "l1.example.com"},
        {"l1.example.com", "l2.example.com"},
        {"l2.example.com", "l1.example.com"}},
       "CNAME循环"},
      {"ten links", long_chain, "CNAME链超过8层"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    network_ = FakeNetwork();
    SetUp();
    Message answer = response(true);
    for (const auto& [owner, target] : test.links) {
      answer.answers.push_back(record(owner, dnswire::kTypeCname, dns_name(target)));
    }
    network_.serve(format_ip(kExampleCom1), always(answer));
    const DnsTrace trace = network_.trace("www.example.com");

    EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
    ASSERT_TRUE(trace.stop.has_value());
    EXPECT_EQ(trace.stop->reason, test.reason);
    EXPECT_EQ(trace.stop->zone, "example.com");
    // One server's answer says it all: its sibling is not asked.
    ASSERT_EQ(trace.hops.size(), 3u);
    EXPECT_EQ(trace.hops[2].failure, test.reason);
  }
}

TEST_F(Walk, EndsWithWhatTheAuthoritySaysOfAAndAaaa) {
  struct Case {
    const char* what;
    Result<Message> a;
    Result<Message> aaaa;
    DnsTraceOutcome outcome;
    std::vector<IpAddress> addresses;
    bool aaaa_asked;
  };
  const Case cases[] = {
      {"IPv6 only",
       negative("example.com"),
       addresses("www.example.com", {kWww6}),
       DnsTraceOutcome::Addresses,
       {kWww6},
       true},
      {"no address record",
       negative("example.com"),
       negative("example.com"),
       DnsTraceOutcome::NoData,
       {},
       true},
      {"the name does not exist",
       negative("example.com", dnswire::kRcodeNxDomain),
       Error("unexpected"),
       DnsTraceOutcome::NxDomain,
       {},
       false},
      {"AAAA fails",
       addresses("www.example.com", {kWww}),
       Error("应答超时"),
       DnsTraceOutcome::Addresses,
       {kWww},
       true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    network_ = FakeNetwork();
    SetUp();
    network_.serve(format_ip(kExampleCom1), by_type(test.a, test.aaaa));
    const DnsTrace trace = network_.trace("www.example.com");
    EXPECT_EQ(trace.outcome, test.outcome);
    EXPECT_EQ(trace.addresses, test.addresses);
    EXPECT_FALSE(trace.stop.has_value());
    EXPECT_EQ(network_.asked().back().type, test.aaaa_asked ? "AAAA" : "A");
    EXPECT_EQ(trace.hops.back().rcode.value_or("none"), test.outcome == DnsTraceOutcome::NxDomain
                                                            ? "NXDOMAIN"
                                                        : test.aaaa.ok() ? "NOERROR"
                                                                         : "none");
  }
}

TEST_F(Walk, AsksATruncatedAnswerAgainOverTcp) {
  Message truncated = response(true);
  truncated.header.truncated = true;
  network_.serve(format_ip(kExampleCom1), [&](const DnsQuery& query) -> Result<Message> {
    if (query.transport == DnsTransport::Udp) return truncated;
    return query.question.type == dnswire::kTypeA ? addresses("www.example.com", {kWww})
                                                  : negative("example.com");
  });
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(network_.asked(), (std::vector<Asked>{
                                  asked_root("www.example.com"),
                                  asked(kComServer, "www.example.com", "A"),
                                  asked(kExampleCom1, "www.example.com", "A"),
                                  asked(kExampleCom1, "www.example.com", "A", DnsTransport::Tcp),
                                  asked(kExampleCom1, "www.example.com", "AAAA"),
                                  asked(kExampleCom1, "www.example.com", "AAAA", DnsTransport::Tcp),
                              }));
  EXPECT_EQ(trace.addresses, std::vector<IpAddress>{kWww});
  ASSERT_EQ(trace.hops.size(), 4u);  // one hop per server asked, its TCP answer kept
  EXPECT_EQ(trace.hops[2].transport, DnsTransport::Tcp);
  EXPECT_EQ(trace.hops[2].rtt, Duration::from_nanos(20'000'000));  // both round trips
}

TEST_F(Walk, AsksTheNextServerOfTheZoneAfterAFailure) {
  struct Case {
    const char* what;
    std::function<FakeNetwork::Handler(FakeNetwork&)> first;
    std::string failure;
    std::optional<std::string> rcode;
    Duration rtt;
  };
  const Case cases[] = {
      {"a silent server", [](FakeNetwork& n) { return silent(n); }, "应答超时", std::nullopt,
       Duration::from_nanos(2'000'000'000)},
      {"a refused port",
       [](FakeNetwork&) {
         return FakeNetwork::Handler([](const DnsQuery&) -> Result<Message> {
           return Error("接收应答失败", Error("Connection refused"));
         });
       },
       "接收应答失败：Connection refused", std::nullopt, Duration::from_nanos(10'000'000)},
      {"SERVFAIL", [](FakeNetwork&) { return always(response(false, dnswire::kRcodeServFail)); },
       "服务器返回SERVFAIL", "SERVFAIL", Duration::from_nanos(10'000'000)},
      {"REFUSED", [](FakeNetwork&) { return always(response(false, dnswire::kRcodeRefused)); },
       "服务器返回REFUSED", "REFUSED", Duration::from_nanos(10'000'000)},
      {"a lame answer", [](FakeNetwork&) { return always(response(false)); }, "既无应答也无转介",
       "NOERROR", Duration::from_nanos(10'000'000)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    network_ = FakeNetwork();
    SetUp();
    network_.serve(format_ip(kExampleCom1), test.first(network_));
    network_.serve(format_ip(kExampleCom2),
                   by_type(addresses("www.example.com", {kWww}), negative("example.com")));
    const DnsTrace trace = network_.trace("www.example.com");
    EXPECT_EQ(trace.outcome, DnsTraceOutcome::Addresses);
    EXPECT_EQ(trace.addresses, std::vector<IpAddress>{kWww});
    ASSERT_EQ(trace.hops.size(), 5u);
    const DnsTraceHop& failed = trace.hops[2];
    EXPECT_EQ(failed.server, "ns1.example.com");
    EXPECT_EQ(failed.failure, test.failure);
    EXPECT_EQ(failed.rcode, test.rcode);
    EXPECT_EQ(failed.rtt, test.rtt);
    EXPECT_FALSE(failed.answer.has_value());
    EXPECT_EQ(trace.hops[3].server, "ns2.example.com");
    EXPECT_FALSE(trace.hops[3].failure.has_value());
    // The AAAA question goes to the server that answered.
    EXPECT_EQ(network_.asked().back(), asked(kExampleCom2, "www.example.com", "AAAA"));
  }
}

TEST_F(Walk, CountsAnAnswerThatCannotBeReadAsAnAnswerNotAsSilence) {
  const auto garbled = [](Error error) {
    return std::move(error).with_detail(std::make_shared<GarbledAnswer>());
  };
  struct Case {
    const char* what;
    Error first;
    std::optional<Error> second;  // nullopt: unreachable
    std::string failure;
  };
  const Case cases[] = {
      {"a compression loop, twice", garbled(Error("应答格式错误", Error("压缩指针循环"))),
       garbled(Error("应答格式错误", Error("压缩指针循环"))), "应答格式错误：压缩指针循环"},
      {"another query's answer over TCP", garbled(Error("应答与查询不符")), std::nullopt,
       "应答与查询不符"},
      {"a TCP answer cut short", garbled(Error("TCP应答不完整")), std::nullopt, "TCP应答不完整"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    network_ = FakeNetwork();
    SetUp();
    network_.serve(format_ip(kExampleCom1),
                   [&](const DnsQuery&) -> Result<Message> { return test.first; });
    if (test.second) {
      network_.serve(format_ip(kExampleCom2),
                     [&](const DnsQuery&) -> Result<Message> { return *test.second; });
    }
    const DnsTrace trace = network_.trace("www.example.com");
    ASSERT_TRUE(trace.stop.has_value());
    EXPECT_EQ(trace.stop->reason, "example.com的所有服务器均无可用应答");
    ASSERT_EQ(trace.hops.size(), 4u);
    EXPECT_EQ(trace.hops[2].failure, test.failure);
    EXPECT_FALSE(trace.hops[2].rcode.has_value());
  }
}

TEST_F(Walk, AsksAnAddressThatTimedOutAfterTheOthersForTheRestOfTheWalk) {
  // A provider serves one.com, two.com and three.com from ns1 (silent at
  // first) and ns2 (which refuses three.com); www.one.com is an alias of
  // www.two.com, that of www.three.com.
  const IpAddress ns1 = IpAddress::v4({198, 51, 100, 21});
  const IpAddress ns2 = IpAddress::v4({198, 51, 100, 22});
  network_.serve(format_ip(kComServer), [&](const DnsQuery& query) -> Result<Message> {
    const std::string zone = query.question.name.text().substr(4);  // after "www."
    return referral(zone, {"ns1.provider.com", "ns2.provider.com"},
                    {{"ns1.provider.com", ns1}, {"ns2.provider.com", ns2}});
  });
  const auto three = [](const DnsQuery& query) -> Result<Message> {
    if (query.question.type == dnswire::kTypeAaaa) return negative("three.com");
    return addresses(query.question.name.text(), {kWww});
  };
  bool woken = false;
  network_.serve(format_ip(ns1), [&](const DnsQuery& query) -> Result<Message> {
    if (std::exchange(woken, true)) return three(query);
    return silent(network_)(query);
  });
  network_.serve(format_ip(ns2), [](const DnsQuery& query) -> Result<Message> {
    const std::string name = query.question.name.text();
    if (name == "www.one.com") return alias(name, "www.two.com");
    if (name == "www.two.com") return alias(name, "www.three.com");
    return response(false, dnswire::kRcodeRefused);
  });
  const DnsTrace trace = network_.trace("www.one.com");

  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Addresses);
  EXPECT_EQ(trace.addresses, std::vector<IpAddress>{kWww});
  std::vector<std::string> asked_provider;
  for (const Asked& query : network_.asked()) {
    if (query.server == format_ip(ns1) || query.server == format_ip(ns2)) {
      asked_provider.push_back(query.server + " " + query.name + " " + query.type);
    }
  }
  EXPECT_EQ(asked_provider, (std::vector<std::string>{
                                "198.51.100.21 www.one.com A",
                                "198.51.100.22 www.one.com A",
                                "198.51.100.22 www.two.com A",
                                "198.51.100.22 www.three.com A",
                                // Asked last, and again once it answered.
                                "198.51.100.21 www.three.com A",
                                "198.51.100.21 www.three.com AAAA",
                            }));
  // One wait of two seconds in all, and eleven round trips.
  EXPECT_EQ(trace.elapsed, Duration::from_nanos(2'000'000'000 + 11 * 10'000'000));
}

TEST_F(Walk, SaysWhyTheLookupOfADomainsServerGaveNoAddress) {
  // example.com names ns.nosuch.net, which does not exist, then
  // ns.example.net; neither comes with glue.
  network_.serve(format_ip(kComServer),
                 always(referral("example.com", {"ns.nosuch.net", "ns.example.net"})));
  network_.serve(format_ip(kNetServer), [](const DnsQuery& query) -> Result<Message> {
    if (query.question.name.text() == "ns.nosuch.net") {
      return negative("net", dnswire::kRcodeNxDomain);
    }
    return referral("example.net", {"ns.example.net"}, {{"ns.example.net", kExampleNet}});
  });
  network_.serve(format_ip(kExampleNet),
                 by_name({{"ns.example.net", addresses("ns.example.net", {kExampleNet})},
                          {"www.example.com", addresses("www.example.com", {kWww})}}));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Addresses);
  ASSERT_EQ(trace.name_servers.size(), 2u);
  EXPECT_EQ(trace.name_servers[0].name, "ns.nosuch.net");
  EXPECT_TRUE(trace.name_servers[0].addresses.empty());
  EXPECT_EQ(trace.name_servers[0].lookup_failure, "域名不存在 (NXDOMAIN)");
  EXPECT_TRUE(trace.name_servers[0].name_missing);
  EXPECT_EQ(trace.name_servers[1].addresses, std::vector<IpAddress>{kExampleNet});
  EXPECT_FALSE(trace.name_servers[1].lookup_failure.has_value());
  EXPECT_FALSE(trace.name_servers[1].name_missing);
}

TEST_F(Walk, StopsAtALameDelegation) {
  // One server refers back up to the root, the other answers without
  // authority.
  network_.serve(format_ip(kExampleCom1), always(referral(".", {"a.root-servers.net"})));
  Message unauthoritative = addresses("www.example.com", {kForged});
  unauthoritative.header.authoritative = false;
  network_.serve(format_ip(kExampleCom2), always(unauthoritative));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
  EXPECT_TRUE(trace.addresses.empty());
  ASSERT_TRUE(trace.stop.has_value());
  EXPECT_EQ(trace.stop->zone, "example.com");
  EXPECT_EQ(trace.stop->name, "www.example.com");
  EXPECT_EQ(trace.stop->reason, "example.com的服务器均为跛脚委派");
  ASSERT_EQ(trace.hops.size(), 4u);
  EXPECT_EQ(trace.hops[2].failure, "转介至.，不在example.com之下");
  ASSERT_TRUE(trace.hops[2].referral.has_value());
  EXPECT_EQ(trace.hops[2].referral->zone, ".");
  EXPECT_EQ(trace.hops[3].failure, "非权威应答");
  // What was learned stays.
  EXPECT_EQ(trace.zone, "example.com");
  EXPECT_EQ(trace.name_servers.size(), 2u);
}

TEST_F(Walk, SaysWhyEveryServerOfAZoneFailed) {
  struct Case {
    const char* what;
    std::optional<Message> first;  // nullopt: unreachable
    std::optional<Message> second;
    const char* reason;
  };
  const Case cases[] = {
      {"no answer from either", std::nullopt, std::nullopt, "example.com的所有服务器均无应答"},
      {"an error code and no answer", response(false, dnswire::kRcodeServFail), std::nullopt,
       "example.com的所有服务器均无可用应答"},
      {"an error code and a lame answer", response(false, dnswire::kRcodeRefused), response(false),
       "example.com的所有服务器均无可用应答"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    network_ = FakeNetwork();
    SetUp();
    if (test.first) network_.serve(format_ip(kExampleCom1), always(*test.first));
    if (test.second) network_.serve(format_ip(kExampleCom2), always(*test.second));
    const DnsTrace trace = network_.trace("www.example.com");
    EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
    ASSERT_TRUE(trace.stop.has_value());
    EXPECT_EQ(trace.stop->zone, "example.com");
    EXPECT_EQ(trace.stop->reason, test.reason);
    EXPECT_EQ(trace.hops.size(), 4u);
  }
}

TEST_F(Walk, StopsAtAReferralLoopOfServersWithoutGlue) {
  // example.com is served by ns.example.net and example.net by
  // ns.example.com, neither with glue.
  network_.serve(format_ip(kComServer), always(referral("example.com", {"ns.example.net"})));
  network_.serve(format_ip(kNetServer), always(referral("example.net", {"ns.example.com"})));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(network_.asked(), (std::vector<Asked>{
                                  asked_root("www.example.com"),
                                  asked(kComServer, "www.example.com", "A"),
                                  asked_root("ns.example.net"),
                                  asked(kNetServer, "ns.example.net", "A"),
                                  asked_root("ns.example.com"),
                                  asked(kComServer, "ns.example.com", "A"),
                              }));
  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
  ASSERT_TRUE(trace.stop.has_value());
  EXPECT_EQ(trace.stop->zone, "example.com");
  EXPECT_EQ(trace.stop->reason, "委派循环：查找ns.example.net的地址需要它自己");
  ASSERT_EQ(trace.name_servers.size(), 1u);
  EXPECT_TRUE(trace.name_servers[0].addresses.empty());
}

TEST_F(Walk, EndsAfterTenSecondsWithoutWaitingLonger) {
  // Six com servers, each silent: two seconds each.
  std::vector<std::string> servers;
  std::vector<std::pair<std::string, IpAddress>> glue;
  for (std::uint8_t i = 1; i <= 6; ++i) {
    const std::string name = "s" + std::to_string(i) + ".gtld.test";
    servers.push_back(name);
    glue.emplace_back(name, IpAddress::v4({192, 0, 2, static_cast<std::uint8_t>(100 + i)}));
    network_.serve(format_ip(glue.back().second), silent(network_));
  }
  network_.serve(first_root(), always(referral("com", servers, glue)));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
  ASSERT_TRUE(trace.stop.has_value());
  EXPECT_EQ(trace.stop->reason, "查询超过10秒");
  EXPECT_EQ(trace.stop->zone, "com");
  EXPECT_EQ(network_.now() - FakeNetwork::start(), kWalkTimeLimit);
  EXPECT_EQ(trace.elapsed, Duration::from_nanos(10'000'000'000));
  // The root's answer took 10 ms, so the fifth server may wait only 1.99 s.
  ASSERT_EQ(network_.asked().size(), 6u);
  EXPECT_EQ(network_.asked()[4].wait, kQueryTimeLimit);
  EXPECT_EQ(network_.asked()[5].wait, 1990ms);
}

TEST_F(Walk, StopsAtSixtyFourQueriesWhenEveryServerFailsAtOnce) {
  // Seventy com servers with glue, none of them reachable: each query fails
  // at once, so only the count of queries ends the walk.
  std::vector<std::string> servers;
  std::vector<std::pair<std::string, IpAddress>> glue;
  for (std::uint8_t i = 1; i <= 70; ++i) {
    const std::string name = "s" + std::to_string(i) + ".gtld.test";
    servers.push_back(name);
    glue.emplace_back(name, IpAddress::v4({192, 0, 2, static_cast<std::uint8_t>(100 + i)}));
  }
  network_.serve(first_root(), always(referral("com", servers, glue)));
  const DnsTrace trace = network_.trace("www.example.com");

  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
  ASSERT_TRUE(trace.stop.has_value());
  EXPECT_EQ(trace.stop->reason, "查询次数超过64次");
  EXPECT_EQ(trace.stop->zone, "com");
  EXPECT_EQ(network_.asked().size(), 64u);
  EXPECT_EQ(trace.hops.size(), 64u);
}

TEST(WalkWithoutRoute, AsksEveryRootAddressInTheirOrderThenStops) {
  FakeNetwork network;  // nothing answers anywhere
  const DnsTrace trace = network.trace("www.example.com");

  std::vector<std::string> expected;
  for (const HintAddress& hint : read_root_hints())
    expected.push_back(hint.server + " " + hint.address);
  std::vector<std::string> tried;
  for (const DnsTraceHop& hop : trace.hops)
    tried.push_back(hop.server + " " + format_ip(hop.address));
  EXPECT_EQ(tried, expected);
  EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
  ASSERT_TRUE(trace.stop.has_value());
  EXPECT_EQ(trace.stop->zone, ".");
  EXPECT_EQ(trace.stop->reason, "无法连接任何根服务器");
  EXPECT_EQ(trace.hops.front().failure, "无法发送查询：Network is unreachable");
  EXPECT_FALSE(trace.zone.has_value());
}

TEST(WalkOfANonName, SendsNothing) {
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"192.0.2.1", "IP地址无需查询委派"},
      {"2001:db8::1", "IP地址无需查询委派"},
      {"a..example.com", "不是域名：a..example.com"},
      {"", "不是域名："},
      {"localhost", "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询"},
      {"LocalHost.", "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询"},
      {"app.localhost", "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询"},
      {"www.example.invalid", "特殊用途域名invalid：保留为无效域名，在DNS中不存在"},
      {"printer.local", "特殊用途域名local：由本地网络的组播DNS（mDNS）解析，不经DNS查询"},
      {"duckduckgogg42xjoc72x3sjasowoarfbgcmvfimaftt6twagswzczad.onion",
       "特殊用途域名onion：属于Tor网络，由Tor解析，不经DNS查询"},
  };
  for (const Case& test : cases) {
    FakeNetwork network;
    const DnsTrace trace = network.trace(test.name);
    EXPECT_TRUE(network.asked().empty()) << test.name;
    EXPECT_EQ(trace.outcome, DnsTraceOutcome::Stopped);
    ASSERT_TRUE(trace.stop.has_value());
    EXPECT_EQ(trace.stop->reason, test.reason);
  }
  // A name that only contains such a label is an ordinary one.
  for (const char* name : {"localhost.example.com", "local.com", "onion.example"}) {
    FakeNetwork network;
    network.trace(name);
    EXPECT_FALSE(network.asked().empty()) << name;
  }
}

}  // namespace
}  // namespace tarlix::dns
