"""--dns-trace in a private network: the file runs inside a network and mount
namespace of its own (dns_network.main), where small DNS servers play the
root server a.root-servers.net and the com/net server a.gtld-servers.net on
their real addresses, the domains' servers on documentation addresses, and
the system's resolver named by the test's own resolv.conf; the website is
served on 127.0.0.1 inside the namespace. Every domain below resolves to it.

Checked for each case: the report's DNS server rows, the log lines, the JSON
document (against the schema) and the exit status; and that a run without
the option asks no DNS server but the system's resolver.
"""

import re
import subprocess
import unittest

import dns_network
import harness
from dns_network import (GTLD_A, ROOT_A, cname_loop, compression_loop, forging, long_label,
                         oversized_tcp_length, resolver, silent, truncating_udp, wrong_id, zone,
                         zones)
from harness import respond

PAGE = "<html><head></head><body>页面</body></html>".encode()
SITE = "127.0.0.1"
RESOLVER = "192.0.2.53"
ROOT_V4, ROOT_V6 = ROOT_A[1]
GTLD_V4, GTLD_V6 = GTLD_A[1]
SPOOFING_NEIGHBOUR = "192.0.2.71"
# Where the system names its resolver: the file on Linux; for the Windows
# program the network adapter that lists it, which under Wine is the
# namespace's one interface, whose servers Wine takes from resolv.conf.
RESOLVER_SOURCE = "lo" if harness.windows() else "/etc/resolv.conf"

# The names the system's resolver knows; all are the website.
SITE_NAMES = ["www.glue.com", "www.noglue.com", "www.alias.com", "www.big.com", "www.sibling.com",
              "www.lame.com", "www.loop.com", "www.spoof.com", "www.garbled.com",
              "www.garbledtcp.com", "www.cnameloop.com", "www.halfbroken.com", "www.p1.com"]
# Resolvers that only the tests of resolv.conf name, each at the address
# that a way of writing it stands for.
ODD_RESOLVERS = ["127.0.0.1", "192.0.2.1", "8.0.0.1", "192.0.2.54"]
# A provider whose first server is silent, serving three zones.
PROVIDER = [("ns1.provider.com", ["192.0.2.90"]), ("ns2.provider.com", ["192.0.2.91"])]


