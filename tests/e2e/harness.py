"""Loopback servers and a runner for the end-to-end tests of the tarlix binary.

The binary under test is named by the environment variable TARLIX_BINARY;
TARLIX_RUNNER may name a command that runs it (Wine, for tarlix.exe), and
TARLIX_E2E_CERTIFICATES a directory of certificates made before the run
(`python3 harness.py make-certificates DIR`). Servers listen on 127.0.0.1 or
::1 only, on ports chosen by the system.

    class Example(harness.TarlixTestCase):
        def test_ok(self):
            server = self.serve({"/": harness.respond(200, b"<html></html>")})
            run = self.run_tarlix(server.url("/"))
            self.assertEqual(run.returncode, 0)
            self.assertEqual(server.requests[0].method, "HEAD")

Pieces:
  Server(routes, host=..., tls=...)  HTTP or HTTPS server recording every request
  ProxyServer(host=...)              forward proxy (absolute-form requests and CONNECT)
  Http2Front(backend)                nghttpx: HTTPS with h2 and http/1.1 in front of a Server
  RawHttp2Server(handler)            HTTPS with h2 only, answers written frame by frame
  respond, redirect, ...             route handlers for common answers (endless_body,
                                     endless_trailer: bodies that never end)
  certificates()                a test CA and server certificates made with openssl
  run_tarlix(url, cwd, env)          runs the binary, returns a Run
  json_document(run)                 its --json document, checked against the schema
  at_the_same_time(items, work)      work(item) for each item in threads of its own, to wait once
  command(arguments)                 the command line that runs the binary
  windows(), skip_on_windows(why)    for the few cases that differ on Windows
  skip_under_wine(why)               for the few that Wine's WinHTTP cannot do
  TarlixTestCase                     unittest base: temp working dir, servers stopped afterwards,
                                     json_document(run): the --json document, checked against
                                     docs/report.schema.json
"""

import atexit
import base64
import datetime
import json
import os
import re
import shlex
import shutil
import socket
import sys
import ssl
import subprocess
import tempfile
import threading
import time
import unittest

BINARY_ENV = "TARLIX_BINARY"
# A command that runs the binary, the binary's path and arguments following
# it (for the Windows program: scripts/wine-run.sh and its Wine prefix).
RUNNER_ENV = "TARLIX_RUNNER"
# A directory of certificates made before the run (see certificates()).
CERTIFICATES_ENV = "TARLIX_E2E_CERTIFICATES"

# Variables that would change the run's behaviour; removed from the inherited
# environment so that each test states what it needs.
_CONTROLLED_VARIABLES = (
    "HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
    "NO_PROXY", "no_proxy", "REQUEST_METHOD", "SSL_CERT_FILE", "SSL_CERT_DIR",
    "TARLIX_LOG", "TARLIX_LOG_STYLE",
)

REASONS = {
    200: "OK", 204: "No Content", 301: "Moved Permanently", 302: "Found", 303: "See Other",
    307: "Temporary Redirect", 308: "Permanent Redirect", 404: "Not Found",
    405: "Method Not Allowed", 500: "Internal Server Error",
}


# ---------------------------------------------------------------------------
# Certificates


class Certificates:
    """Paths of the test CA and of the server certificates.

    ca_file: the test CA (give it to the binary as SSL_CERT_FILE).
    server_cert, server_key: signed by the test CA for 127.0.0.1, ::1 and localhost.
    untrusted_cert, untrusted_key: self-signed for the same names, trusted by nobody.
    other_host_cert, other_host_key: signed by the test CA for another name only.
    chained_cert, chained_key: signed by an intermediate that the test CA signed;
        the file holds the server's certificate and then the intermediate.
    expired_cert, expired_key: signed by the test CA, valid in January 2020 only
        (EXPIRED_NOT_AFTER).
    future_cert, future_key: signed by the test CA, valid from FUTURE_NOT_BEFORE.
    stranger_cert, stranger_key: signed by a CA that nobody trusts (STRANGER_CA).
    """


