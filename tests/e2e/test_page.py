"""The page request: any status is read and reported; the body is decoded by
its charset (or byte order mark) and saved as UTF-8, after a UTF-8 byte
order mark when the page was in another encoding."""

import os
import unittest

import harness
from harness import respond

TEXT = "<html><head><title>中文网页</title></head><body>你好，世界</body></html>"
MARK = b"\xef\xbb\xbf"


class StatusTest(harness.TarlixTestCase):

    def test_every_status_is_read_and_reported(self):
        cases = [(404, "Not Found", "404 Not Found"),
                 (500, "Internal Server Error", "500 Internal Server Error"),
                 (299, "Whatever", "299 <unknown status code>"),
                 (203, "Something", "203 Non Authoritative Information")]
        for status, reason, shown in cases:
            with self.subTest(status=status):
                body = f"<html><body>{status}</body></html>".encode()
                server = self.serve({"/": respond(status, body, reason=reason)})
                run = self.run_tarlix(server.url("/"))
                self.assertSucceeded(run)
                self.assertIn("📥 收到响应 - 状态码: " + shown, run.messages)
                self.assertIn(f"✅ 读取完成 - 内容大小: {len(body)} 字节", run.messages)
                self.assertNotEqual(run.stdout, "")


class DecodingTest(harness.TarlixTestCase):

    def fetch(self, body, headers=(), marked=False):
        """The page text saved for `body`; the snapshot begins with the UTF-8
        byte order mark exactly when `marked` (the page was not UTF-8), and
        the size counts the text alone."""
        server = self.serve({"/": respond(200, body, headers)})
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        [name] = run.snapshots()
        with open(os.path.join(self.workdir, name), "rb") as f:
            saved = f.read()
        self.assertEqual(saved.startswith(MARK), marked)
        if marked:
            saved = saved[len(MARK):]
        self.assertIn(f"✅ 读取完成 - 内容大小: {len(saved)} 字节", run.messages)
        self.assertIn("💾 网页内容已保存到: " + name, run.messages)
        return saved

    def test_declared_charset_is_decoded_to_utf8(self):
        saved = self.fetch(TEXT.encode("gbk"), [("Content-Type", "text/html; charset=GBK")],
                           marked=True)
        self.assertEqual(saved, TEXT.encode("utf-8"))

    def test_utf8_byte_order_mark_is_removed(self):
        saved = self.fetch(b"\xef\xbb\xbf" + TEXT.encode("utf-8"),
                           [("Content-Type", "text/html; charset=utf-8")])
        self.assertEqual(saved, TEXT.encode("utf-8"))

    def test_utf16le_byte_order_mark_overrides_the_declared_charset(self):
        saved = self.fetch(b"\xff\xfe" + TEXT.encode("utf-16-le"),
                           [("Content-Type", "text/html; charset=ISO-8859-1")], marked=True)
        self.assertEqual(saved, TEXT.encode("utf-8"))

    def test_charset_only_in_the_html_is_not_used(self):
        html = '<html><head><meta charset="gbk"></head><body>中文</body></html>'
        saved = self.fetch(html.encode("gbk"), [("Content-Type", "text/html")])
        expected = html.encode("gbk").decode("utf-8", "replace").encode("utf-8")
        self.assertEqual(saved, expected)
        self.assertIn("\ufffd".encode(), saved)

    def test_empty_body(self):
        saved = self.fetch(b"", [("Content-Type", "text/html")])
        self.assertEqual(saved, b"")

    def test_chunked_and_close_delimited_bodies(self):
        def chunked(request, connection):
            connection.send(harness.head_bytes(200, [("Transfer-Encoding", "chunked")]))
            if request.method != "HEAD":
                data = TEXT.encode()
                connection.send(b"%x\r\n%s\r\n%x\r\n%s\r\n0\r\n\r\n" % (
                    10, data[:10], len(data) - 10, data[10:]))
            return True

        def close_delimited(request, connection):
            connection.send(harness.head_bytes(200, [("Connection", "close")]))
            if request.method != "HEAD":
                connection.send(TEXT.encode())
            return False

        for handler in (chunked, close_delimited):
            with self.subTest(handler=handler.__name__):
                server = self.serve({"/": handler})
                run = self.run_tarlix(server.url("/"))
                self.assertSucceeded(run)
                self.assertIn(f"✅ 读取完成 - 内容大小: {len(TEXT.encode())} 字节", run.messages)


class Utf8RowTest(harness.TarlixTestCase):
    """"内容编码(UTF-8)合规" judges the bytes received, and the verdict follows."""

    def test_the_row_for_each_kind_of_body(self):
        html = "<html><head></head><body>页面</body></html>"
        bom = b"\xef\xbb\xbf"
        cases = (
            ("valid UTF-8", html.encode(), [], True),
            ("one byte order mark", bom + html.encode(), [], True),
            ("invalid bytes", b"\xff" * 16, [], False),
            ("GBK", html.encode("gbk"), [("Content-Type", "text/html; charset=GBK")], False),
            ("UTF-16LE", b"\xff\xfe" + html.encode("utf-16-le"), [], False),
            ("two byte order marks", bom + bom + html.encode(), [], False),
        )
        for what, body, headers, compliant in cases:
            with self.subTest(what=what):
                server = self.serve({"/": respond(200, body, headers)})
                run = self.run_tarlix(server.url("/"))
                self.assertSucceeded(run)
                mark = "✅ 是" if compliant else "❌ 否"
                self.assertIn(f"  • 内容编码(UTF-8)合规: {mark}\n", run.stdout)
                verdict = ("✅ 网站合规且性能正常，可正常访问" if compliant
                           else "❌ 网站存在合规性/性能/DNS问题，访问体验不佳")
                self.assertIn(f"  {verdict}\n", run.stdout)


if __name__ == "__main__":
    unittest.main()
