"""A proxy's password never shows, however a message quotes it: for each
character that ends a URL in free text, in a proxy setting that does not
parse and in one with an unknown scheme, on standard output and standard
error, with and without -v, as text and as JSON. The run fails before any
request reaches the server."""

import datetime
import itertools
import os
import re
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


# URL passwords that occur in what the run makes itself: the year of the
# check time, the grade a loopback page gets, the server's address, the
# snapshot's name, and one too short to be masked anywhere but where it
# stands as the URL's password.
MADE_VALUE_PASSWORDS = (
    ("a year", str(datetime.date.today().year)),
    ("a grade", "Excellent"),
    ("an address", "127.0"),
    ("a file name", "webpage"),
    ("an extension", "html"),
    ("too short to mask anywhere", "."),
)
GRADES = ("Excellent", "Normal", "Slow", "Abnormal")


class SecretsTest(harness.TarlixTestCase):

    def test_a_password_in_the_runs_own_values_leaves_them_as_they_are(self):
        routes = {"/p-" + password: harness.respond(200, b"<html><head></head><body></body></html>")
                  for _, password in MADE_VALUE_PASSWORDS}
        server = self.serve(routes)
        port = server.url("/").rsplit(":", 1)[1].rstrip("/")
        rows = [(what, password, json) for what, password in MADE_VALUE_PASSWORDS
                for json in (True, False)]

        def run(row):
            _, password, json = row
            url = f"http://u:{password}@127.0.0.1:{port}/p-{password}"
            return self.run_tarlix(None, args=["-v"] + (["--json"] if json else []) + [url])

        runs = harness.at_the_same_time(rows, run)
        for row in rows:
            what, password, json = row
            with self.subTest(password=what, json=json):
                done = runs[row]
                self.assertEqual(done.returncode, 0, done)
                self.assertNotIn(f":{password}@", done.stdout + done.stderr)
                # The -v lines: the snapshot's path names the file, the
                # addresses and the status are whole.
                saved = done.line("💾 网页内容已保存到: ")
                self.assertIsNotNone(saved, done)
                snapshot = saved.message.split(": ", 1)[1]
                self.assertTrue(os.path.isfile(os.path.join(self.workdir, snapshot)), snapshot)
                self.assertIn("   📌 DNS解析到IPv4: 127.0.0.1", done.messages)
                self.assertRegex(done.stderr, rf" → 200 OK via 127\.0\.0\.1:{port}, HTTP/1\.1\n")
                if json:
                    document = self.json_document(done)  # valid under the schema
                    self.assertEqual(document["page"]["snapshot"], snapshot)
                    self.assertEqual(document["http"]["remote_address"], "127.0.0.1")
                    self.assertEqual(document["dns"]["addresses"], ["127.0.0.1"])
                    self.assertIn(document["performance"]["grade"], GRADES)
                    shown_url = document["url"]
                else:
                    self.assertRegex(done.stdout, r"\n🕒 检测时间: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n")
                    self.assertIn("\n    [01] IPv4: 127.0.0.1\n", done.stdout)
                    self.assertRegex(done.stdout, r"\n  • 性能等级: (" + "|".join(GRADES) + r")\n")
                    shown_url = re.search(r"🔗 检测URL: (\S+)\n", done.stdout).group(1)
                # Outside text still has the password masked wherever it occurs.
                self.assertTrue(shown_url.startswith("http://u:***@"), shown_url)
                if len(password) >= 4:
                    self.assertNotIn(password, shown_url)
                    self.assertTrue(shown_url.endswith("/p-***"), shown_url)

    def test_a_proxy_password_never_shows(self):
        server = self.serve({"/": harness.respond(200, b"<html></html>")})
        port = self.closed_port()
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
