"""Redirects: followed with the same method, at most four of them, each
Location resolved against the current URL."""

import unittest

import harness
from harness import by_method, redirect, respond

PAGE = b"<html><body>final</body></html>"


def chain(count, status=302, final=respond(200, PAGE)):
    """/r0 redirects to /r1 and so on; /r<count> is the final page."""
    routes = {f"/r{i}": redirect(status, f"/r{i + 1}") for i in range(count)}
    routes[f"/r{count}"] = final
    return routes


class RedirectTest(harness.TarlixTestCase):

    def test_four_redirects_are_followed_by_head_and_get(self):
        server = self.serve(chain(4))
        run = self.run_tarlix(server.url("/r0"))
        self.assertSucceeded(run)
        paths = [f"/r{i}" for i in range(5)]
        self.assertEqual(server.methods(),
                         [("HEAD", p) for p in paths] + [("GET", p) for p in paths])
        self.assertIn(f"✅ 读取完成 - 内容大小: {len(PAGE)} 字节", run.messages)

    def test_a_fifth_redirect_fails_the_connection(self):
        server = self.serve(chain(5))
        run = self.run_tarlix(server.url("/r0"))
        self.assertFailedWith(run, "连接建立失败")
        self.assertEqual(server.methods(), [("HEAD", f"/r{i}") for i in range(5)])

    def test_a_fifth_redirect_of_the_get_fails_the_request(self):
        routes = chain(5)
        routes["/r0"] = by_method(HEAD=respond(200), GET=redirect(302, "/r1"))
        server = self.serve(routes)
        run = self.run_tarlix(server.url("/r0"))
        self.assertFailedWith(run, f"请求发送失败！目标URL：{server.url('/r0')}")
        self.assertEqual(run.snapshots(), [])

    def test_the_method_is_kept_across_every_redirect_status(self):
        for statuses in ((301, 302, 303), (307, 308)):
            with self.subTest(statuses=statuses):
                routes = {f"/s{i}": redirect(status, f"/s{i + 1}")
                          for i, status in enumerate(statuses)}
                routes[f"/s{len(statuses)}"] = respond(200, PAGE)
                server = self.serve(routes)
                run = self.run_tarlix(server.url("/s0"))
                self.assertSucceeded(run)
                methods = [m for m, _ in server.methods()]
                hops = len(statuses) + 1
                self.assertEqual(methods, ["HEAD"] * hops + ["GET"] * hops)

    def test_a_redirect_without_usable_location_is_the_final_response(self):
        # -v tells why the redirect was not followed, for the HEAD and the GET.
        for location, reason in (
                (None, "no Location field"),
                ("http://[::1", 'the Location field "http://[::1" is not a valid URL: '
                                "invalid IPv6 address"),
                ("http://u:pw-in-location@[x/", 'the Location field "http://u:***@[x/" is not a '
                                                "valid URL: invalid IPv6 address")):
            with self.subTest(location=location):
                server = self.serve({"/": redirect(302, location)})
                run = self.run_tarlix(None, args=["-v", server.url("/")])
                self.assertSucceeded(run)
                self.assertIn("📥 收到响应 - 状态码: 302 Found", run.messages)
                self.assertEqual(server.methods(), [("HEAD", "/"), ("GET", "/")])
                debug = [(line.level, line.module, line.message) for line in run.lines
                         if "redirect not followed" in line.message]
                self.assertEqual(debug, [("DEBUG", "tarlix::http",
                                          "   redirect not followed: 302 Found: " + reason)] * 2)
                self.assertNotIn("pw-in-location", run.stderr)

    def test_redirects_across_hosts_and_schemes(self):
        final = self.serve({"/end": respond(200, PAGE)}, host="::1", tls=True)
        middle = self.serve({"/mid": redirect(307, final.url("/end"))})
        first = self.serve({"/dir/start": redirect(301, "../mid")})
        # "../mid" from /dir/start resolves to /mid on the first server, which
        # is missing there: give the first server that route as well.
        first.routes["/mid"] = redirect(308, middle.url("/mid"))
        run = self.run_tarlix(first.url("/dir/start"))
        self.assertSucceeded(run)
        self.assertEqual(first.methods(), [("HEAD", "/dir/start"), ("HEAD", "/mid"),
                                           ("GET", "/dir/start"), ("GET", "/mid")])
        self.assertEqual(middle.methods(), [("HEAD", "/mid"), ("GET", "/mid")])
        self.assertEqual(final.methods(), [("HEAD", "/end"), ("GET", "/end")])

    def test_a_location_in_raw_utf8_is_followed_to_the_url_it_names(self):
        harness.skip_under_wine("Wine's WinHTTP decodes a response head with the ANSI code page "
                                "and cannot give its bytes (it has no WinHttpQueryHeadersEx)")
        location = "/页面?q=中文".encode()

        def moved(request, connection):
            connection.send(b"HTTP/1.1 302 Found\r\nLocation: " + location +
                            b"\r\nContent-Length: 0\r\n\r\n")
            return True

        target = "/%E9%A1%B5%E9%9D%A2?q=%E4%B8%AD%E6%96%87"
        server = self.serve({"/": moved, "/%E9%A1%B5%E9%9D%A2": respond(200, PAGE)})
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        self.assertEqual([(r.method, r.target) for r in server.requests],
                         [("HEAD", "/"), ("HEAD", target), ("GET", "/"), ("GET", target)])


if __name__ == "__main__":
    unittest.main()
