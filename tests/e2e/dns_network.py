"""A private network for the tests of --dns-trace: a network and mount
namespace of the test's own (`unshare -rmn`), addresses on its loopback
interface, small DNS servers (dnslib) that play the root, TLD and domain
servers and the system's resolver, and the test's own resolv.conf bind-mounted
over /etc/resolv.conf. Outside such a namespace --dns-trace would ask the real
root servers, so nothing here runs outside one.

    if __name__ == "__main__":
        dns_network.main()   # runs the file's tests inside a namespace of their own

    network = dns_network.Network()            # stopped with network.close()
    network.serve(["198.41.0.4"], dns_network.zone(".", delegations={...}))
    network.serve(["192.0.2.53"], dns_network.resolver({"www.x.com": ["127.0.0.1"]}))
    network.use_resolv_conf(["192.0.2.53"])

Pieces:
  main()                     the tests inside a fresh namespace, or all skipped where none can be made
  enter_namespace()          the program inside a fresh namespace (for a benchmark)
  Network                    addresses, DNS servers, the queries they saw, resolv.conf
  zone(origin, ...)          the answers of an authoritative server of one zone
  zones({origin: answer})    a server of several zones
  resolver(names)            the answers of the system's resolver, from a table
  silent, truncating_udp, forging  answers that misbehave
  compression_loop, long_label, wrong_id, oversized_tcp_length, cname_loop
                             answers that come at once but cannot be used
"""

import os
import shlex
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from dnslib import AAAA, CNAME, NS, QTYPE, RCODE, RR, SOA, A, DNSRecord

# Set in the environment of the process that runs inside the namespace.
INSIDE_ENV = "TARLIX_E2E_DNS_NAMESPACE"
# Why no namespace could be made, for the skip (set by main()).
SKIP_ENV = "TARLIX_E2E_DNS_SKIP"
# The command that runs the binary (see runs.py).
RUNNER_ENV = "TARLIX_RUNNER"

TTL = 3600

# The real root and TLD servers whose addresses the namespace borrows.
ROOT_A = ("a.root-servers.net", ["198.41.0.4", "2001:503:ba3e::2:30"])
GTLD_A = ("a.gtld-servers.net", ["192.5.6.30", "2001:503:a83e::2:30"])


# ---------------------------------------------------------------------------
# The namespace


def _namespace_problem():
    """None where `unshare -rmn` can make a namespace here, else why not."""
    if shutil.which("unshare") is None:
        return "unshare is not installed"
    try:
        probe = subprocess.run(["unshare", "-rmn", "true"], capture_output=True, timeout=30)
    except OSError as error:
        return f"unshare cannot run: {error}"
    if probe.returncode != 0:
        text = probe.stderr.decode("utf-8", "replace").strip()
        return f"unshare -rmn is not permitted here: {text}"
    return None


def enter_namespace():
    """Makes sure the program runs inside a network and mount namespace of its
    own: the first call re-runs the program under `unshare -rmn` with the
    same arguments and never returns; inside the namespace it sets the
    loopback interface up and returns None. Where no namespace can be made
    it returns why not."""
    if os.environ.get(INSIDE_ENV) == "1":
        _set_up_inside()
        return None
    problem = _namespace_problem()
    if problem is not None:
        return problem
    env = dict(os.environ, **{INSIDE_ENV: "1"})
    os.execvpe("unshare", ["unshare", "-rmn", "--", sys.executable, "-B", *sys.argv], env)


def main():
    """Runs the calling test file's tests inside a namespace of their own
    (enter_namespace); where none can be made, the tests run here and each
    is skipped with the reason (see skip_unless_inside)."""
    problem = enter_namespace()
    if problem is not None:
        os.environ[SKIP_ENV] = problem
        unittest.main(module="__main__")
        return
    try:
        program = unittest.main(module="__main__", exit=False)
    finally:
        _end_wine_session()
    sys.exit(0 if program.result.wasSuccessful() else 1)


def skip_unless_inside():
    """Raises SkipTest unless the process runs inside the namespace of main()."""
    if os.environ.get(INSIDE_ENV) != "1":
        raise unittest.SkipTest(os.environ.get(SKIP_ENV, "not inside a namespace of the test's own"))


def _ip(*arguments):
    subprocess.run(["ip", *arguments], check=True, capture_output=True)


def _set_up_inside():
    _ip("link", "set", "lo", "up")
    _use_own_wine_prefix()


# The Windows program runs under Wine, whose server makes the program's
# sockets: a server started outside would reach the outer network. So the
# namespace has a Wine prefix (and server) of its own beside the one the
# runner names.
_wine_prefix = None