def build_network():
    network = dns_network.Network()
    gtld = [GTLD_A]
    network.serve(ROOT_A[1], zone(".", delegations={"com": gtld, "net": gtld}))
    com = zone("com", delegations={
        "glue.com": [("ns1.glue.com", ["192.0.2.10", "2001:db8::10"])],
        "noglue.com": [("ns.dnshost.net", [])],
        "alias.com": [("ns1.alias.com", ["192.0.2.30"])],
        "big.com": [("ns1.big.com", ["192.0.2.40"])],
        "sibling.com": [("ns1.sibling.com", ["192.0.2.50"]), ("ns2.sibling.com", ["2001:db8::51"])],
        "lame.com": [("ns1.lame.com", ["192.0.2.60"])],
        "loop.com": [("ns.loop.net", [])],
        "spoof.com": [("ns1.spoof.com", ["192.0.2.70"])],
        "garbled.com": [("ns1.garbled.com", ["192.0.2.80"]), ("ns2.garbled.com", ["192.0.2.81"])],
        "garbledtcp.com": [("ns1.garbledtcp.com", ["192.0.2.82"]),
                           ("ns2.garbledtcp.com", ["192.0.2.83"])],
        "cnameloop.com": [("ns1.cnameloop.com", ["192.0.2.84"])],
        # The first server's name lies in a domain nobody registered.
        "halfbroken.com": [("ns.nosuchdomain.com", []), ("ns.dnshost.net", [])],
        "p1.com": PROVIDER, "p2.com": PROVIDER, "p3.com": PROVIDER,
    })
    net = zone("net", delegations={
        "dnshost.net": [("ns1.dnshost.net", ["192.0.2.20"])],
        "target.net": [("ns1.target.net", ["192.0.2.31"])],
        "loop.net": [("ns.loop.com", [])],
    })
    network.serve(GTLD_A[1], zones({"com": com, "net": net}))

    site = [("A", SITE)]
    network.serve(["192.0.2.10", "2001:db8::10"], zone("glue.com", {"www.glue.com": site}))
    network.serve(["192.0.2.20"], zone("dnshost.net", {"ns.dnshost.net": [("A", "192.0.2.21")]}))
    network.serve(["192.0.2.21"], zones({
        "noglue.com": zone("noglue.com", {"www.noglue.com": site}),
        "halfbroken.com": zone("halfbroken.com", {"www.halfbroken.com": site})}))
    network.serve(["192.0.2.30"], zone("alias.com", {"www.alias.com": [("CNAME", "web.target.net")]}))
    network.serve(["192.0.2.31"], zone("target.net", {"web.target.net": site}))
    network.serve(["192.0.2.40"], truncating_udp(zone("big.com", {"www.big.com": site})))
    network.serve(["192.0.2.50"], silent)
    network.serve(["2001:db8::51"], zone("sibling.com", {"www.sibling.com": site}))
    network.serve(["192.0.2.60"], zone("lame.com", {"www.lame.com": site}, authoritative=False))
    network.add_address(SPOOFING_NEIGHBOUR)
    network.serve(["192.0.2.70"], forging(zone("spoof.com", {"www.spoof.com": site}), [
        ("wrong-id", None), ("other-address", SPOOFING_NEIGHBOUR), ("other-port", "192.0.2.70")]))

    network.serve(["192.0.2.80"], compression_loop)
    network.serve(["192.0.2.81"], long_label)
    garbled_tcp = zone("garbledtcp.com", {"www.garbledtcp.com": site})
    network.serve(["192.0.2.82"], truncating_udp(wrong_id(garbled_tcp)))
    network.serve(["192.0.2.83"], truncating_udp(oversized_tcp_length(garbled_tcp)))
    network.serve(["192.0.2.84"], cname_loop(["www.cnameloop.com", "l1.cnameloop.com",
                                              "l2.cnameloop.com"]))
    network.serve(["192.0.2.90"], silent)
    network.serve(["192.0.2.91"], zones({
        "p1.com": zone("p1.com", {"www.p1.com": [("CNAME", "www.p2.com")]}),
        "p2.com": zone("p2.com", {"www.p2.com": [("CNAME", "www.p3.com")]}),
        "p3.com": zone("p3.com", {"www.p3.com": site})}))

    network.serve([RESOLVER], shifting(resolver({name: [SITE] for name in SITE_NAMES})))
    network.serve(ODD_RESOLVERS, resolver({"www.glue.com": [SITE]}))
    network.use_resolv_conf([RESOLVER])
    return network


# A name whose A record changes after the first answer: to the website,
# then to an address of the namespace where nothing listens.
SHIFTING_NAME = "www.shifting.com"
NOBODY = "127.0.0.3"
_shifting_answers = []


def shifting(answer):
    """The system's resolver: `answer`, and SHIFTING_NAME as above (its
    AAAA query has no answer)."""
    def shifted(request, transport):
        if dns_network._name(str(request.q.qname)) != SHIFTING_NAME:
            return answer(request, transport)
        reply = request.reply()
        if dns_network.QTYPE[request.q.qtype] == "A":
            reply.add_answer(dns_network._address_record(
                SHIFTING_NAME, NOBODY if _shifting_answers else SITE))
            _shifting_answers.append(transport)
        return reply
    return shifted


network = None


def setUpModule():
    global network
    dns_network.skip_unless_inside()
    network = build_network()


def tearDownModule():
    if network is not None:
        network.close()


# A hop's log line without its round-trip time, which varies.
_RTT = re.compile(r"，(udp|tcp) [0-9.]+(ns|µs|ms|s)$")


def without_rtt(message):
    return _RTT.sub(r"，\1", message)


def dns_section(report):
    """The report's 【多级DNS服务器信息】 section, up to the next one."""
    start = report.index("【多级DNS服务器信息】")
    return report[start:report.index("【合规性评价】")]


