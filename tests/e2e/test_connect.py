"""The connection stage: HEAD with any status counts as connected; TLS is
verified; the GET reuses the HEAD's connection; the request header fields."""

import base64
import unittest

import harness
from harness import by_method, respond

PAGE = b"<html><head><title>t</title></head><body>ok</body></html>"
USER_AGENT = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"


class ConnectTest(harness.TarlixTestCase):

    def test_any_head_status_counts_as_connected(self):
        for status in (405, 404, 500):
            with self.subTest(status=status):
                server = self.serve({"/": by_method(HEAD=respond(status), GET=respond(200, PAGE))})
                run = self.run_tarlix(server.url("/"))
                self.assertSucceeded(run)
                messages = run.http_messages()
                self.assertEqual(messages[0], "🔧 初始化HTTP客户端并建立连接")
                self.assertRegex(messages[1], r"^✅ 连接建立完成 - 耗时: \d+(\.\d+)?(s|ms|µs|ns)$")
                self.assertEqual(messages[2:6], [
                    "📤 发送HTTP GET请求", "📥 收到响应 - 状态码: 200 OK", "📝 读取网页内容",
                    f"✅ 读取完成 - 内容大小: {len(PAGE)} 字节"])
                self.assertEqual(server.methods(), [("HEAD", "/"), ("GET", "/")])

    def test_http_and_https_on_both_loopback_addresses_reuse_the_connection(self):
        for host in ("127.0.0.1", "::1"):
            for tls in (False, True):
                with self.subTest(host=host, tls=tls):
                    server = self.serve({"/page": respond(200, PAGE)}, host=host, tls=tls)
                    run = self.run_tarlix(server.url("/page"))
                    self.assertSucceeded(run)
                    self.assertEqual(server.methods(), [("HEAD", "/page"), ("GET", "/page")])
                    # One connection carried both requests.
                    self.assertEqual({r.connection for r in server.requests}, {1})

    def test_a_closed_connection_is_replaced_for_the_get(self):
        server = self.serve({"/": by_method(
            HEAD=respond(200, headers=[("Connection", "close")]),
            GET=respond(200, PAGE))})
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        self.assertEqual([r.connection for r in server.requests], [1, 2])

    def test_requests_carry_exactly_host_user_agent_and_accept(self):
        # WinHTTP always adds "Connection: Keep-Alive", and nothing removes it.
        added = [("Connection", "Keep-Alive")] if harness.windows() else []
        for tls in (False, True):
            with self.subTest(tls=tls):
                server = self.serve({"/": respond(200, PAGE)}, tls=tls)
                run = self.run_tarlix(server.url("/"))
                self.assertSucceeded(run)
                self.assertEqual(len(server.requests), 2)
                for request in server.requests:
                    self.assertEqual(request.version, "HTTP/1.1")
                    self.assertEqual(sorted(request.headers), sorted([
                        ("Host", f"127.0.0.1:{server.port}"),
                        ("User-Agent", USER_AGENT),
                        ("Accept", "*/*"),
                    ] + added))

    def test_untrusted_certificates_fail_the_connection(self):
        for certificate in ("untrusted", "other-host"):
            with self.subTest(certificate=certificate):
                server = self.serve({"/": respond(200, PAGE)}, tls=True, certificate=certificate)
                run = self.run_tarlix(server.url("/"))
                self.assertFailedWith(run, "连接建立失败")
                self.assertEqual(server.requests, [])
                self.assertNotIn("📤 发送HTTP GET请求", run.messages)
                self.assertEqual(run.snapshots(), [])

    def test_without_the_test_authority_the_certificate_is_not_trusted(self):
        harness.skip_on_windows("SSL_CERT_FILE has no meaning for the system's certificate store")
        server = self.serve({"/": respond(200, PAGE)}, tls=True)
        run = self.run_tarlix(server.url("/"), env={"SSL_CERT_FILE": None})
        self.assertFailedWith(run, "连接建立失败")

    def test_refused_or_dropped_connections_fail_the_connection(self):
        refused = f"http://127.0.0.1:{self.closed_port()}/"
        dropped = self.serve({"/": harness.close_without_answer()}).url("/")
        for url in (refused, dropped):
            with self.subTest(url=url):
                run = self.run_tarlix(url)
                self.assertFailedWith(run, "连接建立失败")
                self.assertNotIn("✅ 连接建立完成", run.stderr)

    def test_url_password_is_sent_but_never_shown(self):
        server = self.serve({"/": by_method(HEAD=respond(200),
                                            GET=harness.close_without_answer())})
        url = f"http://user:s3cret@127.0.0.1:{server.port}/"
        run = self.run_tarlix(url)
        self.assertFailedWith(run, f"请求发送失败！目标URL：http://user:***@127.0.0.1:{server.port}/")
        self.assertNotIn("s3cret", "\n".join(run.http_messages()))
        expected = "Basic " + base64.b64encode(b"user:s3cret").decode()
        # A request that dies on a reused connection is sent once more on a
        # fresh one, so the GET may arrive twice.
        self.assertEqual([r.method for r in server.requests][:2], ["HEAD", "GET"])
        for request in server.requests:
            self.assertEqual(request.header("Authorization"), expected)


if __name__ == "__main__":
    unittest.main()
