"""Command prefixes that run the binary in a mount namespace of its own,
where a test can give it file systems the machine does not have (a network
namespace with DNS servers of the test's own is dns_network.py's job).
Each is None when such namespaces are not permitted here."""

import shutil
import subprocess

from windows import skip_on_windows


def _permitted(flags):
    """True when `unshare flags` may make its namespaces here."""
    if shutil.which("unshare") is None:
        return False
    return subprocess.run(["unshare", flags, "true"], capture_output=True).returncode == 0


def small_file_system(options):
    """A command prefix that runs the binary with a fresh tmpfs (mounted with
    `options`) as its working directory, in a mount namespace of its own,
    and lists what the run left there afterwards on standard output after a
    line "--- left:"."""
    skip_on_windows("the small file system is a tmpfs in a mount namespace (unshare)")
    if not _permitted("-m"):
        return None
    script = ('d=$(mktemp -d) && mount -t tmpfs -o "$0" tmpfs "$d" && cd "$d" && '
              '"$@"; rc=$?; echo "--- left:"; ls -A; exit $rc')
    return ["unshare", "-m", "sh", "-c", script, options]


def read_only_bind_mount(directory):
    """A command prefix that runs the binary with `directory` mounted
    read-only over itself, in a user and mount namespace of its own (for
    root, a directory without write permission is still writable)."""
    if not _permitted("-rm"):
        return None
    script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"'
    return ["unshare", "-rm", "sh", "-c", script, directory]
