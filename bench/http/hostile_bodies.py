#!/usr/bin/env python3
"""Peak memory and the time from the GET line to the failure line of runs
against bodies that never end: a chunked body whose trailer never ends (as
fast as the connection takes it, and a line every 50 ms), beside an endless
body of data for comparison.

Run by hand, with a release build:
    cmake --preset bench && cmake --build --preset bench --target tarlix
    python3 bench/http/hostile_bodies.py build-bench/tarlix [--runs 3]

For each case it prints the largest peak resident set size, the longest
time from "📤 发送HTTP GET请求" to "❌ 执行失败" (the body limit is 10 s, and
0.5 s more is allowed), and the cause the last run gave. The trailer is
bounded at 300 KiB, so memory stays that of any endless body.
"""

import argparse
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402

MB = 1024 * 1024
LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] \[[A-Z]+\] \[tarlix\] - (.*)$")


def one_run(binary, handler):
    """(peak RSS in bytes, seconds from the GET line to the failure line,
    the last cause line, files left) of one run."""
    with harness.Server({"/": handler}) as server:
        work = tempfile.mkdtemp(prefix="tarlix-bench-")
        try:
            report = os.path.join(work, "rusage.txt")
            done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, binary, "-v",
                                   server.url("/")], cwd=work, env=harness.base_environment(),
                                  capture_output=True, timeout=60)
            with open(report) as f:
                rss = int(f.read().split()[-1]) * 1024
            stamps, cause = {}, ""
            for line in done.stderr.decode("utf-8", "replace").splitlines():
                match = LINE.match(line)
                if not match:
                    continue
                when = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S.%f")
                message = match.group(2)
                if message.startswith("📤"):
                    stamps["get"] = when
                elif message.startswith("❌"):
                    stamps["failed"] = when
                elif message.startswith("   "):
                    cause = message.strip()
            elapsed = (stamps["failed"] - stamps["get"]).total_seconds() \
                if {"get", "failed"} <= stamps.keys() else float("nan")
            left = [n for n in os.listdir(work) if n != "rusage.txt"]
            return rss, elapsed, cause, left
        finally:
            shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the tarlix binary (a release build)")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)

    cases = (("endless trailer", harness.endless_trailer(0)),
             ("trailer, a line per 50 ms", harness.endless_trailer(0.05)),
             ("endless body (length)", harness.endless_body("length")))
    print(f"{'case':<28} {'peak RSS':>9} {'GET→failure':>12}  cause")
    for name, handler in cases:
        results = [one_run(binary, handler) for _ in range(args.runs)]
        rss = max(r[0] for r in results)
        elapsed = max(r[1] for r in results)
        left = [n for r in results for n in r[3]]
        print(f"{name:<28} {rss / MB:>7.1f}MB {elapsed:>11.3f}s  {results[-1][2]}"
              + (f"  LEFT: {left}" if left else ""))


if __name__ == "__main__":
    main()