class DnsTraceTest(harness.TarlixTestCase):

    def setUp(self):
        super().setUp()
        self.site = self.serve({"/": respond(200, PAGE)})
        network.take_queries()

    def url(self, host):
        return f"http://{host}:{self.site.port}/"

    def trace(self, host, options=("--dns-trace",)):
        """Runs the report and the JSON document for `host` at the same time:
        (report run, JSON run, its document)."""
        def run(json):
            return self.run_tarlix(None, args=[*options, *(["--json"] if json else []),
                                               self.url(host)])
        runs = harness.at_the_same_time((False, True), run)
        return runs[False], runs[True], self.json_document(runs[True])

    def trace_lines(self, run):
        """The messages from the walk's first line to its last, RTTs removed."""
        messages = run.messages
        first = next(i for i, m in enumerate(messages) if m.startswith("🔍 开始追踪DNS委派"))
        last = next(i for i, m in enumerate(messages) if m.startswith("🌐 开始解析DNS"))
        return [without_rtt(m) for m in messages[first:last]]

    def assertReportedFromTheTrace(self, run, json_run, document):
        """Both runs printed their report, whose lists come from the walk."""
        self.assertSucceeded(run)
        self.assertIn("【多级DNS服务器信息】", run.stdout)
        self.assertSucceeded(json_run)
        self.assertEqual(document["dns"]["source"], "trace")

    def test_a_delegation_with_glue(self):
        run, json_run, doc = self.trace("www.glue.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        self.assertEqual(dns_section(run.stdout), """【多级DNS服务器信息】
  🖥️  本地DNS解析器:
    [01] 192.0.2.53:53 ({RESOLVER_SOURCE}) - 本地DNS解析器

  🔄 递归DNS服务器:
    [01] 192.0.2.53:53 ({RESOLVER_SOURCE}) - 递归DNS服务器

  🏛️  权威DNS服务器:
    [01] 192.0.2.10:53 (ns1.glue.com) - 权威DNS服务器
    [02] 2001:db8::10:53 (ns1.glue.com) - 权威DNS服务器

  🛣️  DNS查询路径:
    [01] 根DNS服务器 → 198.41.0.4:53 (a.root-servers.net)
    [02] 顶级域(TLD)DNS服务器 → 192.5.6.30:53 (a.gtld-servers.net)
    [03] 权威DNS服务器 → 192.0.2.10:53 (ns1.glue.com)
    [04] 权威DNS服务器 → 192.0.2.10:53 (ns1.glue.com)

""".format(RESOLVER_SOURCE=RESOLVER_SOURCE))
        self.assertEqual(self.trace_lines(run), [
            "🔍 开始追踪DNS委派: www.glue.com",
            "   📌 根DNS服务器 (.): 198.41.0.4:53 (a.root-servers.net) 查询www.glue.com A → 转交com，1个服务器，udp",
            "   📌 顶级域(TLD)DNS服务器 (com): 192.5.6.30:53 (a.gtld-servers.net) 查询www.glue.com A → 转交glue.com，1个服务器，udp",
            "   📌 权威DNS服务器 (glue.com): 192.0.2.10:53 (ns1.glue.com) 查询www.glue.com A → 127.0.0.1，udp",
            "   📌 权威DNS服务器 (glue.com): 192.0.2.10:53 (ns1.glue.com) 查询www.glue.com AAAA → 无AAAA记录，udp",
            next(m for m in run.messages if m.startswith("✅ DNS委派追踪完成")),
        ])
        self.assertRegex(self.trace_lines(run)[-1], r"^✅ DNS委派追踪完成 - 耗时: \S+，共4次查询：1个地址$")
        for line in ("🔍 检测系统本地DNS服务器", f"   📌 本地DNS服务器: 192.0.2.53:53 ({RESOLVER_SOURCE})",
                     "🔍 查询www.glue.com的权威DNS服务器",
                     "   📌 权威DNS服务器 (glue.com): 192.0.2.10:53 (ns1.glue.com)",
                     "   📌 权威DNS服务器 (glue.com): 2001:db8::10:53 (ns1.glue.com)",
                     "   📌 DNS解析到IPv4: 127.0.0.1"):
            self.assertIn(line, run.messages)
        self.assertFalse([m for m in run.messages if "192.168.1.1" in m or "TLD DNS服务器 (" in m],
                         "no line names a built-in server")

        dns = doc["dns"]
        self.assertEqual([(h["zone"], h["server"], h["address"], h["transport"], h["name"], h["type"],
                           h["rcode"], h["failure"]) for h in dns["trace"]], [
            (".", "a.root-servers.net", ROOT_V4, "udp", "www.glue.com", "A", "NOERROR", None),
            ("com", "a.gtld-servers.net", GTLD_V4, "udp", "www.glue.com", "A", "NOERROR", None),
            ("glue.com", "ns1.glue.com", "192.0.2.10", "udp", "www.glue.com", "A", "NOERROR", None),
            ("glue.com", "ns1.glue.com", "192.0.2.10", "udp", "www.glue.com", "AAAA", "NOERROR", None),
        ])
        self.assertEqual([h["referral"] for h in dns["trace"]], [
            {"zone": "com", "servers": ["a.gtld-servers.net"]},
            {"zone": "glue.com", "servers": ["ns1.glue.com"]}, None, None])
        self.assertEqual([h["answer"] for h in dns["trace"]],
                         [None, None, {"addresses": [SITE], "cname": None}, None])
        self.assertEqual(dns["trace_result"], {
            "outcome": "addresses", "addresses": [SITE], "aliases": [], "zone": "glue.com",
            "name_servers": [{"name": "ns1.glue.com", "addresses": ["192.0.2.10", "2001:db8::10"],
                              "lookup_failure": None}],
            "stop": None})
        self.assertEqual(dns["authoritative_servers"], [
            {"address": "192.0.2.10", "port": 53, "name": "ns1.glue.com", "role": "权威DNS服务器"},
            {"address": "2001:db8::10", "port": 53, "name": "ns1.glue.com", "role": "权威DNS服务器"}])
        self.assertEqual(dns["local_servers"], [
            {"address": RESOLVER, "port": 53, "name": RESOLVER_SOURCE, "role": "本地DNS解析器"}])
        self.assertEqual(dns["addresses"], [SITE], "the system's resolver decides the addresses")
        # The walk's time is its own; the hops are each part of it.
        self.assertGreaterEqual(dns["trace_ms"], sum(h["rtt_ms"] for h in dns["trace"]))

        # The servers named were asked, each as the walk says.
        asked = network.take_queries()
        for server in (ROOT_V4, GTLD_V4, "192.0.2.10"):
            self.assertIn((server, "www.glue.com", "A", "udp"), asked)

    def test_a_run_without_the_option_asks_only_the_systems_resolver(self):
        run = self.run_tarlix(self.url("www.glue.com"))
        self.assertSucceeded(run)
        # The built-in tables, as every run without the option shows them.
        self.assertEqual(dns_section(run.stdout), """【多级DNS服务器信息】
  🖥️  本地DNS解析器:
    [01] 192.168.1.1:53 (默认网关DNS) - 本地DNS解析器
    [02] 192.168.0.1:53 (备选网关DNS) - 本地DNS解析器

  🔄 递归DNS服务器:
    [01] 8.8.8.8:53 (Google Public DNS) - 递归DNS服务器
    [02] 1.1.1.1:53 (Cloudflare DNS) - 递归DNS服务器

  🏛️  权威DNS服务器:
    [01] 192.5.5.241:53 (a.gtld-servers.net) - 顶级域(TLD)DNS服务器
    [02] 192.33.14.30:53 (b.gtld-servers.net) - 顶级域(TLD)DNS服务器
    [03] 192.42.93.30:53 (c.gtld-servers.net) - 顶级域(TLD)DNS服务器
    [04] 192.168.1.1:53 (ns.www.glue.com) - 权威DNS服务器

  🛣️  DNS查询路径:
    [01] 本地DNS解析器 → 192.168.1.1:53 (默认网关DNS)
    [02] 递归DNS服务器 → 208.67.222.222:53 (OpenDNS Recursive)
    [03] 根DNS服务器 → 198.41.0.4:53 (a.root-servers.net)
    [04] 顶级域(TLD)DNS服务器 → 192.5.5.241:53 (a.gtld-servers.net)

""")
        self.assertFalse([m for m in run.messages if "委派" in m])
        asked = network.take_queries()
        self.assertTrue(asked, "the system's resolver was asked")
        self.assertEqual({server for server, _, _, _ in asked}, {RESOLVER})

    def test_the_client_connects_to_the_addresses_of_the_one_lookup(self):
        harness.skip_on_windows("WinHTTP looks the host up again itself")
        _shifting_answers.clear()
        run = self.run_tarlix(None, args=["--json", self.url(SHIFTING_NAME)])
        self.assertSucceeded(run)
        document = self.json_document(run)
        self.assertEqual(document["dns"]["addresses"], [SITE])
        self.assertEqual(document["http"]["remote_address"], SITE)
        asked = [(name, kind) for _, name, kind, _ in network.take_queries()]
        self.assertEqual(sorted(asked), [(SHIFTING_NAME, "A"), (SHIFTING_NAME, "AAAA")],
                         "one A and one AAAA query for the run")

    def test_a_delegation_without_glue_looks_the_server_up_from_the_roots(self):
        run, json_run, doc = self.trace("www.noglue.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        self.assertEqual([(h["zone"], h["address"], h["name"], h["type"]) for h in doc["dns"]["trace"]], [
            (".", ROOT_V4, "www.noglue.com", "A"),
            ("com", GTLD_V4, "www.noglue.com", "A"),
            # The server's own lookup, from the roots.
            (".", ROOT_V4, "ns.dnshost.net", "A"),
            ("net", GTLD_V4, "ns.dnshost.net", "A"),
            ("dnshost.net", "192.0.2.20", "ns.dnshost.net", "A"),
            ("noglue.com", "192.0.2.21", "www.noglue.com", "A"),
            ("noglue.com", "192.0.2.21", "www.noglue.com", "AAAA"),
        ])
        self.assertEqual(doc["dns"]["trace_result"]["name_servers"],
                         [{"name": "ns.dnshost.net", "addresses": ["192.0.2.21"], "lookup_failure": None}])
        self.assertIn("    [01] 192.0.2.21:53 (ns.dnshost.net) - 权威DNS服务器\n", run.stdout)
        self.assertIn("    [05] 权威DNS服务器 → 192.0.2.20:53 (ns1.dnshost.net)\n", run.stdout)

    def test_a_cname_into_another_zone_is_followed_from_the_roots(self):
        run, json_run, doc = self.trace("www.alias.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        hops = doc["dns"]["trace"]
        self.assertEqual([(h["zone"], h["name"]) for h in hops], [
            (".", "www.alias.com"), ("com", "www.alias.com"), ("alias.com", "www.alias.com"),
            (".", "web.target.net"), ("net", "web.target.net"), ("target.net", "web.target.net"),
            ("target.net", "web.target.net")])
        self.assertEqual(hops[2]["answer"], {"addresses": [], "cname": "web.target.net"})
        result = doc["dns"]["trace_result"]
        self.assertEqual((result["outcome"], result["aliases"], result["addresses"], result["zone"]),
                         ("addresses", ["web.target.net"], [SITE], "alias.com"))
        # The domain's own servers; the path goes on through the alias's.
        self.assertEqual([s["name"] for s in doc["dns"]["authoritative_servers"]], ["ns1.alias.com"])
        self.assertIn("    [07] 权威DNS服务器 → 192.0.2.31:53 (ns1.target.net)\n", run.stdout)
        self.assertIn("   📌 权威DNS服务器 (alias.com): 192.0.2.30:53 (ns1.alias.com) "
                      "查询www.alias.com A → CNAME web.target.net，udp", self.trace_lines(run))

    def test_a_name_that_does_not_exist(self):
        run, json_run, doc = self.trace("nosuch.glue.com")
        # The walk says so; the system's resolver, which decides, fails the run.
        self.assertEqual(doc["error"]["stage"], "dns")
        for failed in (run, json_run):
            self.assertEqual(failed.returncode, 1, failed)
            self.assertEqual(failed.lines[-1].message, "❌ 执行失败: DNS解析失败！域名：nosuch.glue.com")
        lines = self.trace_lines(run)
        self.assertEqual(lines[3], "   📌 权威DNS服务器 (glue.com): 192.0.2.10:53 (ns1.glue.com) "
                                   "查询nosuch.glue.com A → NXDOMAIN，udp")
        self.assertRegex(lines[-1], r"^✅ DNS委派追踪完成 - 耗时: \S+，共3次查询：域名不存在 \(NXDOMAIN\)$")
        # The failure document keeps the walk, which is the diagnosis.
        dns = doc["dns"]
        self.assertEqual((dns["host"], dns["source"]), ("nosuch.glue.com", "trace"))
        self.assertEqual([(h["zone"], h["rcode"]) for h in dns["trace"]],
                         [(".", "NOERROR"), ("com", "NOERROR"), ("glue.com", "NXDOMAIN")])
        self.assertEqual((dns["trace_result"]["outcome"], dns["trace_result"]["zone"]),
                         ("nxdomain", "glue.com"))
        self.assertGreater(dns["trace_ms"], 0)
        self.assertEqual([s["address"] for s in dns["local_servers"]], [RESOLVER])
        self.assertEqual([s["address"] for s in dns["authoritative_servers"]],
                         ["192.0.2.10", "2001:db8::10"])
        self.assertEqual(len(dns["query_path"]), 3)
        # Without the option the document is as it always was.
        plain = self.run_tarlix(None, args=["--json", self.url("nosuch.glue.com")])
        self.assertNotIn("dns", self.json_document(plain))

    def test_a_truncated_answer_is_asked_again_over_tcp(self):
        run, json_run, doc = self.trace("www.big.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        hops = doc["dns"]["trace"]
        self.assertEqual([(h["zone"], h["transport"], h["answer"]) for h in hops[2:]], [
            ("big.com", "tcp", {"addresses": [SITE], "cname": None}),
            ("big.com", "tcp", None)])
        asked = network.take_queries()
        self.assertIn(("192.0.2.40", "www.big.com", "A", "udp"), asked)
        self.assertIn(("192.0.2.40", "www.big.com", "A", "tcp"), asked)

    def test_a_silent_server_gives_way_to_its_sibling_and_its_wait_counts_only_for_the_walk(self):
        run, json_run, doc = self.trace("www.sibling.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        hops = doc["dns"]["trace"]
        self.assertEqual([(h["server"], h["address"], h["failure"]) for h in hops[2:]], [
            ("ns1.sibling.com", "192.0.2.50", "应答超时"),
            ("ns2.sibling.com", "2001:db8::51", None),
            ("ns2.sibling.com", "2001:db8::51", None)])
        self.assertGreaterEqual(hops[2]["rtt_ms"], 2000)
        self.assertLess(hops[2]["rtt_ms"], 3000)
        self.assertEqual(hops[3]["answer"], {"addresses": [SITE], "cname": None})
        self.assertIn("    [04] 权威DNS服务器 → 2001:db8::51:53 (ns2.sibling.com)\n", run.stdout)
        self.assertIn("   📌 权威DNS服务器 (sibling.com): 192.0.2.50:53 (ns1.sibling.com) "
                      "查询www.sibling.com A → 应答超时，udp", self.trace_lines(run))
        # Two seconds of the walk, in neither the DNS time nor the total time.
        self.assertGreaterEqual(doc["dns"]["trace_ms"], 2000)
        self.assertLess(doc["dns"]["duration_ms"], 1000)
        self.assertLess(doc["performance"]["total_time_ms"], 2000)

    def test_a_walk_that_stops_warns_where_and_why_and_the_run_goes_on(self):
        cases = {
            "www.lame.com": ("lame.com", "www.lame.com", "lame.com的服务器均为跛脚委派"),
            "www.loop.com": (None, None, "委派循环：查找ns.loop.net的地址需要它自己"),
        }
        runs = harness.at_the_same_time(cases, self.trace)
        for host, (zone_, name, reason) in cases.items():
            with self.subTest(host):
                run, json_run, doc = runs[host]
                self.assertReportedFromTheTrace(run, json_run, doc)
                stop = doc["dns"]["trace_result"]["stop"]
                self.assertEqual(stop["reason"], reason)
                self.assertEqual(doc["dns"]["trace_result"]["outcome"], "stopped")
                warning = run.line("⚠️  DNS委派追踪中止：")
                self.assertEqual(warning.level, "WARN")
                self.assertTrue(warning.message.startswith(f"⚠️  DNS委派追踪中止：{reason}（"), warning)
                if zone_ is not None:
                    self.assertEqual((stop["zone"], stop["name"]), (zone_, name))
                    self.assertIn(f"（在{zone_}查询{name}时）", warning.message)
                # The run's own resolution goes on as usual.
                self.assertEqual(doc["dns"]["addresses"], [SITE])

        lame = runs["www.lame.com"][2]["dns"]
        self.assertEqual(lame["trace"][2]["failure"], "非权威应答")
        # What was learned stays: the delegation to the lame server.
        self.assertEqual([s["name"] for s in lame["authoritative_servers"]], ["ns1.lame.com"])

    def test_no_route_to_the_roots(self):
        for address in ROOT_A[1]:
            network.remove_address(address)
            self.addCleanup(network.add_address, address)
        run, json_run, doc = self.trace("www.glue.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        hops = doc["dns"]["trace"]
        # Every root address, each IPv4 one before its IPv6 one, and no other.
        self.assertEqual(len(hops), 26)
        self.assertEqual([h["zone"] for h in hops], ["."] * 26)
        self.assertEqual([h["address"] for h in hops[:4]],
                         [ROOT_V4, ROOT_V6, "170.247.170.2", "2801:1b8:10::b"])
        self.assertTrue(all(h["failure"] and h["rcode"] is None for h in hops), hops)
        self.assertEqual(doc["dns"]["trace_result"]["stop"],
                         {"zone": ".", "name": "www.glue.com", "reason": "无法连接任何根服务器"})
        self.assertIn("  🏛️  权威DNS服务器:\n    未检测到权威DNS服务器\n\n  🛣️  DNS查询路径:\n", run.stdout)
        self.assertRegex(run.line("⚠️  DNS委派追踪中止").message,
                         r"^⚠️  DNS委派追踪中止：无法连接任何根服务器（在根区查询www\.glue\.com时）"
                         r" - 耗时: \S+，共26次查询$")

    def test_answers_that_cannot_be_read_are_bad_answers_not_silence(self):
        cases = {
            "www.garbled.com": ("garbled.com的所有服务器均无可用应答", [
                ("192.0.2.80", "udp", "应答格式错误：compression pointer that does not point backwards"),
                ("192.0.2.81", "udp", "应答格式错误：unknown label type in a name")]),
            "www.garbledtcp.com": ("garbledtcp.com的所有服务器均无可用应答", [
                ("192.0.2.82", "tcp", "应答与查询不符"),
                ("192.0.2.83", "tcp", "TCP应答不完整")]),
            # www → l1 → l2 → www, all in one answer.
            "www.cnameloop.com": ("CNAME循环", [("192.0.2.84", "udp", "CNAME循环")]),
        }
        runs = harness.at_the_same_time(cases, self.trace)
        for host, (reason, failed) in cases.items():
            with self.subTest(host):
                run, json_run, doc = runs[host]
                self.assertReportedFromTheTrace(run, json_run, doc)
                dns = doc["dns"]
                self.assertEqual([(h["address"], h["transport"], h["failure"]) for h in dns["trace"][2:]],
                                 failed)
                self.assertEqual(dns["trace_result"]["stop"]["reason"], reason)
                # They answered at once: nothing was waited for.
                self.assertLess(dns["trace_ms"], 1500)
                self.assertTrue(run.line("⚠️  DNS委派追踪中止：").message.startswith(
                    f"⚠️  DNS委派追踪中止：{reason}（在{host[4:]}查询{host}时）"))

    def test_a_name_server_whose_name_does_not_exist_is_named_and_warned_of(self):
        run, json_run, doc = self.trace("www.halfbroken.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        self.assertEqual(doc["dns"]["trace_result"]["name_servers"], [
            {"name": "ns.nosuchdomain.com", "addresses": [], "lookup_failure": "域名不存在 (NXDOMAIN)"},
            {"name": "ns.dnshost.net", "addresses": ["192.0.2.21"], "lookup_failure": None}])
        self.assertIn(("com", "ns.nosuchdomain.com", "NXDOMAIN"),
                      [(h["zone"], h["name"], h["rcode"]) for h in doc["dns"]["trace"]])
        warning = run.line("⚠️  halfbroken.com的名称服务器")
        self.assertEqual(warning.level, "WARN")
        self.assertEqual(warning.message, "⚠️  halfbroken.com的名称服务器ns.nosuchdomain.com不存在："
                                          "任何人注册该域名即可接管halfbroken.com的解析")
        self.assertIn("   📌 权威DNS服务器 (halfbroken.com): 地址查询失败：域名不存在 (NXDOMAIN) "
                      "(ns.nosuchdomain.com)", run.messages)
        self.assertNotIn("地址未查询", run.stderr)

    def test_a_silent_server_is_waited_for_once_in_a_walk_through_three_of_its_zones(self):
        run, json_run, doc = self.trace("www.p1.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        dns = doc["dns"]
        self.assertEqual((dns["trace_result"]["outcome"], dns["trace_result"]["aliases"]),
                         ("addresses", ["www.p2.com", "www.p3.com"]))
        provider = [(h["zone"], h["address"], h["failure"]) for h in dns["trace"]
                    if h["address"] in ("192.0.2.90", "192.0.2.91")]
        self.assertEqual(provider, [
            ("p1.com", "192.0.2.90", "应答超时"), ("p1.com", "192.0.2.91", None),
            ("p2.com", "192.0.2.91", None),
            ("p3.com", "192.0.2.91", None), ("p3.com", "192.0.2.91", None)])
        # One wait of two seconds, not one per zone.
        self.assertGreaterEqual(dns["trace_ms"], 2000)
        self.assertLess(dns["trace_ms"], 3000)

    def test_special_use_names_are_never_walked(self):
        cases = {
            "localhost": "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询",
            "app.localhost": "特殊用途域名localhost：指本机，由系统自己解析，不经DNS查询",
            "www.example.invalid": "特殊用途域名invalid：保留为无效域名，在DNS中不存在",
            "printer.local": "特殊用途域名local：由本地网络的组播DNS（mDNS）解析，不经DNS查询",
            "expyuzz4wqqyqhjn.onion": "特殊用途域名onion：属于Tor网络，由Tor解析，不经DNS查询",
        }
        runs = harness.at_the_same_time(cases, self.trace)
        for host, reason in cases.items():
            with self.subTest(host):
                run, json_run, doc = runs[host]
                warning = run.line("⚠️  DNS委派追踪中止：")
                self.assertEqual(warning.level, "WARN")
                self.assertRegex(warning.message,
                                 "^" + re.escape(f"⚠️  DNS委派追踪中止：{reason}") + r" - 耗时: \S+，共0次查询$")
                # Whether the system resolves the name is its own affair; the
                # walk is in the document either way.
                dns = doc["dns"]
                self.assertEqual((dns["trace"], dns["trace_result"]["stop"]["reason"]), ([], reason))
        asked = {server for server, _, _, _ in network.take_queries()}
        self.assertFalse(asked - {RESOLVER}, "no DNS server but the system's resolver was asked")

    @unittest.skipIf(harness.windows(), "resolv.conf is the C library's file on Linux")
    def test_the_local_resolvers_are_those_the_c_library_reads_from_resolv_conf(self):
        padding = b"".join(b"# " + b"x" * 1000 + b"\n" for _ in range(1100))  # over 1 MB
        cases = [
            ("127.1", b"nameserver 127.1\n", "127.0.0.1", "/etc/resolv.conf"),
            ("hex", b"nameserver 0xC0000201\n", "192.0.2.1", "/etc/resolv.conf"),
            ("octal", b"nameserver 010.0.0.1\n", "8.0.0.1", "/etc/resolv.conf"),
            ("NUL after the address", b"nameserver 192.0.2.54\0junk\n", "192.0.2.54", "/etc/resolv.conf"),
            ("a late line in a big file", padding + b"nameserver 192.0.2.54\n", "192.0.2.54",
             "/etc/resolv.conf"),
            ("no nameserver line", b"", "127.0.0.1", "/etc/resolv.conf未列出nameserver，C库默认询问本机"),
        ]
        for what, text, address, source in cases:
            with self.subTest(what):
                unmount = network.mount_resolv_conf(text + b"options timeout:1 attempts:1\n")
                try:
                    self.check_resolv_conf(address, source)
                finally:
                    unmount()

    def check_resolv_conf(self, address, source):
        """With the resolv.conf mounted: the C library's resolver asks `address`
        alone, and tarlix lists it alone, named by `source`."""
        network.take_queries()
        # The C library's own reading: the server its resolver asks.
        subprocess.run(["getent", "ahostsv4", "www.glue.com"], capture_output=True, timeout=10)
        asked_by_glibc = {server for server, _, _, _ in network.take_queries()}
        self.assertEqual(asked_by_glibc, {address})

        json_run = self.run_tarlix(None, args=["--dns-trace", "--json", self.url("www.glue.com")])
        doc = self.json_document(json_run)
        self.assertEqual([(s["address"], s["name"]) for s in doc["dns"]["local_servers"]],
                         [(address, source)])
        self.assertEqual(doc["dns"]["addresses"], [SITE])
        self.assertIn(address, {server for server, _, _, _ in network.take_queries()})

    def test_answers_from_another_address_or_port_or_with_another_id_are_ignored(self):
        run, json_run, doc = self.trace("www.spoof.com")
        self.assertReportedFromTheTrace(run, json_run, doc)
        hops = doc["dns"]["trace"]
        self.assertEqual([(h["address"], h["answer"], h["failure"]) for h in hops[2:]], [
            ("192.0.2.70", {"addresses": [SITE], "cname": None}, None),
            ("192.0.2.70", None, None)])
        self.assertNotIn(dns_network.FORGED_ADDRESS, run.stderr + run.stdout + json_run.stdout)


if __name__ == "__main__":
    dns_network.main()
