"""--json: one document on standard output, valid under docs/report.schema.json,
for a plain site, an https site, a redirect chain and every failure stage."""

import os
import re
import unittest

import harness
from harness import by_method, close_without_answer, redirect, respond

PAGE = "<html><head></head><body>页面</body></html>".encode()
SECURE = [("X-Content-Type-Options", "nosniff"), ("X-Frame-Options", "DENY")]
PHASES = ("dns", "connect", "tls", "ttfb", "transfer")


def broken_body(request, connection):
    """A head announcing 1000 bytes, ten of them, then the connection closes."""
    connection.send(harness.head_bytes(200, [("Content-Length", "1000")]))
    if request.method == "HEAD":
        return True
    connection.send(b"x" * 10)
    return False


class JsonTest(harness.TarlixTestCase):

    def assertPhasesFitTheTotal(self, timings):
        known = [timings[phase] for phase in PHASES if timings[phase] is not None]
        self.assertTrue(all(value >= 0 for value in known), timings)
        self.assertLessEqual(sum(known), timings["total"] + 0.01, timings)

    def test_a_plain_site(self):
        server = self.serve({"/": respond(200, PAGE, [("Content-Type", "text/html")])})
        run = self.run_tarlix(None, args=["--json", server.url("/")])
        self.assertSucceeded(run)
        doc = self.json_document(run)
        self.assertEqual(doc["url"], server.url("/"))
        self.assertEqual(doc["dns"]["addresses"], ["127.0.0.1"])
        # Without --dns-trace the server lists are the built-in tables.
        self.assertEqual((doc["dns"]["source"], doc["dns"]["trace"], doc["dns"]["trace_ms"],
                          doc["dns"]["trace_result"]), ("built-in", None, None, None))
        self.assertEqual((doc["http"]["status"], doc["http"]["reason"]), (200, "OK"))
        self.assertEqual(doc["http"]["http_version"], "1.1")
        self.assertEqual((doc["http"]["remote_address"], doc["http"]["remote_port"]),
                         ("127.0.0.1", server.port))
        self.assertIsNone(doc["http"]["tls"])
        self.assertIsNone(doc["http"]["proxy"])
        self.assertIsNone(doc["http"]["timings_ms"]["tls"])
        for key in ("head_timings_ms", "timings_ms"):
            self.assertPhasesFitTheTotal(doc["http"][key])
        # The GET runs on the connection the HEAD opened.
        self.assertEqual(doc["http"]["timings_ms"]["connect"], 0)
        self.assertEqual(doc["page"], {"content_size": len(PAGE), "encoding": "UTF-8",
                                       "snapshot": run.snapshots()[0]})
        self.assertEqual(doc["compliance"]["missing_security_headers"],
                         ["X-Content-Type-Options", "X-Frame-Options"])
        self.assertEqual(doc["verdict"], {"positive": True, "text": "✅ 网站合规且性能正常，可正常访问"})
        self.assertIn("✅ 读取完成", run.stderr, "the log lines stay on standard error")

    def test_an_https_site(self):
        server = self.serve({"/": respond(200, PAGE, SECURE)}, tls=True)
        run = self.run_tarlix(None, args=["--json", server.url("/")])
        self.assertSucceeded(run)
        doc = self.json_document(run)
        if harness.windows():
            # WinHTTP holds the handshake inside the connect, and under Wine
            # it does not tell the TLS version and cipher.
            self.assertEqual((doc["http"]["tls"]["version"], doc["http"]["tls"]["cipher"]),
                             (None, None))
            self.assertIsNone(doc["http"]["head_timings_ms"]["tls"])
        else:
            self.assertRegex(doc["http"]["tls"]["version"], r"^TLSv1\.[23]$")
            self.assertTrue(doc["http"]["tls"]["cipher"])
            self.assertIsNotNone(doc["http"]["head_timings_ms"]["tls"])
        # The GET runs on the connection the HEAD opened: no handshake of its own.
        self.assertEqual(doc["http"]["timings_ms"]["tls"], 0)
        self.assertTrue(doc["compliance"]["security_headers"])
        for key in ("head_timings_ms", "timings_ms"):
            self.assertPhasesFitTheTotal(doc["http"][key])

    def test_the_proxy_of_the_final_exchange_is_named_without_its_password(self):
        proxy = self.proxy()
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(None, args=["--json", server.url("/")],
                              env={"HTTP_PROXY": proxy.url("puser:pw-q7w6@")})
        self.assertSucceeded(run)
        doc = self.json_document(run)
        self.assertEqual(doc["http"]["proxy"], proxy.url("puser:***@"))
        self.assertEqual(doc["http"]["remote_port"], proxy.port)
        self.assertNotIn("pw-q7w6", run.stdout + run.stderr)

    def test_a_redirect_chain(self):
        routes = {"/a": redirect(301, "/b"), "/b": redirect(307, "/c"), "/c": respond(200, PAGE)}
        server = self.serve(routes)
        run = self.run_tarlix(None, args=["--json", server.url("/a")])
        self.assertSucceeded(run)
        doc = self.json_document(run)
        self.assertEqual(doc["http"]["redirects"], [
            {"url": server.url("/a"), "status": 301, "location": server.url("/b")},
            {"url": server.url("/b"), "status": 307, "location": server.url("/c")},
        ])

    def test_every_failure_stage(self):
        def fails(args, stage, message, url=True):
            run = self.run_tarlix(None, args=["--json", *args])
            self.assertEqual(run.returncode, 1, run)
            doc = self.json_document(run)
            self.assertEqual(doc["error"]["stage"], stage)
            self.assertEqual(doc["error"]["message"], message)
            if not url:
                self.assertIsNone(doc["url"])
            return run, doc

        usage = "参数错误！使用方式：\n    tarlix -- <目标URL>\n示例：\n    tarlix -- https://www.example.com/"
        run, doc = fails(["-x"], "arguments", usage, url=False)
        self.assertEqual(doc["error"]["causes"], [])
        self.assertIn("Error: " + usage, run.stderr)

        run, doc = fails(["abc"], "url", "URL格式非法！示例合法URL：https://www.example.com/，当前输入：abc")
        self.assertEqual(doc["error"]["causes"], ["relative URL without a base"])
        self.assertEqual(doc["url"], "abc")

        fails(["http://a..b/"], "dns", "DNS解析失败！域名：a..b")

        refused = f"http://127.0.0.1:{self.closed_port()}/"
        run, doc = fails([refused], "connect", "连接建立失败")
        self.assertTrue(doc["error"]["causes"], "the transport's reason is given")

        server = self.serve({"/": by_method(HEAD=respond(200), GET=close_without_answer())})
        fails([server.url("/")], "request", f"请求发送失败！目标URL：{server.url('/')}")

        server = self.serve({"/": broken_body})
        fails([server.url("/")], "body", "读取网页内容失败")


    def test_the_snapshot_failure_names_the_path_it_would_have_had(self):
        # The directory passes the check at the start and is gone by the
        # time the page arrives.
        target = os.path.join(self.workdir, "gone")
        os.mkdir(target)

        def remove_then_answer(request, connection):
            if request.method == "GET":
                os.rmdir(target)
            return respond(200, PAGE)(request, connection)

        server = self.serve({"/": remove_then_answer})
        run = self.run_tarlix(None, args=["--json", "--snapshot-dir", target, server.url("/")])
        self.assertEqual(run.returncode, 1, run)
        doc = self.json_document(run)
        self.assertEqual(doc["error"]["stage"], "snapshot")
        separator = r"\\" if harness.windows() else "/"
        self.assertRegex(doc["error"]["message"],
                         "^创建文件" + re.escape(target) + separator + r"webpage_\d{8}_\d{6}\.html失败$")


if __name__ == "__main__":
    unittest.main()
