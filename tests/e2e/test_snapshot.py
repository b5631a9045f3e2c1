"""The snapshot file: the page saved under the local time in the working
directory, and the failure when that name cannot be created."""

import datetime
import os
import re
import unittest

import harness
from harness import respond

PAGE = "<html><body>快照</body></html>".encode()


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

    def test_a_name_taken_by_a_directory_fails_the_run(self):
        server = self.serve({"/": respond(200, PAGE)})
        # Every name the run could pick in the next minute is a directory.
        now = datetime.datetime.now()
        for second in range(-1, 60):
            moment = now + datetime.timedelta(seconds=second)
            os.makedirs(os.path.join(self.workdir, moment.strftime("webpage_%Y%m%d_%H%M%S.html")),
                        exist_ok=True)
        run = self.run_tarlix(server.url("/"))
        self.assertEqual(run.returncode, 1, run)
        self.assertIn(f"✅ 读取完成 - 内容大小: {len(PAGE)} 字节", run.messages)
        self.assertRegex(run.lines[-1].message,
                         r"^❌ 执行失败: 创建文件webpage_\d{8}_\d{6}\.html失败$")
        self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