def _use_own_wine_prefix():
    global _wine_prefix
    runner = shlex.split(os.environ.get(RUNNER_ENV, ""))
    if len(runner) != 2 or not runner[0].endswith("wine-run.sh"):
        return
    _wine_prefix = runner[1].rstrip("/") + "-dns-namespace"
    os.environ[RUNNER_ENV] = shlex.join([runner[0], _wine_prefix])


def _end_wine_session():
    if _wine_prefix is not None:
        runner = shlex.split(os.environ[RUNNER_ENV])[0]
        subprocess.run([runner, "--stop", _wine_prefix], capture_output=True)


def _family(address):
    return socket.AF_INET6 if ":" in address else socket.AF_INET


# ---------------------------------------------------------------------------
# Answers. An answer function is called as answer(request, transport) with
# the parsed query (a dnslib DNSRecord) and "udp" or "tcp", and returns the
# reply (a DNSRecord), None to stay silent, or a list of what to send in
# order: DNSRecords from the server itself, or (address, port, DNSRecord) to
# send from another address and port.


def _name(text):
    return text.rstrip(".").lower()


def _address_record(owner, address):
    if ":" in address:
        return RR(owner, QTYPE.AAAA, rdata=AAAA(address), ttl=TTL)
    return RR(owner, QTYPE.A, rdata=A(address), ttl=TTL)


def _soa(origin):
    return RR(origin if origin != "." else "", QTYPE.SOA, ttl=TTL,
              rdata=SOA("ns." + origin.strip("."), "hostmaster." + origin.strip("."),
                        (1, 3600, 600, 86400, 300)))


def zone(origin, records=None, delegations=None, authoritative=True):
    """The answers of a server of the zone `origin` ("." for the root).

    records maps an owner name to its records, [("A", "192.0.2.1"),
    ("AAAA", "2001:db8::1"), ("CNAME", "other.example.net")]; delegations
    maps a child zone to its servers, [(server name, [glue addresses])].
    A name below a child zone gets a referral (NS records and the glue);
    a name with records gets them with the AA flag, CNAMEs followed inside
    the zone; a name without the type asked gets NODATA, an unknown name
    NXDOMAIN, both with the zone's SOA. With authoritative=False the AA
    flag is never set: a lame server."""
    records = {_name(k): v for k, v in (records or {}).items()}
    delegations = {_name(k): v for k, v in (delegations or {}).items()}

    def answer(request, transport):
        qname = _name(str(request.q.qname))
        qtype = QTYPE[request.q.qtype]
        reply = request.reply()
        reply.header.ra = 0
        for child, servers in delegations.items():
            if qname == child or qname.endswith("." + child):
                for server, glue in servers:
                    reply.add_auth(RR(child, QTYPE.NS, rdata=NS(server), ttl=TTL))
                for server, glue in servers:
                    for address in glue:
                        reply.add_ar(_address_record(server, address))
                return reply
        reply.header.aa = 1 if authoritative else 0
        name = qname
        while name in records:
            entries = records[name]
            targets = [value for kind, value in entries if kind == "CNAME"]
            if targets:
                reply.add_answer(RR(name, QTYPE.CNAME, rdata=CNAME(targets[0]), ttl=TTL))
                name = _name(targets[0])
                continue
            matching = [value for kind, value in entries if kind == qtype]
            for value in matching:
                reply.add_answer(_address_record(name, value))
            if not matching:
                reply.add_auth(_soa(origin))
            return reply
        if name != qname:
            return reply  # a CNAME out of the zone: the rest is another zone's
        reply.header.rcode = RCODE.NXDOMAIN
        reply.add_auth(_soa(origin))
        return reply

    return answer


def zones(answers):
    """The answers of a server of several zones: answers maps each zone to its
    answer function; a query goes to the zone that holds its name most
    closely."""
    answers = {_name(k): v for k, v in answers.items()}

    def answer(request, transport):
        qname = _name(str(request.q.qname))
        holding = [z for z in answers if qname == z or qname.endswith("." + z)]
        if not holding:
            reply = request.reply()
            reply.header.rcode = RCODE.REFUSED
            return reply
        return answers[max(holding, key=len)](request, transport)

    return answer


def resolver(names):
    """The answers of the system's resolver: names maps a host name to its
    addresses (IPv4 for A queries, IPv6 for AAAA); another name does not
    exist."""
    names = {_name(k): v for k, v in names.items()}

    def answer(request, transport):
        qname = _name(str(request.q.qname))
        reply = request.reply()
        if qname not in names:
            reply.header.rcode = RCODE.NXDOMAIN
            return reply
        for address in names[qname]:
            if (QTYPE[request.q.qtype] == "AAAA") == (":" in address):
                reply.add_answer(_address_record(qname, address))
        return reply

    return answer


def silent(request, transport):
    """Receives every query and never answers."""
    return None


