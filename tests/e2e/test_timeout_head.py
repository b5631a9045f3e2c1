"""A server that accepts the connection but never answers the HEAD: the
connection fails once the 10-second limit has run out."""

import unittest

import harness


class HeadTimeoutTest(harness.TarlixTestCase):

    def test_silent_server_fails_the_connection_after_ten_seconds(self):
        server = self.serve({"/": harness.never_answer()})
        run = self.run_tarlix(server.url("/"))
        self.assertFailedWith(run, "连接建立失败")
        waited = run.lines[-1].timestamp - run.line("🔧 初始化HTTP客户端并建立连接").timestamp
        self.assertGreaterEqual(waited, 9.9)
        self.assertLess(waited, 12)
        self.assertEqual(server.methods(), [("HEAD", "/")])
        self.assertEqual(run.snapshots(), [])


if __name__ == "__main__":
    unittest.main()
