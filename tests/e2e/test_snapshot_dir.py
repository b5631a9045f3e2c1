"""--snapshot-dir DIR is checked before any traffic: a directory that is
missing, a file, one the process cannot write into, one whose name is not
UTF-8, or an option taken for the directory (--snapshot-dir --json URL)
ends the run at once with "Error: " and the reason (with --json, a failure
document of the stage "arguments"), and no request reaches the server."""

import json
import os
import unittest

import harness
from harness import respond
from namespaces import read_only_bind_mount

READY = "✅ 日志系统初始化完成"
USAGE = ("参数错误！使用方式：\n    tarlix -- <目标URL>\n示例：\n"
         "    tarlix -- https://www.example.com/")
UNUSABLE = "快照目录不可用！目录："


class SnapshotDirTest(harness.TarlixTestCase):

    def rows(self):
        """(what, arguments before the URL, message, cause, wrapper, why it
        cannot run here). The cause None stands for the system's own text
        for a missing directory, which differs between systems."""
        a_file = os.path.join(self.workdir, "a file")
        with open(a_file, "w") as f:
            f.write("x")
        missing = os.path.join(self.workdir, "missing")
        read_only = os.path.join(self.workdir, "read-only")
        os.mkdir(read_only)
        not_utf8 = os.path.join(os.fsencode(self.workdir), b"caf\xe9")
        os.mkdir(not_utf8)
        mount = None if harness.windows() else read_only_bind_mount(read_only)
        return (
            ("missing", ["--snapshot-dir", missing], UNUSABLE + missing,
             None if harness.windows() else "No such file or directory", (), None),
            ("a file", ["--snapshot-dir", a_file], UNUSABLE + a_file, "not a directory", (), None),
            ("not writable", ["--snapshot-dir", read_only], UNUSABLE + read_only,
             "Read-only file system", mount or (),
             "a read-only mount of a Linux directory is no Windows situation" if harness.windows()
             else None if mount else "user and mount namespaces (unshare -rm) are not permitted"),
            ("not UTF-8", [b"--snapshot-dir", not_utf8], USAGE, "", (),
             "arguments are UTF-16 on Windows, so one that is not UTF-8 cannot exist"
             if harness.windows() else None),
            ("followed by --json", ["--snapshot-dir", "--json"], UNUSABLE + "--json", None, (),
             None),
        )

    def test_a_directory_that_cannot_take_the_snapshot_is_refused_before_any_traffic(self):
        server = self.serve({"/": respond(200, b"<html></html>")})
        for what, args, message, cause, wrapper, why_not in self.rows():
            for json_wanted in (False, True):
                with self.subTest(what, json=json_wanted):
                    if why_not:
                        self.skipTest(why_not)
                    options = ["--json"] if json_wanted else []
                    run = self.run_tarlix(None, args=[*options, *args, server.url("/")],
                                          wrapper=wrapper)
                    self.assertEqual(run.returncode, 1, run)
                    self.assertEqual([line.message for line in run.lines], [READY], run)
                    error = run.stderr[run.stderr.index("Error: "):]
                    if cause == "":
                        self.assertEqual(error, "Error: " + message + "\n")
                    elif cause is None:
                        self.assertTrue(error.startswith("Error: " + message + "\n\nCaused by:\n    "),
                                        error)
                    else:
                        self.assertEqual(error, f"Error: {message}\n\nCaused by:\n    {cause}\n")
                    if json_wanted:
                        document = json.loads(run.stdout)
                        self.assertEqual(document["error"]["stage"], "arguments")
                        self.assertEqual(document["error"]["message"], message)
                        self.assertIsNone(document["url"])
                    else:
                        self.assertEqual(run.stdout, "")
        self.assertEqual(server.requests, [])
        # Nothing was left anywhere.
        self.assertEqual(sorted(os.listdir(os.fsencode(self.workdir))),
                         [b"a file", b"caf\xe9", b"read-only"])
        for directory in (b"caf\xe9", b"read-only"):
            self.assertEqual(os.listdir(os.path.join(os.fsencode(self.workdir), directory)), [])

    def test_a_usable_directory_takes_the_snapshot(self):
        target = os.path.join(self.workdir, "快照")
        os.mkdir(target)
        server = self.serve({"/": respond(200, b"<html></html>")})
        run = self.run_tarlix(None, args=["--json", "--snapshot-dir", target, server.url("/")])
        self.assertSucceeded(run)
        [name] = run.snapshots(target)
        self.assertEqual(os.listdir(target), [name])


if __name__ == "__main__":
    unittest.main()
