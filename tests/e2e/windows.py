"""The few cases that differ for the Windows program (tarlix.exe, run
under Wine through TARLIX_RUNNER)."""

import os
import unittest

from runs import RUNNER_ENV, binary


def windows():
    """True when the binary is the Windows program."""
    return binary().lower().endswith(".exe")


def under_wine():
    """True when the Windows program runs under Wine, whose WinHTTP falls
    short of the real one in a few ways."""
    return windows() and "wine" in os.environ.get(RUNNER_ENV, "").lower()


def skip_on_windows(reason):
    """Skips the calling test for the Windows program, for `reason`: a case
    that cannot exist or mean anything on Windows."""
    if windows():
        raise unittest.SkipTest("not on Windows: " + reason)


def skip_under_wine(reason):
    """Skips the calling test when the Windows program runs under Wine, for
    `reason`: a case where Wine's WinHTTP falls short of the real one."""
    if under_wine():
        raise unittest.SkipTest("not under Wine: " + reason)
