"""The snapshot as a browser reads it: a page in another encoding is saved
decoded to UTF-8 and keeps its own <meta charset>, so its snapshot begins
with a UTF-8 byte order mark, which the browser obeys before the meta tag; a
UTF-8 page is saved byte for byte. Headless Chromium (Debian's chromium,
chromium-driver and python3-selenium, which scripts/install-deps.sh
installs) opens each snapshot and the test reads the title it shows. A
missing browser fails the test: it is never skipped."""

import os
import pathlib
import unittest

import harness
from harness import respond

MARK = b"\xef\xbb\xbf"

# (what, the charset label the page declares in Content-Type and in its
# meta tag, the title)
PAGES = (
    ("GBK", "gbk", "GBK 页面"),
    ("Big5", "big5", "Big5 頁面"),
    ("Shift_JIS", "shift_jis", "日本語のページ"),
    ("UTF-8", "utf-8", "UTF-8 页面"),
)


def page_text(label, title):
    return (f'<html><head><meta charset="{label}"><title>{title}</title></head>'
            f"<body><p>{title}</p></body></html>")


def start_browser():
    """Headless Chromium under chromedriver. Chromium refuses to run as root
    with its sandbox on, so root runs it without."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class SnapshotInBrowserTest(harness.TarlixTestCase):

    @classmethod
    def setUpClass(cls):
        cls.browser = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def title_of(self, path):
        self.browser.get(pathlib.Path(path).resolve().as_uri())
        return self.browser.title

    def test_every_snapshot_shows_its_title_right_in_a_browser(self):
        server = self.serve({
            f"/{label}": respond(200, page_text(label, title).encode(label),
                                 [("Content-Type", f"text/html; charset={label}")])
            for _, label, title in PAGES})
        for what, label, title in PAGES:
            with self.subTest(what):
                run = self.run_tarlix(server.url(f"/{label}"))
                self.assertSucceeded(run)
                name = run.line("💾 网页内容已保存到: ").message.removeprefix("💾 网页内容已保存到: ")
                path = os.path.join(self.workdir, name)
                with open(path, "rb") as f:
                    saved = f.read()
                text = page_text(label, title).encode()
                # A UTF-8 page is kept as it came; any other begins with the mark.
                self.assertEqual(saved, text if label == "utf-8" else MARK + text)
                self.assertEqual(self.title_of(path), title)
                if label == "gbk":
                    # Without its mark the same file is read by its meta tag,
                    # as GBK: the fault the mark prevents.
                    unmarked = os.path.join(self.workdir, "unmarked.html")
                    with open(unmarked, "wb") as f:
                        f.write(saved.removeprefix(MARK))
                    self.assertEqual(self.title_of(unmarked), "GBK 椤甸潰")


if __name__ == "__main__":
    unittest.main()
