"""Whole runs of the binary against loopback sites: the report on standard
output byte for byte, the order of the log lines on standard error, the exit
status and the snapshot file."""

import datetime
import re
import tempfile
import unittest

import harness
from harness import respond

PAGE = ("<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\"><title>测试</title>"
        "</head><body><p>网站综合评价</p></body></html>\n").encode("utf-8")
SECURE = [("X-Content-Type-Options", "nosniff"), ("X-Frame-Options", "DENY")]

RULE = "=" * 37
MISSING = "⚠️  缺少安全响应头："
POSITIVE = "✅ 网站合规且性能正常，可正常访问"
NEGATIVE = "❌ 网站存在合规性/性能/DNS问题，访问体验不佳"

# The built-in server inventory (the names of root and TLD servers are read
# from the run's own log lines).
LOCAL = [("192.168.1.1", "默认网关DNS"), ("192.168.0.1", "备选网关DNS")]
RECURSIVE = [("8.8.8.8", "Google Public DNS"), ("1.1.1.1", "Cloudflare DNS")]
ROOT_ADDRESSES = ["198.41.0.4", "199.9.14.201", "192.33.4.12"]

_UNITS = {"s": (1_000_000_000, 9), "ms": (1_000_000, 6), "µs": (1_000, 3), "ns": (1, 0)}


def duration_nanos(text):
    """The nanoseconds of a duration in its text form (1.5s, 150.23ms, 0ns)."""
    match = re.fullmatch(r"(\d+)(?:\.(\d+))?(s|ms|µs|ns)", text)
    if match is None:
        raise AssertionError(f"not a duration: {text!r}")
    scale, digits = _UNITS[match.group(3)]
    fraction = match.group(2) or ""
    return int(match.group(1)) * scale + (int(fraction.ljust(digits, "0")) if fraction else 0)


