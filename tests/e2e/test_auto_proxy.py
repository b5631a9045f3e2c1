"""Windows: the proxies of the current user's automatic configuration, a
setup script served on loopback and run by the system's own resolver
(WinHTTP), and every way it can fail, which leaves the run to the fixed
proxy or to a direct connection after one warning.

The settings live in the registry of a Wine prefix of this file's own
(beside the suite's prefix, made on first use), so that the other test
files, which share the suite's prefix and run at the same time, never see
them; each test writes them and puts back "no automatic configuration"."""

import json
import os
import shlex
import subprocess
import tempfile
import unittest

import harness
from harness import never_answer, respond

PAGE = b"<html><head></head><body>auto</body></html>"
SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
CONNECTIONS = SETTINGS + r"\Connections"
WARNING = "⚠️  代理自动配置不可用，改为直接连接："
FIXED_WARNING = "⚠️  代理自动配置不可用，改为使用系统设置的固定代理："

_runner = None  # the command that runs a Windows program in this file's prefix


def setUpModule():
    global _runner
    if not harness.under_wine():
        raise unittest.SkipTest("the automatic proxy configuration is read from the Windows "
                                "settings of a Wine prefix")
    script, prefix = shlex.split(os.environ[harness.RUNNER_ENV])
    _runner = [script, prefix + "-auto-proxy"]
    # harness.command() runs the binary through this prefix from now on.
    os.environ[harness.RUNNER_ENV] = shlex.join(_runner)
    # The first import makes the prefix when it is new (wineboot: some 15 s,
    # more on a loaded machine), the file's longest wait; each later one
    # starts a Wine program (a quarter to two and a half seconds).
    set_settings(flags=1)


def tearDownModule():
    if _runner:
        subprocess.run([_runner[0], "--stop", _runner[1]], check=False)


def connection_settings(flags, script_url=""):
    """The DefaultConnectionSettings record as the settings page writes it:
    version 0x46, a change counter, the flags (1 direct, 2 fixed proxy,
    4 setup script, 8 detection), then the fixed proxy, its exceptions and
    the script's URL, each as a length and its bytes."""
    def field(text):
        data = text.encode("ascii")
        return len(data).to_bytes(4, "little") + data
    return (b"\x46\0\0\0" + b"\0\0\0\0" + flags.to_bytes(4, "little") +
            field("") + field("") + field(script_url))


def set_settings(flags, script_url="", fixed_proxy=None):
    """Writes the Internet Settings in one import (each Wine program costs
    a start): the record, AutoConfigURL beside it (removed when there is no
    script), and the fixed proxy (ProxyEnable, ProxyServer)."""
    record = ",".join(f"{byte:02x}" for byte in connection_settings(flags, script_url))
    lines = ["REGEDIT4", "",
             f"[{CONNECTIONS}]", f'"DefaultConnectionSettings"=hex:{record}', "",
             f"[{SETTINGS}]",
             f'"AutoConfigURL"="{script_url}"' if script_url else '"AutoConfigURL"=-',
             f'"ProxyEnable"=dword:{1 if fixed_proxy else 0:08x}']
    if fixed_proxy:
        lines.append(f'"ProxyServer"="{fixed_proxy}"')
    with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False) as file:
        file.write("\r\n".join(lines).replace("HKCU", "HKEY_CURRENT_USER") + "\r\n")
    try:
        # Wine's drive Z: is the root of the file system.
        subprocess.run([*_runner, "reg", "import", "Z:" + file.name.replace("/", "\\")],
                       check=True, capture_output=True, timeout=120)
    finally:
        os.unlink(file.name)


def script(body):
    return respond(200, body.encode(), [("Content-Type", "application/x-ns-proxy-autoconfig")])


