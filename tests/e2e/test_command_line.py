"""The command line: `tarlix -- URL`, --help, --version, --verbose,
--snapshot-dir, the usage error for anything else, and no credential in any
output."""

import os
import re
import shlex
import unittest

import harness
from harness import respond

PAGE = "<html><head></head><body>选项</body></html>".encode()
USAGE = "参数错误！使用方式：\n    tarlix -- <目标URL>\n示例：\n    tarlix -- https://www.example.com/"
READY = "✅ 日志系统初始化完成"


class CommandLineTest(harness.TarlixTestCase):

    def test_the_usage_texts_own_form_runs(self):
        server = self.serve({"/": respond(200, PAGE)})
        plain = self.run_tarlix(server.url("/"))
        marked = self.run_tarlix(None, args=["--", server.url("/")])
        for run in (plain, marked):
            self.assertSucceeded(run)
        self.assertEqual(plain.messages[:3], marked.messages[:3])
        # Durations, clock times and the performance level that follows
        # from them differ between two runs on a busy machine.
        strip_times = lambda text: re.sub(
            r"\d[\d.]* ?(ns|µs|ms|s|KB/s)|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"
            r"|\b(Excellent|Normal|Slow)\b", "T", text)
        self.assertEqual(strip_times(plain.stdout), strip_times(marked.stdout))

    def test_help_and_version_write_no_log_line(self):
        version = os.environ.get("TARLIX_EXPECTED_VERSION", "")
        for args, expected in ((["-h"], None), (["--help", "https://x.test/"], None),
                               (["-V"], f"tarlix {version}\n"), (["--version"], f"tarlix {version}\n")):
            with self.subTest(args=args):
                run = self.run_tarlix(None, args=args)
                self.assertEqual(run.returncode, 0, run)
                self.assertEqual(run.stderr, "")
                if expected is None:
                    self.assertIn("tarlix [选项] [--] <目标URL>", run.stdout)
                    self.assertIn("--snapshot-dir DIR", run.stdout)
                else:
                    self.assertRegex(run.stdout, r"^tarlix \d+\.\d+\.\d+\n$")
                    if version:
                        self.assertEqual(run.stdout, expected)
                self.assertEqual(os.listdir(self.workdir), [])

    def test_the_help_texts_examples_work_as_written_in_a_fresh_directory(self):
        server = self.serve({"/": respond(200, PAGE)})
        shown = self.run_tarlix(None, args=["--help"]).stdout
        examples = [line.strip() for line in shown.split("示例：\n", 1)[1].splitlines()]
        self.assertIn("tarlix --json --snapshot-dir snapshots -- https://www.example.com/", examples)
        for example in filter(None, examples):
            with self.subTest(example):
                # The example's site stands for the test's server.
                words = shlex.split(example.replace("https://www.example.com/", server.url("/")))
                if words[0] == "mkdir":
                    for directory in words[1:]:
                        os.mkdir(os.path.join(self.workdir, directory))
                    continue
                self.assertEqual(words[0], "tarlix")
                run = self.run_tarlix(None, args=words[1:])
                self.assertSucceeded(run)
                if "--snapshot-dir" in words:
                    directory = words[words.index("--snapshot-dir") + 1]
                    [name] = run.snapshots(os.path.join(self.workdir, directory))
                    separator = "\\" if harness.windows() else "/"
                    self.assertIn(f"💾 网页内容已保存到: {directory}{separator}{name}",
                                  run.messages)

    def test_wrong_command_lines_get_the_usage_error_after_the_ready_line(self):
        for args in ([], ["-x", "https://x.test/"], ["--jsonx", "https://x.test/"],
                     ["https://a.test/", "https://b.test/"], ["--snapshot-dir"], ["-v"]):
            with self.subTest(args=args):
                run = self.run_tarlix(None, args=args)
                self.assertEqual(run.returncode, 1, run)
                self.assertEqual([line.message for line in run.lines], [READY])
                self.assertTrue(run.stderr.endswith("Error: " + USAGE + "\n"), run.stderr)
                self.assertEqual(run.stdout, "")

    def test_verbose_shows_the_url_dump_and_the_clients_records(self):
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(None, args=["-v", server.url("/")])
        self.assertSucceeded(run)
        self.assertTrue(any(line.level == "DEBUG" and line.message.startswith("✅ URL校验通过: Url {")
                            for line in run.lines), run)
        http_debug = [line.message for line in run.lines
                      if line.module == "tarlix::http" and line.level == "DEBUG"]
        self.assertTrue(any(m.startswith("HEAD " + server.url("/") + " → 200 OK") for m in http_debug),
                        http_debug)
        self.assertTrue(any(m.startswith("GET " + server.url("/") + " → 200 OK") for m in http_debug),
                        http_debug)
        self.assertTrue(any(m.startswith("   phases: name lookup ") for m in http_debug), http_debug)
        # The GET's records follow the line that ends the read.
        messages = [line.message for line in run.lines]
        read = messages.index(f"✅ 读取完成 - 内容大小: {len(PAGE)} 字节")
        self.assertTrue(messages[read + 1].startswith("GET "), messages[read:read + 3])

    def test_verbose_shows_the_causes_of_a_failure(self):
        refused = f"http://127.0.0.1:{self.closed_port()}/"
        run = self.run_tarlix(None, args=["--verbose", refused])
        self.assertEqual(run.returncode, 1, run)
        failed = [i for i, line in enumerate(run.lines) if line.message == "❌ 执行失败: 连接建立失败"]
        self.assertEqual(len(failed), 1, run)
        causes = run.lines[failed[0] + 1:]
        self.assertTrue(causes and all(line.level == "DEBUG" and line.message.startswith("   ")
                                       for line in causes), run)

    def test_the_snapshot_goes_to_the_directory_named(self):
        server = self.serve({"/": respond(200, PAGE)})
        target = os.path.join(self.workdir, "snaps")
        os.mkdir(target)
        run = self.run_tarlix(None, args=["--snapshot-dir", target, server.url("/")])
        self.assertSucceeded(run)
        [name] = run.snapshots(target)
        separator = "\\" if harness.windows() else "/"
        self.assertIn(f"💾 网页内容已保存到: {target}{separator}{name}", run.messages)
        self.assertEqual(os.listdir(self.workdir), ["snaps"])
        with open(os.path.join(target, name), "rb") as f:
            self.assertEqual(f.read(), PAGE)

    def test_no_password_appears_anywhere_under_verbose_json(self):
        proxy = self.proxy()
        port = []  # the server's own port, known once it listens

        def to_b(request, connection):
            location = f"http://next:pw-in-location@127.0.0.1:{port[0]}/b"
            return harness.redirect(302, location)(request, connection)

        server = self.serve({"/a": to_b, "/b": respond(200, PAGE)})
        port.append(server.port)
        url = f"http://user:pw-in-url@127.0.0.1:{server.port}/a"
        run = self.run_tarlix(None, args=["-v", "--json", url],
                              env={"HTTP_PROXY": proxy.url("puser:pw-in-proxy@"),
                                   "TARLIX_LOG": "trace"})
        self.assertSucceeded(run)
        for secret in ("pw-in-url", "pw-in-location", "pw-in-proxy"):
            self.assertNotIn(secret, run.stdout)
            self.assertNotIn(secret, run.stderr)
        self.assertIn("user:***@", run.stdout)
        self.assertIn("next:***@", run.stdout)
        # A failure's causes never show one either.
        failing = self.run_tarlix(None, args=["-v", "--json", "http://u:pw-in-url@127.0.0.1:1/"],
                                  env={"HTTP_PROXY": "http://p:pw-in-proxy@[bad"})
        self.assertEqual(failing.returncode, 1, failing)
        for secret in ("pw-in-url", "pw-in-proxy"):
            self.assertNotIn(secret, failing.stdout)
            self.assertNotIn(secret, failing.stderr)


if __name__ == "__main__":
    unittest.main()
