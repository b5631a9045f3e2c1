"""Loopback servers of the end-to-end tests and the route handlers they
answer with. Every server listens on 127.0.0.1 or ::1 only, on a port the
system chose when it was bound (port 0), and reports it (`port`, `url`).

  Server(routes, host=..., tls=...)  HTTP or HTTPS server recording every request
  ProxyServer(host=...)              forward proxy (absolute-form requests and CONNECT)
  Http2Front(backend)                nghttpx: HTTPS with h2 and http/1.1 in front of a Server
  RawHttp2Server(handler)            HTTPS with h2 only, answers written frame by frame
  ClosedPort(host)                   a port held bound and never listening: connections
                                     to it are refused
  respond, redirect, ...             route handlers for common answers (endless_body,
                                     endless_trailer: bodies that never end)
"""

import base64
import os
import re
import shutil
import socket
import ssl
import subprocess
import threading
import time
import unittest

from certificates import certificates
from windows import windows

REASONS = {
    200: "OK", 204: "No Content", 301: "Moved Permanently", 302: "Found", 303: "See Other",
    307: "Temporary Redirect", 308: "Permanent Redirect", 404: "Not Found",
    405: "Method Not Allowed", 500: "Internal Server Error",
}


def _loopback_socket(host):
    """A TCP socket bound to port 0 of the loopback address `host`."""
    if host not in ("127.0.0.1", "::1"):
        raise ValueError("test servers listen on loopback only")
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_STREAM)
    try:
        sock.bind((host, 0))
    except OSError:
        sock.close()
        raise
    return sock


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
        self.host = host
        self._sock = _loopback_socket(host)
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


_unverified_client = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
_unverified_client.check_hostname = False
_unverified_client.verify_mode = ssl.CERT_NONE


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
        # nghttpx listens on a socket of the test's own, bound to port 0 and
        # handed over open (the variables through which it takes over the
        # sockets of the process it replaces), so no other process can take
        # the port between its choice and its use.
        with _loopback_socket(host) as listener:
            listener.listen(64)
            self.port = listener.getsockname()[1]
            fd = str(listener.fileno())
            handed_over = {"NGHTTPX_LISTENER6_FD" if ":" in host else "NGHTTPX_LISTENER4_FD": fd,
                           "NGHTTPX_PORT": str(self.port)}
            self._process = subprocess.Popen(
                [program, "--conf=/dev/null", "--workers=1", "--no-ocsp", "--log-level=ERROR",
                 "--errorlog-file=/dev/null", "--accesslog-file=/dev/null",
                 f"--frontend={host},{self.port}", f"--backend=127.0.0.1,{backend.port}",
                 certs.server_key, certs.server_cert],
                env={**os.environ, **handed_over}, pass_fds=(listener.fileno(),),
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while True:
            if self._process.poll() is not None:
                raise RuntimeError("nghttpx ended: " + self._process.stderr.read().decode())
            # The socket listened before nghttpx started: a handshake shows
            # that nghttpx serves it.
            try:
                with socket.create_connection((host, self.port), timeout=1) as probe:
                    _unverified_client.wrap_socket(probe).close()
                break
            except (OSError, ssl.SSLError):
                if time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("nghttpx did not start serving")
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


class ClosedPort:
    """A port on `host` that the test holds bound and never listens on, so
    that every connection to it is refused and no other process can take
    it while the test runs. Closed with close() (or by the test's clean-up)."""

    def __init__(self, host="127.0.0.1"):
        self._sock = _loopback_socket(host)
        self.port = self._sock.getsockname()[1]

    def close(self):
        self._sock.close()
