#!/usr/bin/env python3
"""CPU time of whole runs against a server on loopback whose final response
head is plain, beside heads of about 300 KiB that make the security-header
checks work hardest: the heads of bench/report/security_headers_bench.cpp
(three Content-Security-Policy fields of distinct directive names, three
X-Frame-Options fields of distinct values, three Strict-Transport-Security
fields that a quoted string joins into one value of distinct directive
names).

Run by hand, with a release build:
    cmake --preset bench && cmake --build --preset bench --target tarlix
    python3 bench/report/hostile_heads.py build-bench/tarlix [--runs 5]

For each head it prints the median user + system CPU time of a run (over
https, where Strict-Transport-Security counts), its difference from the
plain head's, the size of the head, and the header's assessment in the JSON
document, which shows that the whole head arrived and was read.
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import harness  # noqa: E402

PAGE = b"<html><head></head><body>ok</body></html>"
# A little under libcurl's 100 KiB for one header line, and three of them a
# little under its 300 KiB for a whole head.
FIELD_VALUE_BYTES = 100 * 1024 - 512


def distinct_names():
    """a, b, …, z, ba, bb, …: a new name each time."""
    n = 0
    while True:
        name, m = "", n
        while True:
            name = chr(ord("a") + m % 26) + name
            m //= 26
            if m == 0:
                break
        yield name
        n += 1


def filled(start, prefix, separator, names):
    value = start
    while len(value) < FIELD_VALUE_BYTES:
        value += prefix + next(names) + separator
    return value


def plain():
    return [("Strict-Transport-Security", "max-age=31536000; includeSubDomains"),
            ("Content-Security-Policy",
             "default-src 'self'; script-src 'self' 'nonce-r4nd0m'; frame-ancestors 'none'"),
            ("X-Content-Type-Options", "nosniff"),
            ("X-Frame-Options", "DENY"),
            ("Referrer-Policy", "strict-origin-when-cross-origin")]


def csp_unique_directives():
    names = distinct_names()
    return [("Content-Security-Policy", filled("script-src 'self'; ", "", ";", names))
            for _ in range(3)]


def xfo_distinct_values():
    names = distinct_names()
    return [("X-Frame-Options", filled("", "v", ", ", names) + "deny") for _ in range(3)]


def hsts_long_value():
    names = distinct_names()
    fields = []
    for field in range(3):
        value = filled("max-age=31536000" if field == 0 else '"', "; x", "", names)
        if field < 2:
            value += "; q" + next(names) + '="'  # the next field closes the quote
        fields.append(("Strict-Transport-Security", value))
    return fields


CASES = (("plain", plain, "content-security-policy"),
         ("csp_unique_directives", csp_unique_directives, "content-security-policy"),
         ("xfo_distinct_values", xfo_distinct_values, "x-frame-options"),
         ("hsts_long_value", hsts_long_value, "strict-transport-security"))


def one_run(binary, url):
    """(CPU seconds, the JSON document) of one run."""
    work = tempfile.mkdtemp(prefix="tarlix-bench-")
    try:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        done = subprocess.run([binary, "--json", url], cwd=work, env=harness.base_environment(),
                              capture_output=True, timeout=120)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        return cpu, json.loads(done.stdout)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary", help="the tarlix binary (a release build)")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)

    print(f"{'head':<24} {'head bytes':>10} {'CPU (median)':>13} {'over plain':>11}  assessment")
    plain_cpu = None
    for name, make, header in CASES:
        fields = make()
        size = sum(len(n) + 2 + len(v) + 2 for n, v in fields)
        with harness.Server({"/": harness.respond(200, PAGE, fields)}, tls=True) as server:
            results = [one_run(binary, server.url("/")) for _ in range(args.runs)]
        cpu = statistics.median(r[0] for r in results)
        plain_cpu = cpu if plain_cpu is None else plain_cpu
        entry = results[-1][1]["security_headers"][header]
        received = len(entry["value"] or "")
        print(f"{name:<24} {size:>10} {cpu * 1000:>11.1f}ms {(cpu - plain_cpu) * 1000:>9.1f}ms"
              f"  {header} {entry['assessment']} ({received} bytes received)")


if __name__ == "__main__":
    main()