def truncating_udp(answer):
    """Answers over UDP with the TC flag and nothing else, over TCP as `answer`."""
    def truncating(request, transport):
        if transport == "tcp":
            return answer(request, transport)
        reply = request.reply()
        reply.header.ra = 0
        reply.header.tc = 1
        return reply
    return truncating


def forging(answer, forgeries, pause=0.05):
    """Sends forged answers first, each saying that the name asked is at
    FORGED_ADDRESS, then after `pause` seconds the real one (`answer`'s), over
    UDP and TCP alike. forgeries are (how, address) pairs: "wrong-id" (from
    the server, with another ID; address unused), "other-address" (with the
    query's ID, from `address`, port 53, an address on the loopback interface
    that no server uses) or "other-port" (with the query's ID, from `address`,
    the server's own, port 5353). Over TCP only the wrong ID can be sent."""
    def forged(request, transport):
        fake = request.reply()
        fake.header.aa = 1
        fake.add_answer(RR(request.q.qname, QTYPE.A, rdata=A(FORGED_ADDRESS), ttl=TTL))
        sends = []
        for how, address in forgeries:
            if how == "wrong-id":
                wrong = DNSRecord.parse(fake.pack())
                wrong.header.id = (request.header.id + 1) % 65536
                sends.append(wrong)
            elif how == "other-address":
                sends.append((address, 53, fake))
            elif how == "other-port":
                sends.append((address, 5353, fake))
        sends.append(pause)
        sends.append(answer(request, transport))
        return sends
    return forged


# The address every forged answer gives.
FORGED_ADDRESS = "203.0.113.66"


class RawTcp:
    """Bytes to send over TCP as they are (no length in front), after which
    the server closes the connection."""

    def __init__(self, data):
        self.data = data


def _question_bytes(request):
    """The question of `request` in wire form, its name uncompressed."""
    name = b"".join(bytes([len(label)]) + label for label in request.q.qname.label) + b"\0"
    return name + struct.pack("!HH", request.q.qtype, request.q.qclass)


def compression_loop(request, transport):
    """An answer with the query's ID and question whose one record's owner
    is a compression pointer to itself."""
    header = struct.pack("!HHHHHH", request.header.id, 0x8400, 1, 1, 0, 0)
    question = _question_bytes(request)
    offset = len(header) + len(question)
    record = struct.pack("!H", 0xC000 | offset) + struct.pack("!HHIH", 1, 1, TTL, 4) + bytes(4)
    return header + question + record


def long_label(request, transport):
    """An answer with the query's ID whose question name holds a label of 64
    bytes, one more than a label may have."""
    header = struct.pack("!HHHHHH", request.header.id, 0x8400, 1, 0, 0, 0)
    return header + bytes([64]) + b"a" * 64 + b"\0" + struct.pack("!HH", 1, 1)


def wrong_id(answer):
    """Answers as `answer` does, with an ID one more than the query's."""
    def wrong(request, transport):
        reply = answer(request, transport)
        reply.header.id = (request.header.id + 1) % 65536
        return reply
    return wrong


def oversized_tcp_length(answer):
    """Over TCP, announces 65,535 bytes, sends `answer`'s reply (far fewer)
    and closes the connection."""
    def oversized(request, transport):
        return RawTcp(b"\xff\xff" + answer(request, transport).pack())
    return oversized


def cname_loop(names):
    """Authoritative answers whose CNAME records run through `names` and back
    to the first, all in the one answer."""
    def loop(request, transport):
        reply = request.reply()
        reply.header.aa = 1
        reply.header.ra = 0
        for name, target in zip(names, names[1:] + names[:1]):
            reply.add_answer(RR(name, QTYPE.CNAME, rdata=CNAME(target), ttl=TTL))
        return reply
    return loop


# ---------------------------------------------------------------------------
# Servers