class AutoProxyTest(harness.TarlixTestCase):

    def use_script(self, url, fixed_proxy=None):
        set_settings(flags=5, script_url=url, fixed_proxy=fixed_proxy)
        self.addCleanup(set_settings, flags=1)

    def serve_script(self, body):
        server = self.serve({"/proxy.pac": script(body)})
        return server, server.url("/proxy.pac")

    def warnings(self, run):
        """The run's warnings about its proxies."""
        return [line.message for line in run.lines
                if line.level == "WARN" and "代理" in line.message]

    def test_the_script_chooses_the_proxy_or_a_direct_connection(self):
        for answer, proxied in (("PROXY localhost:{port}", True),
                                ("PROXY localhost:{port}; DIRECT", True),
                                ("DIRECT", False)):
            with self.subTest(answer=answer):
                proxy = self.proxy()
                site = self.serve({"/": respond(200, PAGE)})
                pac, pac_url = self.serve_script(
                    'function FindProxyForURL(url, host) { return "%s"; }'
                    % answer.format(port=proxy.port))
                self.use_script(pac_url)
                run = self.run_tarlix(None, args=["-v", "--json", site.url("/")])
                self.assertSucceeded(run)
                self.assertEqual(self.warnings(run), [])
                self.assertEqual(site.methods(), [("HEAD", "/"), ("GET", "/")])
                # One download of the script for the run's one URL.
                self.assertEqual(pac.methods(), [("GET", "/proxy.pac")])
                shown = f"http://localhost:{proxy.port}" if proxied else None
                self.assertEqual(json.loads(run.stdout)["http"]["proxy"], shown)
                if proxied:
                    self.assertEqual([(r.method, r.target) for r in proxy.requests],
                                     [("HEAD", site.url("/")), ("GET", site.url("/"))])
                else:
                    self.assertEqual(proxy.requests, [])
                expected = f"setup script → {shown or 'DIRECT'}"
                route_lines = [l.message for l in run.lines
                               if l.message.startswith(f"proxy for {site.url('/')}: ")]
                self.assertTrue(route_lines, run)
                self.assertTrue(all(l.endswith(expected) for l in route_lines), route_lines)

    def test_a_proxy_that_refuses_gives_way_to_the_next(self):
        harness.skip_under_wine("its WinHTTP hands over only the first proxy of a script's "
                                "answer (parse_script_result stops at the first blank or ';')")
        proxy = self.proxy()
        site = self.serve({"/": respond(200, PAGE)})
        dead = self.closed_port()
        pac, pac_url = self.serve_script(
            'function FindProxyForURL(url, host) '
            '{ return "PROXY localhost:%d; PROXY localhost:%d"; }' % (dead, proxy.port))
        self.use_script(pac_url)
        run = self.run_tarlix(site.url("/"))
        self.assertSucceeded(run)
        self.assertEqual([(r.method, r.target) for r in proxy.requests],
                         [("HEAD", site.url("/")), ("GET", site.url("/"))])

    def test_a_script_that_fails_leaves_the_run_direct_after_one_warning(self):
        silent = self.serve({"/proxy.pac": never_answer()})
        broken, broken_url = self.serve_script("function FindProxyForURL(url, host) { return ")
        cases = (
            ("no answer", silent.url("/proxy.pac"), "no answer from the proxy auto-configuration"),
            ("nothing listens", f"http://127.0.0.1:{self.closed_port()}/proxy.pac",
             "the proxy auto-configuration script"),
            # Wine's resolver fails without an error code of its own here.
            ("a syntax error", broken_url, "the proxy auto-configuration "),
        )
        for what, url, cause in cases:
            with self.subTest(what):
                site = self.serve({"/": respond(200, PAGE)})
                self.use_script(url)
                run = self.run_tarlix(site.url("/"))
                self.assertSucceeded(run)
                self.assertEqual(site.methods(), [("HEAD", "/"), ("GET", "/")])
                warnings = self.warnings(run)
                self.assertEqual(len(warnings), 1, run)
                self.assertTrue(warnings[0].startswith(WARNING + cause), warnings)
                # The whole run, from its first log line to its last, ends
                # within the HEAD's limit of 10 s.
                self.assertLess(run.lines[-1].timestamp - run.lines[0].timestamp, 10, run)

    def test_detection_that_finds_no_script_means_no_proxy_without_a_warning(self):
        # Flag 8 is "Automatically detect settings"; the loopback network
        # has no script to find.
        for what, fixed in (("direct", False), ("the fixed proxy", True)):
            with self.subTest(what):
                proxy = self.proxy()
                site = self.serve({"/": respond(200, PAGE)})
                set_settings(flags=1 | 8 | (2 if fixed else 0),
                             fixed_proxy=f"localhost:{proxy.port}" if fixed else None)
                self.addCleanup(set_settings, flags=1)
                run = self.run_tarlix(None, args=["-v", site.url("/")])
                self.assertSucceeded(run)
                self.assertEqual(self.warnings(run), [])
                self.assertIn("proxy detection: no proxy auto-configuration script was found "
                              "on the network", [line.message for line in run.lines])
                self.assertEqual(site.methods(), [("HEAD", "/"), ("GET", "/")])
                self.assertEqual(len(proxy.requests), 2 if fixed else 0)

    def test_the_script_time_is_the_requests_for_all_its_redirects(self):
        # The script takes 2 s for each answer (the system keeps its download,
        # not its answers): the first two of the four hops get theirs, the
        # third finds the request's 5 s nearly spent, and the rest of the run
        # goes direct, well within the HEAD's 10 s.
        pac, pac_url = self.serve_script(
            "function FindProxyForURL(url, host) {"
            " var end = new Date().getTime() + 2000;"
            " while (new Date().getTime() < end) {}"
            ' return "DIRECT"; }')
        site = self.serve({f"/{hop}": harness.redirect(302, f"/{hop + 1}") for hop in range(3)}
                          | {"/3": respond(200, PAGE)})
        self.use_script(pac_url)
        run = self.run_tarlix(site.url("/0"))
        self.assertSucceeded(run)
        self.assertEqual(site.methods()[:4], [("HEAD", f"/{hop}") for hop in range(4)])
        warnings = self.warnings(run)
        self.assertEqual(len(warnings), 1, run)
        self.assertTrue(warnings[0].startswith(WARNING + "no answer from the proxy "
                                               "auto-configuration within"), warnings)
        self.assertLess(run.lines[-1].timestamp - run.lines[0].timestamp, 8, run)

    def test_without_the_script_the_fixed_proxy_serves(self):
        proxy = self.proxy()
        site = self.serve({"/": respond(200, PAGE)})
        self.use_script(f"http://127.0.0.1:{self.closed_port()}/proxy.pac",
                        fixed_proxy=f"localhost:{proxy.port}")
        run = self.run_tarlix(site.url("/"))
        self.assertSucceeded(run)
        self.assertEqual([(r.method, r.target) for r in proxy.requests],
                         [("HEAD", site.url("/")), ("GET", site.url("/"))])
        self.assertTrue(any(w.startswith(FIXED_WARNING) for w in self.warnings(run)), run)

    def test_the_environment_wins_over_the_script(self):
        proxy = self.proxy()
        site = self.serve({"/": respond(200, PAGE)})
        pac, pac_url = self.serve_script(
            'function FindProxyForURL(url, host) { return "PROXY localhost:9"; }')
        self.use_script(pac_url)
        run = self.run_tarlix(site.url("/"), env={"HTTP_PROXY": proxy.url()})
        self.assertSucceeded(run)
        self.assertEqual(pac.requests, [])
        self.assertEqual([(r.method, r.target) for r in proxy.requests],
                         [("HEAD", site.url("/")), ("GET", site.url("/"))])


if __name__ == "__main__":
    unittest.main()
