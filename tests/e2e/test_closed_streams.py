"""A run started without its standard streams (closed, not redirected): what
would have gone to them is dropped, and no file or connection that the run
opens receives it."""

import glob
import os
import subprocess
import unittest

import harness
from harness import respond

PAGE = "<html><head><title>t</title></head><body>页面</body></html>".encode()


class ClosedStreamsTest(harness.TarlixTestCase):

    def run_closed(self, url, redirections):
        """Runs the binary through a shell that applies `redirections` (for
        example "<&- >&- 2>&-") before it starts the binary."""
        command = 'exec "$0" "$1" ' + redirections
        return subprocess.run(["/bin/sh", "-c", command, os.path.abspath(harness.binary()), url],
                              cwd=self.workdir, env=harness.base_environment(),
                              capture_output=True, timeout=60)

    def test_the_snapshot_holds_the_page_alone(self):
        harness.skip_on_windows("the streams are closed by POSIX shell redirections")
        for redirections in ("<&- >&- 2>&-", "2>&-", ">&- 2>&-"):
            with self.subTest(redirections=redirections):
                for old in glob.glob(os.path.join(self.workdir, "webpage_*.html")):
                    os.remove(old)
                server = self.serve({"/": respond(200, PAGE)})
                done = self.run_closed(server.url("/"), redirections)
                # A report that cannot be written fails the run; the snapshot stays.
                stdout_closed = ">&-" in redirections.split()
                self.assertEqual(done.returncode, 1 if stdout_closed else 0)
                self.assertEqual(server.methods(), [("HEAD", "/"), ("GET", "/")])
                [snapshot] = glob.glob(os.path.join(self.workdir, "webpage_*.html"))
                with open(snapshot, "rb") as f:
                    self.assertEqual(f.read(), PAGE)
                if not stdout_closed:
                    self.assertIn("【最终结论】", done.stdout.decode())


if __name__ == "__main__":
    unittest.main()
