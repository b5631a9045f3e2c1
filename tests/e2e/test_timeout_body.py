"""A body that is not complete 10 seconds after the head, whether it trickles
or stalls, fails the read once the body's own limit has run out: soon after
ten seconds, with no file left. The cases run at the same time, so that the
file waits for the limit once."""

import os
import unittest

import harness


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


CHUNK = b"y" * 0x4000

CASES = {
    "a body trickled for longer than the limit":
        harness.head_then_body(b"x" * 40, pause=0.5, chunks=40),
    "a large body that stalls 200 bytes before its end":
        stalled_body([("Content-Length", "1000000")], b"x" * 999_800),
    "a chunked body that stalls between two chunks":
        stalled_body([("Transfer-Encoding", "chunked")], b"4000\r\n" + CHUNK + b"\r\n"),
}


class BodyTimeoutTest(harness.TarlixTestCase):

    def test_a_body_incomplete_after_ten_seconds_fails_the_read(self):
        def run(what):
            server = self.serve({"/": CASES[what]})
            return harness.run_tarlix(server.url("/"), self.workdir)

        runs = harness.at_the_same_time(CASES, run)
        for what in CASES:
            with self.subTest(what):
                done = runs[what]
                self.assertFailedWith(done, "读取网页内容失败")
                self.assertIn("📥 收到响应 - 状态码: 200 OK", done.messages)
                waited = done.lines[-1].timestamp - done.line("📝 读取网页内容").timestamp
                self.assertGreaterEqual(waited, 9.9)
                self.assertLessEqual(waited, 10.5)
        self.assertEqual(sorted(os.listdir(self.workdir)), [])


if __name__ == "__main__":
    unittest.main()