# The validity periods of the expired and of the not yet valid certificates,
# as openssl takes them and as RFC 3339 shows them.
EXPIRED_DATES = ("20200101000000Z", "20200131000000Z")
EXPIRED_NOT_AFTER = "2020-01-31T00:00:00Z"
FUTURE_DATES = ("20990101000000Z", "20991231000000Z")
FUTURE_NOT_BEFORE = "2099-01-01T00:00:00Z"
# The subject of the authority that signs the stranger certificate.
STRANGER_CA = "CN=tarlix e2e stranger CA"
INTERMEDIATE_CA = "CN=tarlix e2e intermediate CA"


_certificates = None
_certificates_lock = threading.Lock()


def _openssl(*args, cwd):
    subprocess.run(("openssl",) + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


_CA_EXTENSIONS = ("-addext", "basicConstraints=critical,CA:TRUE",
                  "-addext", "keyUsage=critical,keyCertSign,cRLSign")

# `openssl ca`'s settings for signing with chosen dates (x509 -req takes a
# number of days only).
_CA_CONFIG = """[ca]
default_ca = signer
[signer]
database = {name}.index
serial = {name}.serial
new_certs_dir = .
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
"""


def make_certificates(directory):
    """Makes the test CA and the server certificates in `directory` (which
    must exist) and returns their paths."""
    ec = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes")
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
             "-subj", "/CN=tarlix e2e test CA", *_CA_EXTENSIONS, cwd=directory)

    def request(name, subject):
        _openssl("req", "-new", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                 "-subj", subject, cwd=directory)

    def signed(name, alt_names, ca="ca", dates=None, extensions=None):
        with open(os.path.join(directory, name + ".ext"), "w") as ext:
            ext.write(extensions or ("basicConstraints=CA:FALSE\n"
                                     "keyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n"
                                     f"subjectAltName={alt_names}\n"))
        if not os.path.exists(os.path.join(directory, name + ".csr")):
            request(name, "/CN=" + name)
        if dates is None:
            _openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem",
                     "-CAkey", ca + ".key", "-CAcreateserial", "-days", "2",
                     "-extfile", name + ".ext", "-out", name + ".pem", cwd=directory)
            return
        with open(os.path.join(directory, name + ".cnf"), "w") as config:
            config.write(_CA_CONFIG.format(name=name))
        open(os.path.join(directory, name + ".index"), "w").close()
        _openssl("ca", "-batch", "-notext", "-config", name + ".cnf", "-create_serial",
                 "-cert", ca + ".pem", "-keyfile", ca + ".key", "-in", name + ".csr",
                 "-startdate", dates[0], "-enddate", dates[1], "-extfile", name + ".ext",
                 "-out", name + ".pem", cwd=directory)

    # Besides the address entries, the addresses as names: Wine's certificate
    # check matches a host written as an address against names only.
    loopback = "IP:127.0.0.1,IP:::1,DNS:localhost,DNS:127.0.0.1,DNS:::1"
    signed("server", loopback)
    signed("other", "DNS:other.invalid")
    _openssl("req", "-x509", *ec, "-keyout", "untrusted.key", "-out", "untrusted.pem",
             "-days", "2", "-subj", "/CN=untrusted", "-addext", "subjectAltName=" + loopback,
             cwd=directory)
    signed("expired", loopback, dates=EXPIRED_DATES)
    signed("future", loopback, dates=FUTURE_DATES)

    request("intermediate", "/" + INTERMEDIATE_CA)
    signed("intermediate", None, extensions="basicConstraints=critical,CA:TRUE,pathlen:0\n"
                                            "keyUsage=critical,keyCertSign,cRLSign\n")
    signed("chained-leaf", loopback, ca="intermediate")
    with open(os.path.join(directory, "chained.pem"), "w") as chain:
        for part in ("chained-leaf.pem", "intermediate.pem"):
            with open(os.path.join(directory, part)) as pem:
                chain.write(pem.read())
    shutil.copyfile(os.path.join(directory, "chained-leaf.key"),
                    os.path.join(directory, "chained.key"))

    _openssl("req", "-x509", *ec, "-keyout", "stranger-ca.key", "-out", "stranger-ca.pem",
             "-days", "2", "-subj", "/" + STRANGER_CA, *_CA_EXTENSIONS, cwd=directory)
    signed("stranger", loopback, ca="stranger-ca")
    return _certificate_paths(directory)


