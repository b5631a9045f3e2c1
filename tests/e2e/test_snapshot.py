"""The snapshot file: the page saved under the local time in the working
directory, never over anything that is there, and never left half-written;
a working directory that cannot take it is refused before any traffic."""

import datetime
import json
import os
import re
import threading
import unittest

import harness
from harness import respond
from namespaces import small_file_system

PAGE = "<html><body>快照</body></html>".encode()


def names_for_the_next_minute(suffix=".html"):
    """Every snapshot name a run may pick from a second ago to a minute on."""
    now = datetime.datetime.now()
    return [(now + datetime.timedelta(seconds=s)).strftime("webpage_%Y%m%d_%H%M%S") + suffix
            for s in range(-1, 60)]


class SnapshotTest(harness.TarlixTestCase):

    def test_the_page_is_saved_under_the_local_time(self):
        server = self.serve({"/": respond(200, PAGE)})
        before = datetime.datetime.now().replace(microsecond=0)
        run = self.run_tarlix(server.url("/"))
        after = datetime.datetime.now()
        self.assertSucceeded(run)
        [name] = run.snapshots()
        messages = run.http_messages()
        saved = messages.index("💾 网页内容已保存到: " + name)
        self.assertTrue(messages[saved - 1].startswith("✅ 读取完成"), messages)
        stamp = datetime.datetime.strptime(re.search(r"\d{8}_\d{6}", name).group(), "%Y%m%d_%H%M%S")
        self.assertTrue(before <= stamp <= after, (before, stamp, after))
        with open(os.path.join(self.workdir, name), "rb") as f:
            self.assertEqual(f.read(), PAGE)
        self.assertEqual(sorted(os.listdir(self.workdir)), [name])

    def test_planted_links_and_directories_are_never_followed_or_replaced(self):
        victim = os.path.join(self.workdir, "victim")
        with open(victim, "wb") as f:
            f.write(b"secret")
        os.chmod(victim, 0o600)
        for kind, names in (("link", names_for_the_next_minute()),
                            ("dir", names_for_the_next_minute("_1.html"))):
            for name in names:
                path = os.path.join(self.workdir, name)
                if kind == "link":
                    os.symlink(victim, path)
                else:
                    os.mkdir(path)
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        [saved] = [m for m in run.messages if m.startswith("💾")]
        name = saved.removeprefix("💾 网页内容已保存到: ")
        self.assertRegex(name, r"^webpage_\d{8}_\d{6}_2\.html$")
        with open(os.path.join(self.workdir, name), "rb") as f:
            self.assertEqual(f.read(), PAGE)
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"secret")

    def test_runs_in_the_same_second_keep_every_snapshot(self):
        pages = {f"/{i}": f"<html><body>第{i}页</body></html>".encode() for i in range(4)}
        server = self.serve({path: respond(200, body) for path, body in pages.items()})
        runs = {}

        def run(path):
            runs[path] = self.run_tarlix(server.url(path))

        threads = [threading.Thread(target=run, args=(path,)) for path in pages]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        saved = {}
        for path, done in runs.items():
            self.assertSucceeded(done)
            [line] = [m for m in done.messages if m.startswith("💾")]
            saved[path] = line.removeprefix("💾 网页内容已保存到: ")
        self.assertEqual(len(set(saved.values())), len(pages), saved)
        for path, name in saved.items():
            with open(os.path.join(self.workdir, name), "rb") as f:
                self.assertEqual(f.read(), pages[path], name)

    def test_a_full_file_system_leaves_no_file(self):
        wrapper = small_file_system("size=16k")
        if wrapper is None:
            self.skipTest("mount namespaces (unshare -m) are not permitted here")
        body = b"<html><body>" + b"x" * (64 * 1024) + b"</body></html>"
        server = self.serve({"/": respond(200, body)})
        run = self.run_tarlix(server.url("/"), wrapper=wrapper)
        self.assertEqual(run.returncode, 1, run)
        self.assertIn(f"✅ 读取完成 - 内容大小: {len(body)} 字节", run.messages)
        self.assertRegex(run.lines[-1].message,
                         r"^❌ 执行失败: 写入内容到webpage_\d{8}_\d{6}\.html失败$")
        self.assertEqual(run.stdout.split("--- left:\n")[1], "", "nothing may be left behind")

    def test_a_working_directory_that_cannot_take_the_snapshot_is_refused_before_any_traffic(self):
        server = self.serve({"/": respond(200, PAGE)})
        # (what, the tmpfs's mount options, the system's reason)
        cases = (("read-only", "size=16k,ro", "Read-only file system"),
                 ("full: no file can be added", "size=16k,nr_inodes=1", "No space left on device"))
        for what, options, reason in cases:
            for json_wanted in (False, True):
                with self.subTest(what, json=json_wanted):
                    wrapper = small_file_system(options)
                    if wrapper is None:
                        self.skipTest("mount namespaces (unshare -m) are not permitted here")
                    run = self.run_tarlix(None, args=[*(["--json"] if json_wanted else []),
                                                      server.url("/")], wrapper=wrapper)
                    self.assertEqual(run.returncode, 1, run)
                    self.assertEqual([line.message for line in run.lines],
                                     ["✅ 日志系统初始化完成"], run)
                    message = "快照目录不可用！目录：."
                    error = run.stderr[run.stderr.index("Error: "):]
                    self.assertEqual(error, f"Error: {message}\n\nCaused by:\n    {reason}\n")
                    document, left = run.stdout.split("--- left:\n")
                    if json_wanted:
                        failure = json.loads(document)
                        self.assertEqual(failure["error"]["stage"], "arguments")
                        self.assertEqual(failure["error"]["message"], message)
                    else:
                        self.assertEqual(document, "")
                    self.assertEqual(left, "", "nothing may be left behind")
        self.assertEqual(server.requests, [])


if __name__ == "__main__":
    unittest.main()
