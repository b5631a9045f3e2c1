"""A body that never ends, however it is framed, is cut off by the body's
own time limit: the run fails soon after ten seconds and leaves no file."""

import os
import unittest

import harness


class EndlessBodyTest(harness.TarlixTestCase):

    def test_an_endless_body_ends_at_the_limit_without_a_file(self):
        framings = ("close", "length", "chunked")

        def run(framing):
            server = self.serve({"/": harness.endless_body(framing)})
            return harness.run_tarlix(server.url("/"), self.workdir)

        runs = harness.at_the_same_time(framings, run)
        for framing in framings:
            with self.subTest(framing=framing):
                done = runs[framing]
                self.assertFailedWith(done, "读取网页内容失败")
                waited = done.lines[-1].timestamp - done.line("📝 读取网页内容").timestamp
                self.assertGreaterEqual(waited, 9.9)
                self.assertLessEqual(waited, 10.5)
        self.assertEqual(sorted(os.listdir(self.workdir)), [])


if __name__ == "__main__":
    unittest.main()
