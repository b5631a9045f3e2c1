"""A server that answers the HEAD but never the GET: the request fails once
its own 10-second limit has run out."""

import unittest

import harness
from harness import by_method, respond


class GetTimeoutTest(harness.TarlixTestCase):

    def test_silent_get_fails_the_request_after_ten_seconds(self):
        server = self.serve({"/slow": by_method(HEAD=respond(200), GET=harness.never_answer())},
                            host="::1")
        run = self.run_tarlix(server.url("/slow"))
        self.assertFailedWith(run, f"请求发送失败！目标URL：{server.url('/slow')}")
        waited = run.lines[-1].timestamp - run.line("📤 发送HTTP GET请求").timestamp
        self.assertGreaterEqual(waited, 9.9)
        self.assertLess(waited, 12)
        self.assertIsNone(run.line("📥 收到响应"))
        self.assertEqual(run.snapshots(), [])


if __name__ == "__main__":
    unittest.main()
