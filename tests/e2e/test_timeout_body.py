"""A body trickled for longer than 10 seconds after the head: reading it
fails once the body's own limit has run out."""

import unittest

import harness


class BodyTimeoutTest(harness.TarlixTestCase):

    def test_trickled_body_fails_the_read_after_ten_seconds(self):
        body = b"x" * 40
        server = self.serve({"/": harness.head_then_body(body, pause=0.5, chunks=len(body))})
        run = self.run_tarlix(server.url("/"))
        self.assertFailedWith(run, "读取网页内容失败")
        self.assertIn("📥 收到响应 - 状态码: 200 OK", run.messages)
        waited = run.lines[-1].timestamp - run.line("📝 读取网页内容").timestamp
        self.assertGreaterEqual(waited, 9.9)
        self.assertLess(waited, 12)
        self.assertEqual(run.snapshots(), [])


if __name__ == "__main__":
    unittest.main()