def _certificate_paths(directory):
    c = Certificates()
    path = lambda name: os.path.join(directory, name)
    c.ca_file = path("ca.pem")
    c.server_cert, c.server_key = path("server.pem"), path("server.key")
    c.untrusted_cert, c.untrusted_key = path("untrusted.pem"), path("untrusted.key")
    c.other_host_cert, c.other_host_key = path("other.pem"), path("other.key")
    for name in ("chained", "expired", "future", "stranger"):
        setattr(c, name + "_cert", path(name + ".pem"))
        setattr(c, name + "_key", path(name + ".key"))
    return c


def certificates():
    """The certificates of this process: those in the directory that
    TARLIX_E2E_CERTIFICATES names (made once for a whole run, see
    setup_windows.sh), or else made once per process in a temporary directory."""
    global _certificates
    with _certificates_lock:
        if _certificates is not None:
            return _certificates
        shared = os.environ.get(CERTIFICATES_ENV)
        if shared:
            _certificates = _certificate_paths(shared)
        else:
            directory = tempfile.mkdtemp(prefix="tarlix-e2e-ca-")
            atexit.register(shutil.rmtree, directory, True)
            _certificates = make_certificates(directory)
        return _certificates


# ---------------------------------------------------------------------------
# Requests and connections


class Request:
    """One request as a server received it."""

    def __init__(self, method, target, version, headers, connection):
        self.method = method
        self.target = target
        self.version = version
        self.headers = headers        # [(name as sent, value)], in order
        self.connection = connection  # id of the connection it came on
        self.time = time.time()

    def header(self, name):
        """The first value of the field `name` (any case), or None."""
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    @property
    def path(self):
        """The path of the target (absolute-form targets reduced to it)."""
        target = self.target
        match = re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*://[^/]*(/.*)?$", target)
        if match:
            target = match.group(1) or "/"
        return target.split("?", 1)[0]

    def __repr__(self):
        return f"Request({self.method} {self.target} conn={self.connection})"


class Connection:
    """A client connection of a server: buffered reading, plain writing."""

    def __init__(self, sock, ident, stop):
        self.sock = sock
        self.id = ident
        self.stop = stop  # threading.Event set when the server stops
        self._buffer = b""

    def read_head(self):
        """The next request head as bytes (without the blank line), or None at EOF."""
        while b"\r\n\r\n" not in self._buffer:
            try:
                chunk = self.sock.recv(65536)
            except (OSError, ssl.SSLError):
                return None
            if not chunk:
                return None
            self._buffer += chunk
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        return head

    def take_buffered(self):
        data, self._buffer = self._buffer, b""
        return data

    def send(self, data):
        self.sock.sendall(data)

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def parse_head(head, connection_id):
    lines = head.decode("latin-1").split("\r\n")
    method, target, version = lines[0].split(" ", 2)
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append((name, value.strip()))
    return Request(method, target, version, headers, connection_id)


# ---------------------------------------------------------------------------
# Route handlers. A handler is called as handler(request, connection) and
# returns True to keep the connection open for the next request.


