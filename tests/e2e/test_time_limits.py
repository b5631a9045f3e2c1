"""The 10-second limits, each run out by a server that stays silent or is
too slow: the HEAD, the GET, and the body, which has a limit of its own
counted from the head. Every scenario runs at the same time as the others,
each with its own servers and working directory, so that the file waits
for the limit once."""

import os
import unittest

import harness
from harness import by_method, respond


def stalled_body(fields, sent):
    """Sends the head with `fields` and the bytes `sent` of the body at once,
    then nothing more, with the connection kept open until the server stops."""
    def handler(request, connection):
        connection.send(harness.head_bytes(200, fields))
        if request.method == "HEAD":
            return True
        connection.send(sent)
        connection.stop.wait(60)
        return False
    return handler


# The time limit of a request and of a body, in seconds.
LIMIT = 10
# The HEAD's and the GET's lines are written before the request is set up
# (its connection, for the HEAD), which the limit does not count.
SET_UP = 1.5

CHUNK = b"y" * 0x4000

# Bodies that are not complete 10 seconds after the head, whether they
# trickle or stall.
INCOMPLETE_BODIES = {
    "a body trickled for longer than the limit":
        harness.head_then_body(b"x" * 40, pause=0.5, chunks=40),
    "a large body that stalls 200 bytes before its end":
        stalled_body([("Content-Length", "1000000")], b"x" * 999_800),
    "a chunked body that stalls between two chunks":
        stalled_body([("Transfer-Encoding", "chunked")], b"4000\r\n" + CHUNK + b"\r\n"),
}

# Bodies that never end, however they are framed.
ENDLESS_FRAMINGS = ("close", "length", "chunked")


class TimeLimitsTest(harness.TarlixTestCase):

    def scenario(self, routes, host="127.0.0.1", env=None):
        """Starts a server for `routes` and gives a working directory of the
        scenario's own, the server, and the run to make: a function that runs
        the binary there against the server's "/" and returns the Run."""
        workdir = os.path.join(self.workdir, f"scenario-{len(os.listdir(self.workdir))}")
        os.mkdir(workdir)
        server = self.serve(routes, host=host)
        return workdir, server, lambda: harness.run_tarlix(server.url("/"), workdir, env=env)

    # Each scenario below starts its servers and returns the run to make and
    # the checks of its outcome.

    def silent_head(self):
        # The connection is accepted but the HEAD never answered: the
        # connection fails once its limit has run out.
        _, server, run = self.scenario({"/": harness.never_answer()})

        def check(done):
            self.assertFailedWith(done, "连接建立失败")
            self.assertWaitedOut(done, "🔧 初始化HTTP客户端并建立连接", LIMIT, set_up=SET_UP)
            self.assertEqual(server.methods(), [("HEAD", "/")])
            self.assertEqual(done.snapshots(), [])
        return run, check

    def silent_head_at_debug_level(self):
        # The same, with the limit named as the reason on the debug lines.
        _, _, run = self.scenario({"/": harness.never_answer()}, env={"TARLIX_LOG": "tarlix=debug"})

        def check(done):
            self.assertEqual(done.returncode, 1, done)
            self.assertEqual([l.message for l in done.lines if l.level == "ERROR"],
                             ["❌ 执行失败: 连接建立失败"])
            messages = [l.message for l in done.lines]
            causes = messages[messages.index("❌ 执行失败: 连接建立失败") + 1:]
            for cause in causes:
                self.assertTrue(cause.startswith("   ") and cause.strip(), cause)
            self.assertIn("timed out before the response head arrived", "\n".join(causes))
        return run, check

    def silent_get(self):
        # The HEAD is answered but never the GET: the request fails once its
        # own limit has run out.
        _, server, run = self.scenario(
            {"/": by_method(HEAD=respond(200), GET=harness.never_answer())}, host="::1")

        def check(done):
            self.assertFailedWith(done, f"请求发送失败！目标URL：{server.url('/')}")
            self.assertWaitedOut(done, "📤 发送HTTP GET请求", LIMIT, set_up=SET_UP)
            self.assertIsNone(done.line("📥 收到响应"))
            self.assertEqual(done.snapshots(), [])
        return run, check

    def incomplete_body(self, handler):
        # The read fails soon after the body's limit, with no file left.
        workdir, _, run = self.scenario({"/": handler})

        def check(done):
            self.assertFailedWith(done, "读取网页内容失败")
            self.assertIn("📥 收到响应 - 状态码: 200 OK", done.messages)
            self.assertWaitedOut(done, "📝 读取网页内容", LIMIT)
            self.assertEqual(sorted(os.listdir(workdir)), [])
        return run, check

    def endless_body(self, framing):
        # The body's limit cuts it off soon after ten seconds, with no file left.
        workdir, _, run = self.scenario({"/": harness.endless_body(framing)})

        def check(done):
            self.assertFailedWith(done, "读取网页内容失败")
            self.assertWaitedOut(done, "📝 读取网页内容", LIMIT)
            self.assertEqual(sorted(os.listdir(workdir)), [])
        return run, check

    def late_body(self):
        # The head is in hand before the body is read: the status lines are
        # written before the body arrives 1.5 s later.
        sent = []
        body = b"<html><body>late</body></html>"
        _, _, run = self.scenario({"/": harness.head_then_body(body, pause=1.5, record=sent)})

        def check(done):
            self.assertSucceeded(done)
            [body_sent] = sent
            # Log timestamps have millisecond resolution, truncated.
            self.assertLess(done.line("📥 收到响应").timestamp, body_sent)
            self.assertLess(done.line("📝 读取网页内容").timestamp, body_sent)
            self.assertGreaterEqual(done.line("✅ 读取完成").timestamp, body_sent - 0.001)
        return run, check

    def slow_head_then_slow_body(self):
        # The GET's head comes after 6 s, its body over another 6 s: 12 s in
        # all, but each part within its own limit.
        body = b"<html>" + b"y" * 30 + b"</html>"

        def slow_head(request, connection):
            if connection.stop.wait(6):
                return False
            return harness.head_then_body(body, pause=1.5, chunks=4)(request, connection)

        _, _, run = self.scenario({"/": by_method(HEAD=respond(200), GET=slow_head)})

        def check(done):
            self.assertSucceeded(done)
            self.assertGreater(done.elapsed, 11)
            self.assertIn(f"✅ 读取完成 - 内容大小: {len(body)} 字节", done.messages)
        return run, check

    def test_each_limit_ends_its_stage_and_each_part_has_its_own(self):
        scenarios = {
            "a silent server: the HEAD": self.silent_head,
            "a silent server: the reason at debug level": self.silent_head_at_debug_level,
            "a silent server: the GET": self.silent_get,
            "the head before a late body": self.late_body,
            "head and body each within their own limit": self.slow_head_then_slow_body,
        }
        for what, handler in INCOMPLETE_BODIES.items():
            scenarios[what] = lambda handler=handler: self.incomplete_body(handler)
        for framing in ENDLESS_FRAMINGS:
            scenarios[f"an endless body ({framing})"] = \
                lambda framing=framing: self.endless_body(framing)

        prepared = {what: start() for what, start in scenarios.items()}
        runs = harness.at_the_same_time(prepared, lambda what: prepared[what][0]())
        for what, (_, check) in prepared.items():
            with self.subTest(what):
                self.assertIn(what, runs, "the run raised; see the thread's traceback")
                check(runs[what])


if __name__ == "__main__":
    unittest.main()
