"""Servers that answer in ways the HTTP library reads with limits of its own:
a chunked body whose trailer never ends (fast, or a line at a time), a
response head with a line longer than the library reads, and a status line
with extra blanks between its parts. Each run ends as a user would expect,
with a cause that says what happened, and within the time limits."""

import json
import os
import threading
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

# what, handler, the stage that fails (None: the report is printed), the
# cause that libcurl's build gives, and the limit in seconds from the GET
# line to the end of the run.
CASES = (
    ("endless trailer", harness.endless_trailer(0), ("body", "读取网页内容失败"),
     "the trailer of the chunked body is longer than 307200 bytes", 10.5),
    ("trailer a line at a time", harness.endless_trailer(0.05), ("body", "读取网页内容失败"),
     "timed out while reading the body", 10.5),
    ("a head line longer than the library reads", raw_response(LONG_LINE),
     ("connect", "连接建立失败"), "a response head line reached the limit of 102400 bytes", None),
    ("a reason phrase longer than the library reads", raw_response(LONG_REASON),
     ("connect", "连接建立失败"), "a response head line reached the limit of 102400 bytes", None),
    ("blanks between the parts of the status line", raw_response(SPACED), None, None, None),
)


class HostileServerTest(harness.TarlixTestCase):

    def test_each_hostile_answer_ends_the_run_as_it_should(self):
        runs = {}

        def run(number, what, handler):
            server = self.serve({"/": handler})
            workdir = os.path.join(self.workdir, f"run{number}")
            os.mkdir(workdir)
            runs[what] = (harness.run_tarlix(None, workdir, args=["-v", "--json", server.url("/")]),
                          workdir)

        threads = [threading.Thread(target=run, args=(number, what, handler))
                   for number, (what, handler, *_) in enumerate(CASES)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

        for what, _, failure, cause, limit in CASES:
            with self.subTest(what):
                done, workdir = runs[what]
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
                    # The causes are the transport's own words.
                    self.assertEqual(document["error"]["causes"], [cause])
                    self.assertIn("   " + cause, done.messages)
                self.assertEqual(done.snapshots(workdir), [])
                self.assertEqual(os.listdir(workdir), [])
                if limit is not None:
                    failed = done.line("❌ 执行失败").timestamp
                    self.assertLessEqual(failed - done.line("📤 发送HTTP GET请求").timestamp, limit)


if __name__ == "__main__":
    unittest.main()