def head_bytes(status, headers=(), reason=None):
    """A response head: status line and fields, up to the blank line."""
    if reason is None:
        reason = REASONS.get(status, "Whatever")
    lines = [f"HTTP/1.1 {status} {reason}"]
    lines += [f"{name}: {value}" for name, value in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def response_bytes(request, status, body=b"", headers=(), reason=None):
    """A whole response: the head with Content-Length, then the body (not for HEAD)."""
    data = head_bytes(status, list(headers) + [("Content-Length", str(len(body)))], reason)
    if request.method != "HEAD":
        data += body
    return data


def _keep_alive(request):
    return (request.header("Connection") or "").lower() != "close"


def respond(status, body=b"", headers=(), reason=None):
    """Answers every request with this status, fields and body."""
    def handler(request, connection):
        connection.send(response_bytes(request, status, body, headers, reason))
        return _keep_alive(request)
    return handler


def by_method(**handlers):
    """Dispatches on the method: by_method(HEAD=respond(405), GET=respond(200, b"x"))."""
    def handler(request, connection):
        chosen = handlers.get(request.method)
        if chosen is None:
            return respond(405)(request, connection)
        return chosen(request, connection)
    return handler


def redirect(status, location):
    """A redirect to `location` (None: no Location field at all)."""
    headers = [] if location is None else [("Location", location)]
    return respond(status, b"<a>moved</a>", headers)


def never_answer():
    """Reads the request and then stays silent until the server stops."""
    def handler(request, connection):
        connection.stop.wait(60)
        return False
    return handler


def close_without_answer():
    """Closes the connection without a response."""
    def handler(request, connection):
        return False
    return handler


def head_then_body(body, pause, headers=(), chunks=1, record=None):
    """Sends the head at once, waits `pause` seconds before each of `chunks`
    parts of the body. `record` (a list) gets the time at which each part was sent."""
    def handler(request, connection):
        connection.send(head_bytes(200, list(headers) + [("Content-Length", str(len(body)))]))
        if request.method == "HEAD":
            return True
        size = max(1, -(-len(body) // chunks))
        for start in range(0, len(body), size):
            if connection.stop.wait(pause):
                return False
            if record is not None:
                record.append(time.time())
            try:
                connection.send(body[start:start + size])
            except OSError:
                return False
        return True
    return handler


def endless_body(framing):
    """Sends a body that never ends, as fast as the connection takes it:
    framing "close" (no length; the body would end with the connection),
    "length" (a Content-Length of ten trillion bytes) or "chunked"."""
    block = b"<p>" + b"x" * (256 * 1024 - 8) + b"</p>\n"
    fields = {"close": [("Connection", "close")],
              "length": [("Content-Length", "10000000000000")],
              "chunked": [("Transfer-Encoding", "chunked")]}[framing]
    piece = (b"%x\r\n" % len(block)) + block + b"\r\n" if framing == "chunked" else block

    def handler(request, connection):
        connection.send(head_bytes(200, fields))
        if request.method == "HEAD":
            return framing != "close"
        while not connection.stop.is_set():
            try:
                connection.send(piece)
            except OSError:
                return False
        return False
    return handler


def endless_trailer(pause):
    """A chunked body of one small chunk and the last chunk, followed by
    trailer lines without end: a thousand at a time as fast as the
    connection takes them (pause 0), or one every `pause` seconds."""
    def handler(request, connection):
        connection.send(head_bytes(200, [("Transfer-Encoding", "chunked")]))
        if request.method == "HEAD":
            return True
        connection.send(b"5\r\nhello\r\n0\r\n")
        number = 0
        while not connection.stop.is_set():
            count = 1 if pause else 1000
            try:
                connection.send(b"".join(b"T%d: v\r\n" % (number + i) for i in range(count)))
            except OSError:
                return False
            number += count
            if pause and connection.stop.wait(pause):
                return False
        return False
    return handler


# ---------------------------------------------------------------------------
# Servers


class _Listener:
    """A listening socket on loopback with one thread per connection."""

    def __init__(self, host, tls_context):
        if host not in ("127.0.0.1", "::1"):
            raise ValueError("test servers listen on loopback only")
        self.host = host
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self._sock = socket.socket(family, socket.SOCK_STREAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind((host, 0))
        self._sock.listen(64)
        self.port = self._sock.getsockname()[1]
        self._tls = tls_context
        self.stop_event = threading.Event()
        self._threads = []
        self._connections = []
        self._lock = threading.Lock()
        self._next_id = 0
        self.tls_failures = 0
        self._accept_thread = threading.Thread(target=self._accept_loop, daemon=True)
        self._accept_thread.start()

    @property
    def authority(self):
        host = f"[{self.host}]" if ":" in self.host else self.host
        return f"{host}:{self.port}"

    def _accept_loop(self):
        while not self.stop_event.is_set():
            try:
                sock, _ = self._sock.accept()
            except OSError:
                return
            with self._lock:
                self._next_id += 1
                ident = self._next_id
            thread = threading.Thread(target=self._run, args=(sock, ident), daemon=True)
            with self._lock:
                self._threads.append(thread)
            thread.start()

    def _run(self, sock, ident):
        if self._tls is not None:
            try:
                sock.settimeout(10)
                sock = self._tls.wrap_socket(sock, server_side=True)
                sock.settimeout(None)
            except (OSError, ssl.SSLError):
                with self._lock:
                    self.tls_failures += 1
                sock.close()
                return
        connection = Connection(sock, ident, self.stop_event)
        with self._lock:
            self._connections.append(connection)
        try:
            self.serve_connection(connection)
        except OSError:
            pass
        finally:
            connection.close()

    def serve_connection(self, connection):
        raise NotImplementedError

    def close(self):
        self.stop_event.set()
        try:
            # Wakes the thread blocked in accept(); close() alone would not.
            self._sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._sock.close()
        with self._lock:
            connections = list(self._connections)
            threads = list(self._threads)
        for connection in connections:
            connection.close()
        self._accept_thread.join(5)
        for thread in threads:
            thread.join(5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _server_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


class Server(_Listener):
    """An HTTP/1.1 server (HTTPS with tls=True) on a loopback address.

    routes maps a path to a handler; unknown paths get 404. Every request is
    appended to `requests` before its handler runs. certificate chooses the
    HTTPS certificate: "trusted" (signed by the test CA), "untrusted"
    (self-signed), "other-host" (signed by the test CA for another name),
    "chained" (signed by an intermediate, which is sent along), "expired",
    "future" (not yet valid) or "stranger" (signed by an untrusted CA), or
    a (certificate file, key file) pair of the test's own.
    """

    def __init__(self, routes, host="127.0.0.1", tls=False, certificate="trusted"):
        context = None
        self.scheme = "https" if tls else "http"
        if tls:
            certs = certificates()
            pair = {"trusted": (certs.server_cert, certs.server_key),
                    "untrusted": (certs.untrusted_cert, certs.untrusted_key),
                    "other-host": (certs.other_host_cert, certs.other_host_key),
                    "chained": (certs.chained_cert, certs.chained_key),
                    "expired": (certs.expired_cert, certs.expired_key),
                    "future": (certs.future_cert, certs.future_key),
                    "stranger": (certs.stranger_cert, certs.stranger_key)}.get(certificate,
                                                                               certificate)
            context = _server_context(*pair)
        self.routes = dict(routes)
        self.requests = []
        super().__init__(host, context)

    def url(self, path="/"):
        return f"{self.scheme}://{self.authority}{path}"

    def serve_connection(self, connection):
        while not self.stop_event.is_set():
            head = connection.read_head()
            if head is None:
                return
            request = parse_head(head, connection.id)
            with self._lock:
                self.requests.append(request)
            handler = self.routes.get(request.path, respond(404, b"not found"))
            if not handler(request, connection):
                return

    def methods(self):
        """(method, path) of every request received, in order."""
        return [(r.method, r.path) for r in self.requests]


class ProxyServer(_Listener):
    """A forward proxy: absolute-form requests are passed on to their target
    (with "Connection: close" towards it), CONNECT opens a tunnel. Targets
    must be loopback addresses. Every request is appended to `requests`.
    With `credentials` ("user:password"), a request without them as Basic
    Proxy-Authorization is answered 407 with a Basic challenge."""

    def __init__(self, host="127.0.0.1", credentials=None):
        self.requests = []
        self._authorization = None if credentials is None else \
            "Basic " + base64.b64encode(credentials.encode()).decode()
        super().__init__(host, None)

    def url(self, credentials=""):
        # Under Wine, WinHTTP takes a proxy and a target that are both
        # written 127.0.0.1 for one and the same server (and sends the proxy
        # plain requests); named localhost, the proxy is a server of its own.
        host = self.authority
        if self.host == "127.0.0.1" and windows():
            host = f"localhost:{self.port}"
        return f"http://{credentials}{host}"

    @staticmethod
    def _split_authority(authority):
        if authority.startswith("["):
            host, _, port = authority[1:].partition("]:")
        else:
            host, _, port = authority.rpartition(":")
        if host not in ("127.0.0.1", "::1", "localhost"):
            raise OSError("the test proxy reaches loopback only")
        return host, int(port)

    def serve_connection(self, connection):
        while not self.stop_event.is_set():
            head = connection.read_head()
            if head is None:
                return
            request = parse_head(head, connection.id)
            with self._lock:
                self.requests.append(request)
            if self._authorization and request.header("Proxy-Authorization") != self._authorization:
                connection.send(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                b"Proxy-Authenticate: Basic realm=\"tarlix test\"\r\n"
                                b"Content-Length: 0\r\nConnection: close\r\n\r\n")
                return
            if request.method == "CONNECT":
                self._tunnel(connection, request)
                return
            match = re.match(r"^http://([^/]+)(/.*)?$", request.target)
            if not match:
                connection.send(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
                return
            upstream = socket.create_connection(self._split_authority(match.group(1)), timeout=30)
            try:
                fields = [(k, v) for k, v in request.headers
                          if not k.lower().startswith("proxy-") and k.lower() != "connection"]
                fields.append(("Connection", "close"))
                lines = [f"{request.method} {match.group(2) or '/'} {request.version}"]
                lines += [f"{k}: {v}" for k, v in fields]
                upstream.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
                while True:
                    data = upstream.recv(65536)
                    if not data:
                        break
                    connection.send(data)
            finally:
                upstream.close()

    def _tunnel(self, connection, request):
        upstream = socket.create_connection(self._split_authority(request.target), timeout=30)
        upstream.settimeout(None)
        connection.send(b"HTTP/1.1 200 Connection established\r\n\r\n")
        pending = connection.take_buffered()
        if pending:
            upstream.sendall(pending)

        def pump(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            finally:
                for s in (source, sink):
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass

        other = threading.Thread(target=pump, args=(upstream, connection.sock), daemon=True)
        other.start()
        pump(connection.sock, upstream)
        other.join(10)
        upstream.close()


class Http2Front:
    """nghttpx on a loopback port in front of `backend` (a plain-HTTP Server):
    TLS with the test CA's server certificate, offering h2 and http/1.1
    through ALPN, each request passed on to the backend over HTTP/1.1.
    Skips the test when nghttpx is not installed."""

    def __init__(self, backend, host="127.0.0.1"):
        program = shutil.which("nghttpx") or (
            "/usr/sbin/nghttpx" if os.path.exists("/usr/sbin/nghttpx") else None)
        if program is None:
            raise unittest.SkipTest("nghttpx is not installed (scripts/install-deps.sh installs it)")
        certs = certificates()
        self.host = host
        self.port = unused_port(host)
        self._process = subprocess.Popen(
            [program, "--conf=/dev/null", "--workers=1", "--no-ocsp", "--log-level=ERROR",
             "--errorlog-file=/dev/null", "--accesslog-file=/dev/null",
             f"--frontend={host},{self.port}", f"--backend=127.0.0.1,{backend.port}",
             certs.server_key, certs.server_cert],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while True:
            if self._process.poll() is not None:
                raise RuntimeError("nghttpx ended: " + self._process.stderr.read().decode())
            try:
                socket.create_connection((host, self.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("nghttpx did not start listening")
                time.sleep(0.05)

    def url(self, path="/"):
        authority = f"[{self.host}]" if ":" in self.host else self.host
        return f"https://{authority}:{self.port}{path}"

    def close(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._process.stderr.close()


class RawHttp2Server(_Listener):
    """An HTTPS server that speaks HTTP/2 only (ALPN "h2"), written with the
    h2 library so that a test can send what a front end such as nghttpx
    would refuse to pass on. handler(h2_connection, stream_id, method) sends
    the answer to each request through the h2 connection's methods (what it
    queues is sent after it returns), and may return bytes to send after
    that queue: frames that the h2 library would refuse to make (see
    raw_frame), or (pause, bytes) to send them that many seconds later,
    apart from the rest. `requests` lists the methods received. Skips the test when
    the h2 library is missing."""

    def __init__(self, handler, host="127.0.0.1"):
        try:
            import h2.config  # noqa: F401
        except ImportError:
            raise unittest.SkipTest("the h2 library is missing (scripts/install-deps.sh installs "
                                    "python3-h2)")
        certs = certificates()
        context = _server_context(certs.server_cert, certs.server_key)
        context.set_alpn_protocols(["h2"])
        self.handler = handler
        self.requests = []
        super().__init__(host, context)

    def url(self, path="/"):
        return f"https://{self.authority}{path}"

    def serve_connection(self, connection):
        import h2.config
        import h2.connection
        import h2.events
        h2_connection = h2.connection.H2Connection(
            config=h2.config.H2Configuration(client_side=False, header_encoding="utf-8"))
        h2_connection.initiate_connection()
        connection.send(h2_connection.data_to_send())
        while not self.stop_event.is_set():
            try:
                data = connection.sock.recv(65536)
            except (OSError, ssl.SSLError):
                return
            if not data:
                return
            for event in h2_connection.receive_data(data):
                if isinstance(event, h2.events.RequestReceived):
                    method = dict(event.headers)[":method"]
                    with self._lock:
                        self.requests.append(method)
                    raw = self.handler(h2_connection, event.stream_id, method)
                    connection.send(h2_connection.data_to_send())
                    if isinstance(raw, tuple):
                        time.sleep(raw[0])
                        raw = raw[1]
                    if raw:
                        connection.send(raw)
            connection.send(h2_connection.data_to_send())


def raw_frame(frame_type, flags, stream_id, payload):
    """One HTTP/2 frame as bytes, whatever its size or content."""
    return (len(payload).to_bytes(3, "big") + bytes([frame_type, flags])
            + stream_id.to_bytes(4, "big") + payload)


def unused_port(host="127.0.0.1"):
    """A port on which nothing listens (bound, then released)."""
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


# ---------------------------------------------------------------------------
# Running the binary

SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                           "report.schema.json")
_schema = None


def json_document(run):
    """The JSON document on the run's standard output, checked against
    docs/report.schema.json (jsonschema is imported on first use)."""
    global _schema
    import jsonschema
    if _schema is None:
        with open(SCHEMA_PATH, encoding="utf-8") as schema_file:
            _schema = json.load(schema_file)
    document = json.loads(run.stdout)
    jsonschema.validate(document, _schema)
    return document


_LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] \[([A-Z]+)\] \[([^\]]*)\] - (.*)$")


class LogLine:
    def __init__(self, timestamp, level, module, message):
        self.timestamp = timestamp  # seconds since the epoch (local time read back)
        self.level = level
        self.module = module
        self.message = message

    def __repr__(self):
        return f"[{self.level}] [{self.module}] - {self.message}"


class Run:
    """The outcome of one run of the binary."""

    def __init__(self, returncode, stdout, stderr, cwd, elapsed):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.cwd = cwd
        self.elapsed = elapsed  # wall-clock seconds

    @property
    def lines(self):
        """The log lines on standard error, parsed."""
        out = []
        for line in self.stderr.splitlines():
            match = _LINE.match(line)
            if match:
                stamp = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S.%f")
                out.append(LogLine(stamp.timestamp(), match.group(2), match.group(3),
                                   match.group(4)))
        return out

    @property
    def messages(self):
        """The messages of the program's own log lines, in order."""
        return [line.message for line in self.lines if line.module == "tarlix"]

    def http_messages(self):
        """The program's messages from the HTTP stage's first line on."""
        messages = self.messages
        for index, message in enumerate(messages):
            if message.startswith("🔧 初始化HTTP客户端并建立连接"):
                return messages[index:]
        return []

    def line(self, prefix):
        """The first log line whose message starts with `prefix`, or None."""
        for line in self.lines:
            if line.message.startswith(prefix):
                return line
        return None

    def snapshots(self, directory=None):
        """Names of the snapshot files in the working directory (or in
        `directory`), suffixed ones (webpage_<time>_1.html) included."""
        where = directory or self.cwd
        return sorted(n for n in os.listdir(where)
                      if re.fullmatch(r"webpage_\d{8}_\d{6}(_\d+)?\.html", n))

    def __repr__(self):
        return f"Run(returncode={self.returncode})\n--- stderr ---\n{self.stderr}\n--- stdout ---\n{self.stdout}"


def binary():
    path = os.environ.get(BINARY_ENV)
    if not path:
        raise unittest.SkipTest(f"{BINARY_ENV} does not name the tarlix binary")
    return path


def windows():
    """True when the binary is the Windows program (run under Wine)."""
    return binary().lower().endswith(".exe")


def skip_on_windows(reason):
    """Skips the calling test for the Windows program, for `reason`: a case
    that cannot exist or mean anything on Windows."""
    if windows():
        raise unittest.SkipTest("not on Windows: " + reason)


def skip_under_wine(reason):
    """Skips the calling test when the Windows program runs under Wine, for
    `reason`: a case where Wine's WinHTTP falls short of the real one."""
    if windows() and "wine" in os.environ.get(RUNNER_ENV, "").lower():
        raise unittest.SkipTest("not under Wine: " + reason)


def command(arguments):
    """The command line that runs the binary with `arguments` (a list of
    str or bytes), through the runner that TARLIX_RUNNER names, if any."""
    runner = shlex.split(os.environ.get(RUNNER_ENV, ""))
    return [*runner, os.path.abspath(binary()), *arguments]


def base_environment():
    """The inherited environment without the variables the tests control,
    with the test CA trusted (SSL_CERT_FILE)."""
    env = {k: v for k, v in os.environ.items() if k not in _CONTROLLED_VARIABLES}
    env["SSL_CERT_FILE"] = certificates().ca_file
    return env


def environment_with(env=None):
    """base_environment() with `env` added (a None value removes a variable)."""
    environment = base_environment()
    for key, value in (env or {}).items():
        if value is None:
            environment.pop(key, None)
        else:
            environment[key] = value
    return environment


def run_tarlix(url, cwd, env=None, timeout=60, args=None, wrapper=()):
    """Runs the binary with `url` as its argument in `cwd` (or with `args`,
    a list, as its arguments instead), started through the command `wrapper`
    when one is given (the binary's path then follows it). `env` adds to (or,
    with a None value, removes from) base_environment()."""
    arguments = [url] if args is None else list(args)
    start = time.monotonic()
    completed = subprocess.run([*wrapper, *command(arguments)], cwd=cwd,
                               env=environment_with(env), capture_output=True, timeout=timeout)
    return Run(completed.returncode, completed.stdout.decode("utf-8", "replace"),
               completed.stderr.decode("utf-8", "replace"), cwd, time.monotonic() - start)


def at_the_same_time(items, work):
    """Calls work(item) for every item, each in a thread of its own, and
    returns {item: what it returned} once all have ended: cases that each
    wait out a time limit wait for it once."""
    results = {}

    def run(item):
        results[item] = work(item)

    threads = [threading.Thread(target=run, args=(item,)) for item in items]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


_SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                            "report.schema.json")


def _report_schema():
    with open(_SCHEMA_PATH, encoding="utf-8") as schema_file:
        return json.load(schema_file)


class TarlixTestCase(unittest.TestCase):
    """A test with its own temporary working directory (self.workdir);
    servers started through self.serve / self.proxy are stopped afterwards."""

    def setUp(self):
        binary()
        self.workdir = tempfile.mkdtemp(prefix="tarlix-e2e-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def serve(self, routes, host="127.0.0.1", tls=False, certificate="trusted"):
        server = Server(routes, host=host, tls=tls, certificate=certificate)
        self.addCleanup(server.close)
        return server

    def http2_front(self, backend, host="127.0.0.1"):
        front = Http2Front(backend, host=host)
        self.addCleanup(front.close)
        return front

    def proxy(self, host="127.0.0.1", credentials=None):
        proxy = ProxyServer(host=host, credentials=credentials)
        self.addCleanup(proxy.close)
        return proxy

    def run_tarlix(self, url, env=None, timeout=60, args=None, wrapper=()):
        return run_tarlix(url, self.workdir, env=env, timeout=timeout, args=args, wrapper=wrapper)

    def json_document(self, run):
        """The one JSON document on the run's standard output, on one line,
        checked against docs/report.schema.json."""
        import jsonschema  # only the JSON tests need it
        self.assertTrue(run.stdout.endswith("\n"), run)
        self.assertEqual(run.stdout.count("\n"), 1, "one document on one line")
        document = json.loads(run.stdout)
        jsonschema.validate(document, _report_schema())
        return document

    def assertSucceeded(self, run):
        self.assertEqual(run.returncode, 0, run)
        self.assertIn("✅ 读取完成", run.stderr, run)

    def assertFailedWith(self, run, message):
        """The run ended on a stage failure whose message is `message`."""
        self.assertEqual(run.returncode, 1, run)
        self.assertEqual(run.lines[-1].level, "ERROR", run)
        self.assertEqual(run.lines[-1].message, "❌ 执行失败: " + message, run)
        self.assertEqual(run.stdout, "", run)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make-certificates":
        os.makedirs(sys.argv[2], exist_ok=True)
        make_certificates(sys.argv[2])
    else:
        sys.exit(f"usage: {sys.argv[0]} make-certificates DIRECTORY")