class _DnsServer:
    """UDP and TCP on port 53 of one address."""

    def __init__(self, address, answer, network):
        self.address = address
        self._answer = answer
        self._network = network
        self._stop = threading.Event()
        family = _family(address)
        self._udp = socket.socket(family, socket.SOCK_DGRAM)
        self._udp.bind((address, 53))
        self._tcp = socket.socket(family, socket.SOCK_STREAM)
        self._tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._tcp.bind((address, 53))
        self._tcp.listen(16)
        self._threads = [threading.Thread(target=self._serve_udp, daemon=True),
                         threading.Thread(target=self._serve_tcp, daemon=True)]
        for thread in self._threads:
            thread.start()

    def _handle(self, data, transport):
        try:
            request = DNSRecord.parse(data)
        except Exception:  # dnslib raises its own errors for bad input
            return []
        self._network.record(self.address, _name(str(request.q.qname)), QTYPE[request.q.qtype],
                             transport)
        sends = self._answer(request, transport)
        if sends is None:
            return []
        return sends if isinstance(sends, list) else [sends]

    def _serve_udp(self):
        self._udp.settimeout(0.1)
        while not self._stop.is_set():
            try:
                data, peer = self._udp.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            for item in self._handle(data, "udp"):
                if isinstance(item, (int, float)):
                    time.sleep(item)
                elif isinstance(item, tuple):
                    source_address, source_port, record = item
                    with socket.socket(_family(source_address), socket.SOCK_DGRAM) as other:
                        other.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                        other.bind((source_address, source_port))
                        other.sendto(record.pack(), peer)
                else:
                    self._udp.sendto(record_bytes(item), peer)

    def _serve_tcp(self):
        self._tcp.settimeout(0.1)
        while not self._stop.is_set():
            try:
                connection, _ = self._tcp.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            threading.Thread(target=self._serve_connection, args=(connection,), daemon=True).start()

    def _serve_connection(self, connection):
        with connection:
            connection.settimeout(5)
            try:
                while True:
                    head = _receive_exactly(connection, 2)
                    if head is None:
                        return
                    data = _receive_exactly(connection, struct.unpack("!H", head)[0])
                    if data is None:
                        return
                    for item in self._handle(data, "tcp"):
                        if isinstance(item, (int, float)):
                            time.sleep(item)
                        elif isinstance(item, RawTcp):
                            connection.sendall(item.data)
                            return
                        elif not isinstance(item, tuple):
                            payload = record_bytes(item)
                            connection.sendall(struct.pack("!H", len(payload)) + payload)
            except OSError:
                return

    def close(self):
        self._stop.set()
        for thread in self._threads:
            thread.join(2)
        self._udp.close()
        self._tcp.close()


def record_bytes(record):
    return record if isinstance(record, bytes) else record.pack()


def _receive_exactly(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


class Network:
    """The namespace's addresses and DNS servers. Every query a server
    receives is recorded in `queries` as (server address, name, type,
    transport), in the order received."""

    def __init__(self):
        self.queries = []
        self._lock = threading.Lock()
        self._servers = []
        self._addresses = []
        self._mounts = []
        self._directory = tempfile.mkdtemp(prefix="tarlix-dns-")

    def record(self, address, name, kind, transport):
        with self._lock:
            self.queries.append((address, name, kind, transport))

    def take_queries(self):
        """The queries recorded so far, which are then forgotten."""
        with self._lock:
            queries, self.queries = self.queries, []
        return queries

    def add_address(self, address):
        """Puts `address` on the loopback interface."""
        if ":" in address:
            _ip("-6", "addr", "add", address + "/128", "dev", "lo", "nodad")
        else:
            _ip("addr", "add", address + "/32", "dev", "lo")
        self._addresses.append(address)

    def remove_address(self, address):
        """Takes `address` off the loopback interface (its servers stay, deaf)."""
        prefix = "/128" if ":" in address else "/32"
        _ip("addr", "del", address + prefix, "dev", "lo")
        self._addresses.remove(address)

    def serve(self, addresses, answer):
        """Serves DNS with `answer` on port 53 of each address, adding the
        addresses to the loopback interface."""
        for address in addresses:
            if address not in self._addresses:
                self.add_address(address)
            self._servers.append(_DnsServer(address, answer, self))

    def use_resolv_conf(self, servers):
        """Bind-mounts a resolv.conf that names `servers` over /etc/resolv.conf."""
        path = os.path.join(self._directory, "resolv.conf")
        with open(path, "w") as conf:
            conf.write("# the system's resolver of a test namespace\n")
            for server in servers:
                conf.write(f"nameserver {server}\n")
            conf.write("options timeout:2 attempts:1\n")
        subprocess.run(["mount", "--bind", path, "/etc/resolv.conf"], check=True,
                       capture_output=True)
        self._mounts.append("/etc/resolv.conf")

    def mount_resolv_conf(self, data):
        """Bind-mounts a resolv.conf holding `data` (bytes) over /etc/resolv.conf
        until the function returned is called."""
        fd, path = tempfile.mkstemp(dir=self._directory, suffix=".conf")
        with os.fdopen(fd, "wb") as conf:
            conf.write(data)
        subprocess.run(["mount", "--bind", path, "/etc/resolv.conf"], check=True,
                       capture_output=True)
        return lambda: subprocess.run(["umount", "/etc/resolv.conf"], check=True,
                                      capture_output=True)

    def close(self):
        for server in self._servers:
            server.close()
        for mount in reversed(self._mounts):
            subprocess.run(["umount", mount], capture_output=True)
        shutil.rmtree(self._directory, True)
