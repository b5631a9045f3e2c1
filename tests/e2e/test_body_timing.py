"""The head is in hand before the body is read, and the body's time limit
is counted apart from the request's."""

import time
import unittest

import harness
from harness import by_method, respond


class BodyTimingTest(harness.TarlixTestCase):

    def test_status_lines_are_written_before_the_body_arrives(self):
        sent = []
        body = b"<html><body>late</body></html>"
        server = self.serve({"/": harness.head_then_body(body, pause=1.5, record=sent)})
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        [body_sent] = sent
        # Log timestamps have millisecond resolution, truncated.
        self.assertLess(run.line("📥 收到响应").timestamp, body_sent)
        self.assertLess(run.line("📝 读取网页内容").timestamp, body_sent)
        self.assertGreaterEqual(run.line("✅ 读取完成").timestamp, body_sent - 0.001)

    def test_head_and_body_each_get_their_own_ten_seconds(self):
        body = b"<html>" + b"y" * 30 + b"</html>"

        def slow_head(request, connection):
            # The GET's head comes after 6 s, its body over another 6 s: 12 s
            # in all, but each part within its own limit.
            if connection.stop.wait(6):
                return False
            return harness.head_then_body(body, pause=1.5, chunks=4)(request, connection)

        server = self.serve({"/": by_method(HEAD=respond(200), GET=slow_head)})
        start = time.monotonic()
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        self.assertGreater(time.monotonic() - start, 11)
        self.assertIn(f"✅ 读取完成 - 内容大小: {len(body)} 字节", run.messages)


if __name__ == "__main__":
    unittest.main()