def speed_text(content_size, total_nanos):
    seconds = float(total_nanos // 1_000_000_000) + (total_nanos % 1_000_000_000) / 1e9
    speed = 0.0 if seconds == 0.0 else content_size * 0.0009765625 / seconds
    return f"{speed:.2f}"


def grade(total_nanos):
    millis = total_nanos // 1_000_000
    for bound, name in ((500, "Excellent"), (1000, "Normal"), (3000, "Slow")):
        if millis <= bound:
            return name
    return "Abnormal"


def mark(ok):
    return "✅ 是" if ok else "❌ 否"


def field(stdout, label):
    """The value after `label` on its report line."""
    match = re.search("^" + re.escape(label) + "(.*)$", stdout, re.M)
    if match is None:
        raise AssertionError(f"no line {label!r} in:\n{stdout}")
    return match.group(1)


class FullRunTest(harness.TarlixTestCase):

    def run_fresh(self, url):
        """Runs the binary in a working directory of its own, so that each
        run of a test finds only its own snapshot file."""
        return harness.run_tarlix(url, tempfile.mkdtemp(dir=self.workdir))

    def run_timed(self, url):
        before = datetime.datetime.now().replace(microsecond=0)
        run = self.run_fresh(url)
        after = datetime.datetime.now()
        return run, before, after

    def logged_after(self, run, prefix):
        line = run.line(prefix)
        self.assertIsNotNone(line, run)
        return line.message[len(prefix):]

    def expected_report(self, run, shown_url, host, content_size, status_ok, headers_ok,
                        utf8_ok, tags_ok, time_fields):
        """The whole report, built from what the run logged and from the
        time-dependent fields (check time, total time, speed, grade) that
        the caller has read and checked."""
        check_time, total_text, speed, level = time_fields
        addresses = [re.fullmatch(r"   📌 DNS解析到(IPv[46]): (.*)", m).groups()
                     for m in run.messages if m.startswith("   📌 DNS解析到")]
        tld_rows = [re.fullmatch(r"   📌 TLD DNS服务器 \([^)]*\): (\S+):53 \((.*)\)", m).groups()
                    for m in run.messages if m.startswith("   📌 TLD DNS服务器")]
        self.assertEqual([address for address, _ in tld_rows], ROOT_ADDRESSES)
        root_a = tld_rows[0][1]
        ipv4 = sum(1 for family, _ in addresses if family == "IPv4")
        verdict_ok = status_ok and utf8_ok and level != "Abnormal" and addresses
        rows = [
            "\n" + RULE + "\n",
            "          网站综合评价报告\n",
            RULE + "\n",
            f"🔗 检测URL: {shown_url}\n",
            f"🕒 检测时间: {check_time}\n",
            f"📦 内容大小: {content_size} 字节 ({content_size / 1024:.2f} KB)\n",
            "\n【DNS解析详情】\n",
            f"  • 解析域名: {host}\n",
            f"  • 解析耗时: {self.logged_after(run, '✅ DNS解析完成 - 耗时: ')}\n",
            f"  • 解析结果数量: 共{len(addresses)}个IP (IPv4: {ipv4}, IPv6: {len(addresses) - ipv4})\n",
            "  • 所有解析到的IP:\n",
        ]
        rows += [f"    [{i:02}] {family}: {address}\n"
                 for i, (family, address) in enumerate(addresses, 1)]
        rows += ["\n【多级DNS服务器信息】\n", "  🖥️  本地DNS解析器:\n"]
        rows += [f"    [{i:02}] {address}:53 ({name}) - 本地DNS解析器\n"
                 for i, (address, name) in enumerate(LOCAL, 1)]
        rows += ["\n  🔄 递归DNS服务器:\n"]
        rows += [f"    [{i:02}] {address}:53 ({name}) - 递归DNS服务器\n"
                 for i, (address, name) in enumerate(RECURSIVE, 1)]
        rows += ["\n  🏛️  权威DNS服务器:\n"]
        rows += [f"    [{i:02}] {address}:53 ({name}) - 顶级域(TLD)DNS服务器\n"
                 for i, (address, name) in enumerate(tld_rows, 1)]
        rows += [f"    [{len(tld_rows) + 1:02}] 192.168.1.1:53 (ns.{host}) - 权威DNS服务器\n",
                 "\n  🛣️  DNS查询路径:\n",
                 "    [01] 本地DNS解析器 → 192.168.1.1:53 (默认网关DNS)\n",
                 "    [02] 递归DNS服务器 → 208.67.222.222:53 (OpenDNS Recursive)\n",
                 f"    [03] 根DNS服务器 → 198.41.0.4:53 ({root_a})\n",
                 f"    [04] 顶级域(TLD)DNS服务器 → {tld_rows[0][0]}:53 ({tld_rows[0][1]})\n",
                 "\n【合规性评价】\n",
                 f"  • 状态码合规: {mark(status_ok)}\n",
                 f"  • 安全响应头合规: {mark(headers_ok)}\n",
                 f"  • 内容编码(UTF-8)合规: {mark(utf8_ok)}\n",
                 f"  • 核心HTML标签存在: {mark(tags_ok)}\n",
                 "\n【性能评价】\n",
                 f"  • 连接建立耗时: {self.logged_after(run, '✅ 连接建立完成 - 耗时: ')}\n",
                 f"  • 总请求耗时: {total_text}\n",
                 f"  • 内容下载速度: {speed} KB/s\n",
                 f"  • 性能等级: {level}\n",
                 "\n【最终结论】\n",
                 f"  {POSITIVE if verdict_ok else NEGATIVE}\n",
                 RULE + "\n\n"]
        return "".join(rows)

    def time_fields(self, run, before, after, content_size):
        """Reads and checks the fields that depend on the clock."""
        check_time = field(run.stdout, "🕒 检测时间: ")
        self.assertRegex(check_time, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        checked = datetime.datetime.strptime(check_time, "%Y-%m-%d %H:%M:%S")
        self.assertTrue(before <= checked <= after, (before, checked, after))

        total_text = field(run.stdout, "  • 总请求耗时: ")
        total = duration_nanos(total_text)
        dns = duration_nanos(self.logged_after(run, "✅ DNS解析完成 - 耗时: "))
        connect = duration_nanos(self.logged_after(run, "✅ 连接建立完成 - 耗时: "))
        self.assertGreaterEqual(total, dns + connect)
        self.assertLessEqual(total, run.elapsed * 1e9)
        return check_time, total_text, speed_text(content_size, total), grade(total)

    def assert_full_run(self, server, path, body, status_ok, headers_ok, utf8_ok=True,
                        tags_ok=True, url=None, shown_url=None, host="127.0.0.1", marked=False):
        url = url or server.url(path)
        run, before, after = self.run_timed(url)
        self.assertEqual(run.returncode, 0, run)
        expected = self.expected_report(
            run, shown_url or url, host, len(body), status_ok, headers_ok, utf8_ok, tags_ok,
            self.time_fields(run, before, after, len(body)))
        self.assertEqual(run.stdout, expected)
        snapshots = run.snapshots()
        self.assertEqual(len(snapshots), 1)
        with open(f"{run.cwd}/{snapshots[0]}", "rb") as snapshot:
            # A page that was not UTF-8 is saved after a UTF-8 byte order mark.
            self.assertEqual(snapshot.read(), (b"\xef\xbb\xbf" if marked else b"") + body)
        return run

    def test_compliant_site_gets_the_exact_report_and_the_positive_verdict(self):
        server = self.serve({"/index.html": respond(200, PAGE, SECURE)})
        run = self.assert_full_run(server, "/index.html", PAGE, status_ok=True, headers_ok=True)
        self.assertIn(POSITIVE, run.stdout)
        self.assertEqual(run.messages[-1], "📊 开始生成网站评价报告")

    def test_error_statuses_print_the_report_with_a_negative_verdict_and_exit_zero(self):
        for status in (404, 500):
            with self.subTest(status=status):
                server = self.serve({"/": respond(status, PAGE, SECURE)})
                run = self.assert_full_run(server, "/", PAGE, status_ok=False, headers_ok=True)
                self.assertIn(f"  {NEGATIVE}\n", run.stdout)

    def test_missing_headers_and_tags_do_not_change_the_verdict(self):
        body = "纯文本，没有标记".encode("utf-8")
        server = self.serve({"/": respond(200, body, [("Content-Type", "text/plain")])})
        run = self.assert_full_run(server, "/", body, status_ok=True, headers_ok=False,
                                   tags_ok=False)
        self.assertIn(f"  {POSITIVE}\n", run.stdout)

    def test_ipv6_loopback_site(self):
        server = self.serve({"/": respond(200, PAGE, SECURE)}, host="::1")
        run = self.assert_full_run(server, "/", PAGE, status_ok=True, headers_ok=True,
                                   host="[::1]")
        self.assertIn("    [01] IPv6: ::1\n", run.stdout)

    def test_a_password_in_the_url_is_shown_as_stars(self):
        server = self.serve({"/": respond(200, PAGE, SECURE)})
        url = f"http://user:secret@127.0.0.1:{server.port}/"
        run = self.assert_full_run(server, "/", PAGE, status_ok=True, headers_ok=True, url=url,
                                   shown_url=f"http://user:***@127.0.0.1:{server.port}/")
        self.assertNotIn("secret", run.stdout)

    def test_the_page_decoded_from_its_charset_is_measured_and_saved_as_utf8(self):
        # The bytes received are GBK, not UTF-8: the compliance row and the
        # verdict say so, while the snapshot holds the text in UTF-8.
        text = "<html><head></head><body>简体中文页面</body></html>"
        server = self.serve({"/": respond(200, text.encode("gbk"),
                                          SECURE + [("Content-Type", "text/html; charset=GBK")])})
        run = self.assert_full_run(server, "/", text.encode("utf-8"), status_ok=True,
                                   headers_ok=True, utf8_ok=False, marked=True)
        self.assertIn(f"  {NEGATIVE}\n", run.stdout)

    def test_log_lines_come_in_stage_order_and_end_with_the_header_warnings(self):
        cases = (
            ([], ["X-Content-Type-Options", "X-Frame-Options"]),
            ([("X-Frame-Options", "DENY")], ["X-Content-Type-Options"]),
            ([("x-content-type-options", "nosniff")], ["X-Frame-Options"]),
            ([("x-content-type-options", ""), ("x-frame-options", "")], []),
        )
        for headers, missing in cases:
            with self.subTest(headers=headers):
                server = self.serve({"/": respond(200, PAGE, headers)})
                run = self.run_fresh(server.url("/"))
                self.assertEqual(run.returncode, 0, run)
                lines = [line for line in run.lines if line.module == "tarlix"]
                messages = [line.message for line in lines]
                starts = [next(i for i, m in enumerate(messages) if m.startswith(prefix))
                          for prefix in ("✅ 日志系统初始化完成", "🌐 开始解析DNS: ",
                                         "🔧 初始化HTTP客户端并建立连接", "📤 发送HTTP GET请求",
                                         "💾 网页内容已保存到: ")]
                self.assertEqual(starts, sorted(starts))
                tail = [(line.level, line.message) for line in lines[starts[-1]:]]
                self.assertEqual(tail, [("INFO", "💾 网页内容已保存到: " + run.snapshots()[0]),
                                        ("INFO", "📊 开始生成网站评价报告")]
                                 + [("WARN", MISSING + name) for name in missing])
                self.assertEqual(field(run.stdout, "  • 安全响应头合规: "), mark(not missing))
                # Each stream holds its own text only.
                self.assertNotIn("[INFO]", run.stdout)
                self.assertNotIn("网站综合评价报告", run.stderr)
                self.assertTrue(run.stdout.startswith("\n" + RULE + "\n"))
                self.assertTrue(run.stdout.endswith("\n" + RULE + "\n\n"))


if __name__ == "__main__":
    unittest.main()
