"""Proxies from the environment: per scheme, ALL_PROXY, NO_PROXY exceptions
chosen per request, and the CGI rule for HTTP_PROXY."""

import base64
import unittest

import harness
from harness import redirect, respond

PAGE = b"<html><body>via proxy</body></html>"
CGI_WARNING = "HTTP_PROXY environment variable ignored in CGI"


def connection_field():
    """The field that WinHTTP always adds and nothing removes."""
    return ["Connection"] if harness.windows() else []


class ProxyTest(harness.TarlixTestCase):

    def test_http_requests_go_through_the_http_proxy(self):
        for variable in ("HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"):
            with self.subTest(variable=variable):
                proxy = self.proxy()
                server = self.serve({"/p": respond(200, PAGE)})
                run = self.run_tarlix(server.url("/p"), env={variable: proxy.url()})
                self.assertSucceeded(run)
                self.assertEqual([(r.method, r.target) for r in proxy.requests],
                                 [("HEAD", server.url("/p")), ("GET", server.url("/p"))])
                for request in proxy.requests:
                    # Nothing beyond the client's own fields reaches the proxy
                    # (and WinHTTP's Connection, which cannot be removed).
                    self.assertEqual(sorted(name for name, _ in request.headers),
                                     ["Accept"] + connection_field() + ["Host", "User-Agent"])
                self.assertEqual(server.methods(), [("HEAD", "/p"), ("GET", "/p")])

    def test_https_requests_tunnel_through_the_https_proxy(self):
        # Under Wine, WinHTTP cannot use a proxy at an IPv6 address.
        proxy = self.proxy(host="127.0.0.1" if harness.windows() else "::1")
        server = self.serve({"/": respond(200, PAGE)}, tls=True)
        run = self.run_tarlix(server.url("/"), env={"HTTPS_PROXY": proxy.url(),
                                                    "HTTP_PROXY": "http://127.0.0.1:9"})
        self.assertSucceeded(run)
        self.assertEqual([(r.method, r.target) for r in proxy.requests],
                         [("CONNECT", f"127.0.0.1:{server.port}")])
        # Wine's WinHTTP copies the request's own fields into the CONNECT.
        tunnel_fields = ["Accept", "Connection", "Host", "User-Agent"] if harness.windows() \
            else ["Host", "User-Agent"]
        self.assertEqual(sorted(name for name, _ in proxy.requests[0].headers), tunnel_fields)
        self.assertEqual(server.methods(), [("HEAD", "/"), ("GET", "/")])

    def test_an_unreachable_proxy_fails_the_connection(self):
        server = self.serve({"/": respond(200, PAGE)})
        dead = f"http://127.0.0.1:{self.closed_port()}"
        run = self.run_tarlix(server.url("/"), env={"HTTP_PROXY": dead})
        self.assertFailedWith(run, "连接建立失败")
        self.assertEqual(server.requests, [])

    def test_no_proxy_exceptions_go_direct(self):
        # {port} is the server's own port.
        for no_proxy, direct in (("127.0.0.1", True), ("*", True), ("localhost, 127.0.0.1", True),
                                 ("[::1],127.0.0.1", True), ("127.0.0.0/8", True),
                                 ("10.0.0.0/8,.corp,127.0.0.1/32", True), ("::1/128", False),
                                 ("127.0.0.1:{port}", True), ("*:{port}", True),
                                 ("127.0.0.1:1", False), ("128.0.0.0/1", False)):
            with self.subTest(no_proxy=no_proxy):
                proxy = self.proxy()
                server = self.serve({"/": respond(200, PAGE)})
                run = self.run_tarlix(server.url("/"), env={
                    "HTTP_PROXY": proxy.url(), "NO_PROXY": no_proxy.format(port=server.port)})
                self.assertSucceeded(run)
                self.assertEqual(len(proxy.requests), 0 if direct else 2)
                self.assertEqual(server.methods(), [("HEAD", "/"), ("GET", "/")])

    def test_each_redirect_hop_chooses_its_proxy(self):
        proxy = self.proxy()
        direct = self.serve({"/end": respond(200, PAGE)}, host="::1")
        proxied = self.serve({"/start": redirect(302, direct.url("/end"))})
        run = self.run_tarlix(proxied.url("/start"),
                              env={"http_proxy": proxy.url(), "no_proxy": "::1"})
        self.assertSucceeded(run)
        self.assertEqual([(r.method, r.target) for r in proxy.requests],
                         [("HEAD", proxied.url("/start")), ("GET", proxied.url("/start"))])
        self.assertEqual(direct.methods(), [("HEAD", "/end"), ("GET", "/end")])

    def test_proxy_credentials_are_used_and_not_shown(self):
        proxy = self.proxy()
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(server.url("/"),
                              env={"HTTP_PROXY": proxy.url("puser:pw-x9y8@")})
        self.assertSucceeded(run)
        expected = "Basic " + base64.b64encode(b"puser:pw-x9y8").decode()
        self.assertEqual([r.header("Proxy-Authorization") for r in proxy.requests],
                         [expected] * 2)
        self.assertNotIn("pw-x9y8", run.stderr + run.stdout)

    def test_proxy_credentials_reach_the_proxy_alone_through_a_tunnel(self):
        # The proxy asks for its credentials; they must go with the CONNECT
        # (at once, or in answer to the challenge) and never into the tunnel.
        harness.skip_under_wine("its WinHTTP does not answer a proxy's 407 to a CONNECT: "
                                "it goes on to the TLS handshake on the closed connection")
        proxy = self.proxy(credentials="puser:pw-x9y8")
        server = self.serve({"/": respond(200, PAGE)}, tls=True)
        run = self.run_tarlix(server.url("/"),
                              env={"HTTPS_PROXY": proxy.url("puser:pw-x9y8@")})
        self.assertSucceeded(run)
        expected = "Basic " + base64.b64encode(b"puser:pw-x9y8").decode()
        self.assertEqual({r.method for r in proxy.requests}, {"CONNECT"})
        self.assertEqual(proxy.requests[-1].header("Proxy-Authorization"), expected)
        self.assertEqual(server.methods(), [("HEAD", "/"), ("GET", "/")])
        for request in server.requests:
            self.assertIsNone(request.header("Proxy-Authorization"))
        self.assertNotIn("pw-x9y8", run.stderr + run.stdout)

    def test_cgi_ignores_http_proxy_with_a_warning(self):
        proxy = self.proxy()
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(server.url("/"), env={"REQUEST_METHOD": "GET",
                                                    "HTTP_PROXY": proxy.url()})
        self.assertSucceeded(run)
        self.assertEqual(proxy.requests, [])
        warnings = [(l.level, l.module) for l in run.lines if l.message == CGI_WARNING]
        self.assertEqual(warnings, [("WARN", "tarlix::http")])

    def test_cgi_ignores_lower_case_http_proxy_silently_and_keeps_all_proxy(self):
        harness.skip_on_windows("variable names are case-insensitive: http_proxy is HTTP_PROXY")
        proxy = self.proxy()
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(server.url("/"), env={"REQUEST_METHOD": "GET",
                                                    "http_proxy": "http://127.0.0.1:9",
                                                    "ALL_PROXY": proxy.url()})
        self.assertSucceeded(run)
        self.assertNotIn(CGI_WARNING, run.stderr)
        self.assertEqual(len(proxy.requests), 2)


if __name__ == "__main__":
    unittest.main()
