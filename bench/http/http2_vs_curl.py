#!/usr/bin/env python3
"""Compares one `tarlix --http2` run with the pair `curl --http2 -s -I URL` +
`curl --http2 -s -o FILE URL` on the same 100 MB page, served over HTTP/2 by
nghttpx on loopback in front of the end-to-end tests' plain server.

Run by hand, with a release build:
    cmake --preset bench && cmake --build --preset bench --target tarlix
    python3 bench/http/http2_vs_curl.py build-bench/tarlix [--runs 5] [--size-mb 100]

It prints the median wall time and the peak resident set size of tarlix and
of the curl pair (the larger of the two curl processes), the ratio of the
wall times, and the HTTP version each side spoke (both must be 2). Both
trust the test authority: tarlix through SSL_CERT_FILE, curl through
--cacert.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness  # noqa: E402
from compare_with_curl import MB, make_page, run_peak_rss, run_wall, serve_page  # noqa: E402


def versions(binary, curl, url, env, work):
    """The HTTP version each side spoke."""
    tarlix = subprocess.run([binary, "--http2", "--json", url], cwd=work, env=env,
                            capture_output=True, text=True)
    tarlix_version = json.loads(tarlix.stdout)["http"]["http_version"]
    curl_version = subprocess.run(curl + ["-o", os.devnull, "-w", "%{http_version}", url],
                                  cwd=work, env=env, capture_output=True, text=True).stdout
    return tarlix_version, curl_version


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the tarlix binary (a release build)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size-mb", type=int, default=100)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)

    env = harness.base_environment()
    env["SSL_CERT_FILE"] = harness.certificates().ca_file
    curl = ["curl", "--http2", "-s", "--cacert", harness.certificates().ca_file]
    page = make_page(args.size_mb * MB)
    with serve_page(page) as backend:
        front = harness.Http2Front(backend)
        work = tempfile.mkdtemp(prefix="tarlix-bench-")
        try:
            url = front.url("/page.html")
            spoken = versions(binary, curl, url, env, work)
            tarlix_walls, curl_walls = [], []
            tarlix_rss = curl_rss = 0
            tarlix = [binary, "--http2", url]
            curl_head = curl + ["-I", url]
            curl_get = curl + ["-o", os.path.join(work, "page.html"), url]

            def clean():
                for name in os.listdir(work):
                    os.remove(os.path.join(work, name))

            for index in range(args.runs):
                def time_tarlix():
                    tarlix_walls.append(run_wall(tarlix, work, env))

                def time_curl():
                    curl_walls.append(run_wall(curl_head, work, env) +
                                      run_wall(curl_get, work, env))

                # Alternate the order, so that neither side always runs on the
                # heels of the other's disk writes.
                for step in ((time_tarlix, time_curl) if index % 2 == 0
                             else (time_curl, time_tarlix)):
                    step()
                    clean()
                tarlix_rss = max(tarlix_rss, run_peak_rss(tarlix, work, env))
                clean()
                curl_rss = max(curl_rss, run_peak_rss(curl_head, work, env),
                               run_peak_rss(curl_get, work, env))
                clean()
        finally:
            front.close()
            shutil.rmtree(work, ignore_errors=True)
    t_wall, c_wall = statistics.median(tarlix_walls), statistics.median(curl_walls)
    print(f"HTTP/2, {args.size_mb} MB page, median of {args.runs} runs "
          f"(versions spoken: tarlix {spoken[0]}, curl {spoken[1]})")
    print(f"{'':>14} {'wall':>10} {'peak RSS':>10}")
    print(f"{'tarlix --http2':>14} {t_wall * 1000:>8.1f}ms {tarlix_rss / MB:>8.1f}MB")
    print(f"{'curl pair':>14} {c_wall * 1000:>8.1f}ms {curl_rss / MB:>8.1f}MB")
    print(f"wall ratio tarlix/curl {t_wall / c_wall:.2f}")


if __name__ == "__main__":
    main()
