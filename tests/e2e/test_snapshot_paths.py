"""The path of a snapshot in a chosen directory, as the "💾" line and the JSON
document show it: the directory as given, then the system's own separator
(none after one that ends in a separator, or after a bare Windows drive)."""

import json
import os
import unittest

import harness
from harness import respond

PAGE = b"<html><body>paths</body></html>"

# The drive under which Wine shows the Unix file system, "/" being "Z:\".
WINE_ROOT_DRIVE = "Z:"


def windows_form(path):
    """An absolute Unix path as a Windows program under Wine names it."""
    return WINE_ROOT_DRIVE + path.replace("/", "\\")


class SnapshotPathTest(harness.TarlixTestCase):

    def saved_path(self, directory_argument, directory):
        """Runs with --json --snapshot-dir `directory_argument`, which names
        `directory`, and returns the path on the "💾" line, after checking
        that the JSON document shows the same and that the one snapshot in
        `directory` has the name it ends in."""
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(None, args=["--json", "--snapshot-dir", directory_argument,
                                          server.url("/")])
        self.assertSucceeded(run)
        [line] = [m for m in run.messages if m.startswith("💾")]
        shown = line.removeprefix("💾 网页内容已保存到: ")
        self.assertEqual(json.loads(run.stdout)["page"]["snapshot"], shown)
        [name] = run.snapshots(directory)
        self.assertTrue(shown.endswith(name), shown)
        return shown, name

    def test_the_directory_and_the_name_are_joined_by_the_systems_separator(self):
        separator = "\\" if harness.windows() else "/"
        for what, ending, joined_by in (("as given", "", separator), ("ending in a slash", "/", "")):
            with self.subTest(what):
                directory = os.path.join(self.workdir, what.replace(" ", "_"))
                os.mkdir(directory)
                shown, name = self.saved_path(directory + ending, directory)
                self.assertEqual(shown, directory + ending + joined_by + name)

    def test_windows_paths_keep_their_backslashes_and_a_bare_drive_its_current_directory(self):
        if not harness.windows():
            self.skipTest("drive letters and backslashes are Windows paths")
        snaps = os.path.join(self.workdir, "snaps")
        os.mkdir(snaps)
        # A drive and backslashes throughout: the name joins with one more.
        shown, name = self.saved_path(windows_form(snaps), snaps)
        self.assertEqual(shown, windows_form(snaps) + "\\" + name)

        # "Z:" is the current directory on that drive, the working directory
        # here; the snapshot goes there and not to the drive's root.
        shown, name = self.saved_path(WINE_ROOT_DRIVE, self.workdir)
        self.assertEqual(shown, WINE_ROOT_DRIVE + name)
        self.assertFalse(os.path.exists(os.path.join("/", name)))

    def test_long_and_network_paths_work_as_the_snapshot_directory(self):
        if not harness.windows():
            self.skipTest("long paths and network shares are Windows paths")
        snaps = os.path.join(self.workdir, "snaps")
        os.mkdir(snaps)
        share = wine_share(self, snaps)
        cases = [("a long path", "\\\\?\\" + windows_form(snaps))]
        if share:
            cases += [("a network share", share),
                      ("a long network path", "\\\\?\\UNC\\" + share[2:])]
        for what, directory in cases:
            with self.subTest(what):
                shown, name = self.saved_path(directory, snaps)
                self.assertEqual(shown, directory + "\\" + name)
                os.unlink(os.path.join(snaps, name))

    def test_a_directory_whose_files_cannot_be_named_is_refused_before_any_request(self):
        if not harness.windows():
            self.skipTest("the forms of Windows paths")
        server = self.serve({"/": respond(200, PAGE)})
        # Behind "\\?\" a slash is part of a name, not a separator.
        directory = "\\\\?\\" + WINE_ROOT_DRIVE + self.workdir
        run = self.run_tarlix(None, args=["--snapshot-dir", directory, server.url("/")])
        self.assertNotEqual(run.returncode, 0, run)
        self.assertEqual(server.requests, [])
        self.assertEqual(os.listdir(self.workdir), [])


def wine_share(test, directory):
    """A network path, \\\\localhost\\<share>, that names `directory` in the
    Wine prefix the tests run in (Wine finds a share \\\\server\\share in the
    prefix's dosdevices/unc/server/share); None when the tests do not run
    under Wine. The share is removed when the test ends."""
    if not harness.under_wine():
        return None
    prefix = os.environ[harness.RUNNER_ENV].split()[-1]
    server = os.path.join(prefix, "dosdevices", "unc", "localhost")
    os.makedirs(server, exist_ok=True)
    name = "tarlix-" + os.path.basename(test.workdir.rstrip("/"))
    os.symlink(directory, os.path.join(server, name))
    test.addCleanup(os.unlink, os.path.join(server, name))
    return "\\\\localhost\\" + name


if __name__ == "__main__":
    unittest.main()
