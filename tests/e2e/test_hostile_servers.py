"""Servers that answer in ways the HTTP library reads with limits of its own:
a chunked body whose trailer never ends (fast, or a line at a time), a
response head with a line longer than the library reads, and a status line
with extra blanks between its parts. Each run ends as a user would expect,
with a cause that says what happened, and within the time limits."""

import json
import os
import unittest

import harness

PAGE = b"<html><head></head><body>ok</body></html>"


def raw_response(head):
    """Answers every request with `head` (up to its empty line) and, for a
    GET, the page after it."""
    def handler(request, connection):
        body = b"" if request.method == "HEAD" else PAGE
        connection.send(head + b"Content-Length: %d\r\n\r\n" % len(PAGE) + body)
        return True
    return handler


LONG_LINE = b"HTTP/1.1 200 OK\r\nX-Long: " + b"a" * 200_000 + b"\r\n"
LONG_REASON = b"HTTP/1.1 200 " + b"O" * 200_000 + b"\r\n"
SPACED = b"HTTP/1.1    200    OK\r\n"

# The reading of heads and trailers is the transport's own. WinHTTP ends a
# chunked body at its last chunk and reads no trailer, and has limits of
# its own for a head: on Windows the run either prints its report or fails
# at the stage named, within the same time.
SUCCEEDS_OR_FAILS = "the report, or the stage's failure"

# what, handler, the stage that fails (None: the report is printed), the
# cause that libcurl's build gives, the time limit in seconds that the run
# keeps from the GET line to its end, and what the Windows program does: the same, or
# SUCCEEDS_OR_FAILS, or why Wine's WinHTTP cannot do it.
CASES = (
    ("endless trailer", harness.endless_trailer(0), ("body", "读取网页内容失败"),
     "the trailer of the chunked body is longer than 307200 bytes", 10, SUCCEEDS_OR_FAILS),
    ("trailer a line at a time", harness.endless_trailer(0.05), ("body", "读取网页内容失败"),
     "timed out while reading the body", 10, SUCCEEDS_OR_FAILS),
    ("a head line longer than the library reads", raw_response(LONG_LINE),
     ("connect", "连接建立失败"), "a response head line reached the limit of 102400 bytes", None,
     SUCCEEDS_OR_FAILS),
    ("a reason phrase longer than the library reads", raw_response(LONG_REASON),
     ("connect", "连接建立失败"), "a response head line reached the limit of 102400 bytes", None,
     SUCCEEDS_OR_FAILS),
    ("blanks between the parts of the status line", raw_response(SPACED), None, None, None,
     "Wine's WinHTTP refuses a status line with blanks between its parts (error 12152)"),
)


class HostileServerTest(harness.TarlixTestCase):

    def test_each_hostile_answer_ends_the_run_as_it_should(self):
        cases = {case[0]: case[1] for case in CASES
                 if not (harness.under_wine() and case[5] not in (None, SUCCEEDS_OR_FAILS))}
        workdirs = {}
        for number, what in enumerate(cases):
            workdirs[what] = os.path.join(self.workdir, f"run{number}")
            os.mkdir(workdirs[what])

        def run(what):
            server = self.serve({"/": cases[what]})
            return (harness.run_tarlix(None, workdirs[what],
                                       args=["-v", "--json", server.url("/")]),
                    workdirs[what])

        runs = harness.at_the_same_time(cases, run)

        for what, _, failure, cause, limit, on_windows in CASES:
            with self.subTest(what):
                if what not in runs:
                    self.skipTest("not under Wine: " + on_windows)
                done, workdir = runs[what]
                if limit is not None:
                    self.assertLessEqual(harness.waited(done, "📤 发送HTTP GET请求"),
                                         limit + harness.LIMIT_LATE, done)
                if harness.windows() and on_windows == SUCCEEDS_OR_FAILS and done.returncode == 0:
                    self.assertSucceeded(done)
                    continue
                if failure is None:
                    self.assertSucceeded(done)
                    self.assertIn("📥 收到响应 - 状态码: 200 OK", done.messages)
                    self.assertEqual(json.loads(done.stdout)["http"]["status"], 200)
                    continue
                stage, message = failure
                self.assertEqual(done.returncode, 1, done)
                self.assertIn("❌ 执行失败: " + message, done.messages)
                document = json.loads(done.stdout)
                self.assertEqual(document["error"]["stage"], stage)
                if not harness.windows():
                    # The causes are libcurl's transport's own words.
                    self.assertEqual(document["error"]["causes"], [cause])
                    self.assertIn("   " + cause, done.messages)
                self.assertEqual(done.snapshots(workdir), [])
                self.assertEqual(os.listdir(workdir), [])

if __name__ == "__main__":
    unittest.main()
