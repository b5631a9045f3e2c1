#!/usr/bin/env python3
"""Measures what "Automatically detect settings" costs a run of the Windows
program under Wine: the HEAD stage (`connect_time_ms` of the JSON document)
of runs against a page on loopback, with the setting on and with it off, in
a Wine prefix of this script's own. The network it runs on has no proxy
script to find, as most have: detection finds none, which means no proxy
and no warning; a warning line fails the measurement.

Run by hand, with the Windows build:
    cmake --preset windows && cmake --build --preset windows --target tarlix
    python3 bench/http/proxy_detection_wine.py build-windows/tarlix.exe [--runs 10]

It prints the median, the lowest and the highest HEAD stage of each kind of
run, and the difference of the medians.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
from harness import respond  # noqa: E402

CONNECTIONS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"
# The flags of DefaultConnectionSettings: 1 direct, 8 automatic detection.
DIRECT, DETECTION = 1, 8


def set_flags(runner, flags):
    """DefaultConnectionSettings with `flags`, no fixed proxy and no script
    (as tests/e2e/test_auto_proxy.py writes it)."""
    record = b"\x46\0\0\0" + b"\0\0\0\0" + flags.to_bytes(4, "little") + b"\0" * 12
    subprocess.run(runner + ["reg", "add", CONNECTIONS, "/v", "DefaultConnectionSettings",
                             "/t", "REG_BINARY", "/d", record.hex(), "/f"],
                   check=True, capture_output=True, stdin=subprocess.DEVNULL)


def head_stage_ms(runner, binary, url, work):
    run = subprocess.run(runner + [binary, "--json", url], cwd=work, capture_output=True,
                         text=True, stdin=subprocess.DEVNULL)
    if run.returncode != 0 or "代理" in run.stderr:
        raise SystemExit(f"the run failed or warned about its proxies:\n{run.stderr}")
    return json.loads(run.stdout)["http"]["connect_time_ms"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    prefix = os.path.join(os.path.dirname(args.binary),
                          "bench-wine-prefix-proxy-detection")
    runner = [os.path.join(ROOT, "scripts", "wine-run.sh"), prefix]
    server = harness.Server({"/": respond(200, b"<html><body>detection</body></html>")})
    medians = {}
    try:
        with tempfile.TemporaryDirectory() as work:
            for name, flags in (("detection off", DIRECT), ("detection on", DIRECT | DETECTION)):
                set_flags(runner, flags)
                times = [head_stage_ms(runner, args.binary, server.url("/"), work)
                         for _ in range(args.runs)]
                medians[name] = statistics.median(times)
                print(f"{name}: median {medians[name]:.1f} ms, "
                      f"{min(times):.1f}–{max(times):.1f} ms over {args.runs} runs")
    finally:
        server.close()
        subprocess.run([runner[0], "--stop", prefix], check=False)
    print(f"detection costs {medians['detection on'] - medians['detection off']:.1f} ms a run "
          "(difference of the medians)")


if __name__ == "__main__":
    main()
