"""A proxy's password never shows, however a message quotes it: for each
character that ends a URL in free text, in a proxy setting that does not
parse and in one with an unknown scheme, on standard output and standard
error, with and without -v, as text and as JSON. The run fails before any
request reaches the server."""

import itertools
import threading
import unittest

import harness

QUOTING = ("'", '"', "<", ">", "`", " ")
SECRET = "SECRET"  # in every form of the password (as written, decoded, encoded)


def settings(quote, port):
    """The two broken proxy settings with the password pa<quote>SECRET."""
    password = "pa" + quote + SECRET
    return (("proxy syntax error", f"http://user:{password}@[::1:3128"),
            ("unknown scheme", f"foo://user:{password}@127.0.0.1:{port}"))


class SecretsTest(harness.TarlixTestCase):

    def test_a_proxy_password_never_shows(self):
        server = self.serve({"/": harness.respond(200, b"<html></html>")})
        port = harness.unused_port()
        rows = [(quote, what, setting, verbose, json)
                for quote in QUOTING
                for what, setting in settings(quote, port)
                for verbose, json in itertools.product((False, True), (False, True))]
        runs = {}
        lock = threading.Lock()

        def work(chunk):
            for row in chunk:
                quote, _, setting, verbose, json = row
                args = (["-v"] if verbose else []) + (["--json"] if json else []) + [server.url("/")]
                done = self.run_tarlix(None, args=args, env={"HTTP_PROXY": setting})
                with lock:
                    runs[row] = done

        threads = [threading.Thread(target=work, args=(rows[i::4],)) for i in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

        for row in rows:
            quote, what, _, verbose, json = row
            with self.subTest(quote=quote, what=what, verbose=verbose, json=json):
                done = runs[row]
                self.assertEqual(done.returncode, 1, done)
                self.assertIn("❌ 执行失败: 连接建立失败", done.messages)
                self.assertNotIn(SECRET, done.stdout)
                self.assertNotIn(SECRET, done.stderr)
                if verbose:
                    # The cause is shown, with the password masked.
                    self.assertIn("***", "\n".join(done.messages))
                if json:
                    self.assertIn('"stage":"connect"', done.stdout)
                    self.assertIn("***", done.stdout)
        self.assertEqual(server.requests, [])


if __name__ == "__main__":
    unittest.main()
