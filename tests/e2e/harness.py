"""The end-to-end tests' base class, and the one module a test file imports:
it gathers the pieces, each in a module of its own job.

    class Example(harness.TarlixTestCase):
        def test_ok(self):
            server = self.serve({"/": harness.respond(200, b"<html></html>")})
            run = self.run_tarlix(server.url("/"))
            self.assertEqual(run.returncode, 0)
            self.assertEqual(server.requests[0].method, "HEAD")

Modules:
  servers.py       loopback servers on ports the system chose (Server, ProxyServer,
                   Http2Front, RawHttp2Server), ClosedPort, and route handlers
                   (respond, redirect, never_answer, endless_body, ...)
  certificates.py  a test CA and server certificates made with openssl
  runs.py          run_tarlix, Run and its log lines, json_document, at_the_same_time,
                   and a time limit read from the run's own log (LIMIT_EARLY, LIMIT_LATE)
  windows.py       windows(), under_wine(), skip_on_windows(why), skip_under_wine(why)
  namespaces.py    a mount namespace with file systems of the test's own
  dns_network.py   a network namespace with DNS servers of the test's own

TarlixTestCase: a temporary working directory, servers and closed ports
released afterwards, json_document(run) checked against
docs/report.schema.json, and the checks of a run's outcome.
"""

import shutil
import tempfile
import unittest

# The names the test files use, each from the module of its job.
from certificates import (CERTIFICATES_ENV, EXPIRED_DATES, EXPIRED_NOT_AFTER, FUTURE_DATES,
                          FUTURE_NOT_BEFORE, INTERMEDIATE_CA, STRANGER_CA, Certificates,
                          certificates, make_certificates)
from runs import (BINARY_ENV, LIMIT_EARLY, LIMIT_LATE, RUNNER_ENV, LogLine, Run,
                  at_the_same_time, base_environment, binary, command, environment_with,
                  json_document, run_tarlix, waited)
from servers import (REASONS, ClosedPort, Connection, Http2Front, ProxyServer, RawHttp2Server,
                     Request, Server, by_method, close_without_answer, endless_body,
                     endless_trailer, head_bytes, head_then_body, never_answer, parse_head,
                     raw_frame, redirect, respond, response_bytes)
from windows import skip_on_windows, skip_under_wine, under_wine, windows


class TarlixTestCase(unittest.TestCase):
    """A test with its own temporary working directory (self.workdir);
    servers started through self.serve / self.proxy and ports held closed
    through self.closed_port are released afterwards."""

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

    def closed_port(self, host="127.0.0.1"):
        """A port on `host` that refuses connections for as long as the test
        runs: held bound, never listening (see ClosedPort)."""
        port = ClosedPort(host)
        self.addCleanup(port.close)
        return port.port

    def proxy(self, host="127.0.0.1", credentials=None):
        proxy = ProxyServer(host=host, credentials=credentials)
        self.addCleanup(proxy.close)
        return proxy

    def run_tarlix(self, url, env=None, timeout=60, args=None, wrapper=()):
        return run_tarlix(url, self.workdir, env=env, timeout=timeout, args=args, wrapper=wrapper)

    def json_document(self, run):
        """The one JSON document on the run's standard output, on one line,
        checked against docs/report.schema.json."""
        self.assertTrue(run.stdout.endswith("\n"), run)
        self.assertEqual(run.stdout.count("\n"), 1, "one document on one line")
        return json_document(run)

    def assertWaitedOut(self, run, since, limit, set_up=0):
        """The run kept a time limit of `limit` seconds: from its log line that
        starts with `since` to its last line, the limit passed, give or take
        LIMIT_EARLY and LIMIT_LATE, and `set_up` seconds more at most (the
        part of the step that its log line starts before its limit does)."""
        span = waited(run, since)
        self.assertGreaterEqual(span, limit - LIMIT_EARLY, run)
        self.assertLessEqual(span, limit + LIMIT_LATE + set_up, run)

    def assertSucceeded(self, run):
        self.assertEqual(run.returncode, 0, run)
        self.assertIn("✅ 读取完成", run.stderr, run)

    def assertFailedWith(self, run, message):
        """The run ended on a stage failure whose message is `message`."""
        self.assertEqual(run.returncode, 1, run)
        self.assertEqual(run.lines[-1].level, "ERROR", run)
        self.assertEqual(run.lines[-1].message, "❌ 执行失败: " + message, run)
        self.assertEqual(run.stdout, "", run)
