"""Runs of the built binary that end before any network traffic: argument and
URL errors, the logging filter, and a host that cannot be resolved (a name with
an empty label, which the system resolver refuses without sending a query)."""

import os
import re
import subprocess
import tempfile
import unittest

import harness

LINE = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[([A-Z]+)\] \[([^\]]+)\] - (.*)$")
USAGE = ("参数错误！使用方式：\n    tarlix -- <目标URL>\n示例：\n"
         "    tarlix -- https://www.example.com/")
READY = ("INFO", "tarlix", "✅ 日志系统初始化完成")


def run(args, **env):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("TARLIX_LOG")}
    environment.update(env)
    with tempfile.TemporaryDirectory() as cwd:
        done = subprocess.run(harness.command(args), cwd=cwd, env=environment,
                              capture_output=True, timeout=60)
        leftovers = os.listdir(cwd)
    return done.returncode, done.stdout.decode(), done.stderr.decode(), leftovers


def split_stderr(stderr):
    """Splits standard error into parsed log records and the remaining text."""
    records = []
    lines = stderr.split("\n")
    index = 0
    while index < len(lines) and LINE.match(lines[index]):
        records.append(LINE.match(lines[index]).groups())
        index += 1
    return records, "\n".join(lines[index:])


class StartupFailureTest(unittest.TestCase):
    def assert_startup_failure(self, args, expected_records, expected_error):
        code, out, err, files = run(args)
        records, rest = split_stderr(err)
        self.assertEqual(code, 1)
        self.assertEqual(out, "")
        self.assertEqual(records, [READY, *expected_records])
        self.assertEqual(rest, "Error: " + expected_error + "\n")
        self.assertEqual(files, [])

    def test_wrong_argument_counts_and_unknown_options_get_the_usage_text(self):
        for args in ([], ["a", "b", "c"], ["-x", "https://www.example.com/"], ["--", "a", "b"]):
            with self.subTest(args=args):
                self.assert_startup_failure(args, [], USAGE)

    def test_argument_that_is_not_utf8_gets_the_usage_text(self):
        harness.skip_on_windows("arguments are UTF-16 there, so one that is not UTF-8 cannot exist")
        self.assert_startup_failure([b"http://\xff.example/"], [], USAGE)

    def test_unparsable_url_shows_the_cause(self):
        for arg, cause in (("abc", "relative URL without a base"),
                           ("", "relative URL without a base"),
                           ("http://", "empty host"),
                           ("http://example.com:65536/", "invalid port number"),
                           ("http://1.2.3.256/", "invalid IPv4 address"),
                           ("http://[::1/", "invalid IPv6 address")):
            with self.subTest(arg=arg):
                self.assert_startup_failure(
                    [arg],
                    [("INFO", "tarlix", "📌 从命令行获取到目标URL: " + arg),
                     ("INFO", "tarlix", "🔍 开始校验URL: " + arg)],
                    "URL格式非法！示例合法URL：https://www.example.com/，当前输入：" + arg
                    + "\n\nCaused by:\n    " + cause)

    def test_other_schemes_are_refused_without_a_cause(self):
        for arg, scheme in (("ftp://example.com/", "ftp"), ("FILE:///etc/hosts", "file"),
                            ("mailto:someone@example.com", "mailto")):
            with self.subTest(arg=arg):
                self.assert_startup_failure(
                    [arg],
                    [("INFO", "tarlix", "📌 从命令行获取到目标URL: " + arg),
                     ("INFO", "tarlix", "🔍 开始校验URL: " + arg)],
                    "仅支持http/https协议！当前URL协议：" + scheme)


class StageFailureTest(unittest.TestCase):
    def test_unresolvable_host_ends_with_the_dns_message(self):
        code, out, err, files = run(["HTTP://A..B/"])
        records, rest = split_stderr(err)
        self.assertEqual(code, 1)
        self.assertEqual(out, "")
        self.assertEqual(rest, "")
        self.assertEqual(files, [])
        self.assertEqual(records[-1], ("ERROR", "tarlix", "❌ 执行失败: DNS解析失败！域名：a..b"))
        messages = [r[2] for r in records]
        self.assertIn("🌐 开始解析DNS: a..b", messages)
        self.assertFalse(any("DNS解析汇总" in m for m in messages))

    def test_debug_filter_shows_the_parsed_url(self):
        code, _, err, _ = run(["http://a..b:8080/p?q#f"], TARLIX_LOG="tarlix=debug")
        records, _ = split_stderr(err)
        self.assertEqual(code, 1)
        self.assertIn(("DEBUG", "tarlix",
                       '✅ URL校验通过: Url { scheme: "http", cannot_be_a_base: false, '
                       'username: "", password: None, host: Some(Domain("a..b")), '
                       'port: Some(8080), path: "/p", query: Some("q"), fragment: Some("f") }'),
                      records)

    def test_bare_level_in_the_filter_changes_nothing(self):
        for level in ("debug", "error", "off"):
            with self.subTest(level=level):
                _, _, err, _ = run(["http://a..b/"], TARLIX_LOG=level)
                records, _ = split_stderr(err)
                self.assertEqual(records[0], READY)
                self.assertNotIn("DEBUG", [r[0] for r in records])
                self.assertEqual(records[-1][0], "ERROR")

    def test_program_target_off_silences_every_line_but_keeps_the_status(self):
        code, out, err, _ = run(["http://a..b/"], TARLIX_LOG="tarlix=off")
        self.assertEqual((code, out, err), (1, "", ""))

    def test_password_is_never_shown(self):
        code, _, err, _ = run(["http://user:s3cret@a..b/"], TARLIX_LOG="tarlix=debug")
        self.assertEqual(code, 1)
        self.assertNotIn("s3cret", err)
        self.assertIn("user:***@a..b", err)


if __name__ == "__main__":
    unittest.main()
