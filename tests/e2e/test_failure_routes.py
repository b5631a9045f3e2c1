"""How failures end: never a crash, never a lost report taken for success,
and the reason of every network failure at debug level."""

import glob
import os
import subprocess
import unittest

import harness
from harness import by_method, redirect, respond

PAGE = "<html><head></head><body>原因</body></html>".encode()


def cause_lines(run):
    """The debug lines after the stage's error line."""
    lines = run.lines
    for index, line in enumerate(lines):
        if line.level == "ERROR":
            return [l.message for l in lines[index + 1:]]
    return []


class FailureRoutesTest(harness.TarlixTestCase):

    def test_a_filter_pattern_never_crashes_on_a_long_url(self):
        # A Windows command line holds at most 32,767 characters.
        length = 32_000 if harness.windows() else 120_000
        url = f"http://127.0.0.1:{self.closed_port()}/" + "a" * length
        for pattern in ("/.*", "/(a|b)*c", "tarlix=debug/^.*$"):
            with self.subTest(pattern=pattern):
                run = self.run_tarlix(url, env={"TARLIX_LOG": pattern})
                self.assertEqual(run.returncode, 1, run.stderr[-2000:])
        # The filter still filters: only messages holding a match appear.
        run = self.run_tarlix(url, env={"TARLIX_LOG": "/(a|b)*c"})
        self.assertTrue(run.lines)
        for line in run.lines:
            self.assertRegex(line.message, "c", line)

    def test_a_report_that_cannot_be_written_fails_the_run_and_keeps_the_snapshot(self):
        harness.skip_on_windows("/dev/full and POSIX shell redirections")
        for redirection in (">/dev/full", ">&-"):
            with self.subTest(redirection=redirection):
                for old in glob.glob(os.path.join(self.workdir, "webpage_*.html")):
                    os.remove(old)
                server = self.serve({"/": respond(200, PAGE)})
                done = subprocess.run(
                    ["/bin/sh", "-c", f'exec "$0" "$1" {redirection}', harness.binary(),
                     server.url("/")],
                    cwd=self.workdir, env=harness.base_environment(), capture_output=True,
                    timeout=60)
                self.assertEqual(done.returncode, 1)
                errors = [line for line in done.stderr.decode().splitlines() if "[ERROR]" in line]
                self.assertEqual(len(errors), 1, done.stderr)
                self.assertTrue(errors[0].endswith("❌ 执行失败: 输出报告失败"), errors)
                [snapshot] = glob.glob(os.path.join(self.workdir, "webpage_*.html"))
                with open(snapshot, "rb") as f:
                    self.assertEqual(f.read(), PAGE)

    def test_every_network_failure_gives_its_reason_at_debug_level(self):
        refused = f"http://127.0.0.1:{self.closed_port()}/"
        self_signed = self.serve({"/": respond(200, PAGE)}, tls=True, certificate="untrusted")
        other_host = self.serve({"/": respond(200, PAGE)}, tls=True, certificate="other-host")
        looping = self.serve({f"/r{i}": redirect(302, f"/r{i + 1}") for i in range(6)})
        to_ftp = self.serve({"/": redirect(302, "ftp://127.0.0.1/file")})
        # The reasons are patterns: each transport words its own.
        cases = (
            ("refused", refused, "连接建立失败", r"(?i)couldn't connect|could not connect"),
            ("self-signed", self_signed.url("/"), "连接建立失败", "certificate"),
            ("another host's certificate", other_host.url("/"), "连接建立失败", r"127\.0\.0\.1"),
            ("too many redirects", looping.url("/r0"), "连接建立失败", r"too many redirects \(5\)"),
            ("redirect to ftp", to_ftp.url("/"), "连接建立失败", "redirect to unsupported scheme ftp"),
            ("unresolvable", "http://a..b/", "DNS解析失败！域名：a..b", "."),
        )
        for what, url, message, reason in cases:
            with self.subTest(what=what):
                run = self.run_tarlix(url, env={"TARLIX_LOG": "tarlix=debug"})
                self.assertEqual(run.returncode, 1, run)
                self.assertEqual([l.message for l in run.lines if l.level == "ERROR"],
                                 ["❌ 执行失败: " + message])
                causes = cause_lines(run)
                self.assertTrue(causes, run)
                for cause in causes:
                    self.assertTrue(cause.startswith("   ") and cause.strip(), cause)
                self.assertRegex("\n".join(causes), reason)
                # Without debug lines, the error line ends the output as before.
                quiet = self.run_tarlix(url)
                self.assertEqual(quiet.lines[-1].message, "❌ 执行失败: " + message)
        # A silent server's reason, the time limit, is checked with the other
        # runs that wait for a limit, in test_time_limits.py.

    def test_a_program_path_that_is_not_utf8_is_no_usage_error(self):
        harness.skip_on_windows("paths are UTF-16 there, so one that is not UTF-8 cannot exist")
        link = os.path.join(os.fsencode(self.workdir), b"caf\xe9")
        os.mkdir(link)
        program = os.path.join(link, b"tarlix")
        os.symlink(os.path.abspath(harness.binary()), program)
        server = self.serve({"/": respond(200, PAGE)})
        done = subprocess.run([program, server.url("/")], cwd=self.workdir,
                              env=harness.base_environment(), capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))


if __name__ == "__main__":
    unittest.main()
