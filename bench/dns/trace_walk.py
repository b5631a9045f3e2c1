"""What --dns-trace costs, in a private network of the benchmark's own (a
network and mount namespace, see tests/e2e/dns_network.py): a walk of four
hops (a.root-servers.net, a.gtld-servers.net, then the domain's server for A
and for AAAA) against DNS servers on the namespace's loopback interface,
with each hop's round trip, their sum and the walk's own time, whose
difference is all the walk adds to its round trips; the peak memory
(maximum resident set) of whole runs with and without the option; and the
walk through a provider whose first server is silent at both its addresses,
behind a CNAME chain through three of the provider's zones (its two waits of
2 s come once in the walk, not once per zone), beside the system resolver's
time for the same name.

    python3 bench/dns/trace_walk.py build-bench/tarlix [RUNS]

The servers are small Python programs, so a round trip here is mostly their
time to answer; the difference between the walk and the sum of its hops is
tarlix's own.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

import dns_network  # noqa: E402
import harness  # noqa: E402
from dns_network import GTLD_A, ROOT_A, resolver, silent, zone, zones  # noqa: E402

SITE = "127.0.0.1"
HOST = "www.example.com"
CHAIN_HOST = "www.p1.com"
RESOLVER = "192.0.2.53"
# Its first server silent at its IPv4 and its IPv6 address.
PROVIDER = [("ns1.provider.com", ["192.0.2.90", "2001:db8::90"]), ("ns2.provider.com", ["192.0.2.91"])]
# The walk through the silent provider takes seconds: a few runs tell.
CHAIN_RUNS = 3


def build_network():
    network = dns_network.Network()
    network.serve(ROOT_A[1], zone(".", delegations={"com": [GTLD_A]}))
    network.serve(GTLD_A[1], zone("com", delegations={
        "example.com": [("ns1.example.com", ["192.0.2.10"])],
        "p1.com": PROVIDER, "p2.com": PROVIDER, "p3.com": PROVIDER}))
    network.serve(["192.0.2.10"], zone("example.com", {HOST: [("A", SITE)]}))
    network.serve(PROVIDER[0][1], silent)
    network.serve(PROVIDER[1][1], zones({
        "p1.com": zone("p1.com", {"www.p1.com": [("CNAME", "www.p2.com")]}),
        "p2.com": zone("p2.com", {"www.p2.com": [("CNAME", "www.p3.com")]}),
        "p3.com": zone("p3.com", {"www.p3.com": [("A", SITE)]})}))
    network.serve([RESOLVER], resolver({HOST: [SITE], CHAIN_HOST: [SITE]}))
    network.use_resolv_conf([RESOLVER])
    return network


def run(binary, arguments, workdir):
    """(the JSON document, peak memory in KiB) of one run."""
    process = subprocess.Popen([binary, *arguments], cwd=workdir, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"the run failed: {arguments}")
    return json.loads(output), usage.ru_maxrss


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 20
    problem = dns_network.enter_namespace()
    if problem is not None:
        sys.exit(f"no private network: {problem}")

    network = build_network()
    site = harness.Server({"/": harness.respond(200, b"<html><head></head><body>x</body></html>")})
    workdir = tempfile.mkdtemp(prefix="tarlix-bench-")
    url = f"http://{HOST}:{site.port}/"
    try:
        hops, sums, walks, traced_memory, plain_memory = [], [], [], [], []
        for _ in range(runs):
            document, memory = run(binary, ["--dns-trace", "--json", url], workdir)
            trace = document["dns"]["trace"]
            if len(trace) != 4 or document["dns"]["trace_result"]["outcome"] != "addresses":
                sys.exit(f"unexpected walk: {trace}")
            hops.append([hop["rtt_ms"] for hop in trace])
            sums.append(sum(hop["rtt_ms"] for hop in trace))
            walks.append(document["dns"]["trace_ms"])
            traced_memory.append(memory)
            _, memory = run(binary, ["--json", url], workdir)
            plain_memory.append(memory)
        labels = [f"{h['zone']} {h['server']} {h['type']}" for h in trace]
        chain_walks, chain_lookups, chain_waits = [], [], []
        for _ in range(CHAIN_RUNS):
            document, _ = run(binary, ["--dns-trace", "--json", f"http://{CHAIN_HOST}:{site.port}/"],
                              workdir)
            if document["dns"]["trace_result"]["outcome"] != "addresses":
                sys.exit(f"unexpected walk: {document['dns']['trace_result']}")
            chain_walks.append(document["dns"]["trace_ms"])
            chain_lookups.append(document["dns"]["duration_ms"])
            chain_waits.append(sum(1 for hop in document["dns"]["trace"] if hop["failure"] == "应答超时"))
    finally:
        site.close()
        network.close()
        subprocess.run(["rm", "-rf", workdir])

    print(f"{runs} runs of {binary} --dns-trace against {url}; medians (min–max) in ms")
    for index, label in enumerate(labels):
        column = [row[index] for row in hops]
        print(f"  hop {index + 1}  {label:<45} {statistics.median(column):8.3f}"
              f"  ({min(column):.3f}–{max(column):.3f})")
    print(f"  sum of the hops {'':<40} {statistics.median(sums):8.3f}  ({min(sums):.3f}–{max(sums):.3f})")
    print(f"  the walk (trace_ms) {'':<36} {statistics.median(walks):8.3f}  ({min(walks):.3f}–{max(walks):.3f})")
    extra = [walk - total for walk, total in zip(walks, sums)]
    print(f"  the walk less its hops {'':<33} {statistics.median(extra):8.3f}  ({min(extra):.3f}–{max(extra):.3f})")
    print(f"{CHAIN_RUNS} runs for {CHAIN_HOST}, a CNAME chain through three zones of a provider whose"
          " first server is silent at both its addresses; median (min–max) in ms")
    print(f"  the walk (trace_ms) {'':<36} {statistics.median(chain_walks):8.3f}"
          f"  ({min(chain_walks):.3f}–{max(chain_walks):.3f}), timeouts per walk: {chain_waits}")
    print(f"  the system resolver (duration_ms) {'':<22} {statistics.median(chain_lookups):8.3f}"
          f"  ({min(chain_lookups):.3f}–{max(chain_lookups):.3f})")
    print("peak memory (maximum resident set), KiB: median (min–max)")
    print(f"  with --dns-trace     {statistics.median(traced_memory):8.0f}  ({min(traced_memory)}–{max(traced_memory)})")
    print(f"  without              {statistics.median(plain_memory):8.0f}  ({min(plain_memory)}–{max(plain_memory)})")


if __name__ == "__main__":
    main()
