#!/usr/bin/env bash
# Installs what is missing, builds tarlix with its tests and runs the whole
# suite. An optional argument names the preset: default (the plain build),
# sanitize (AddressSanitizer and UndefinedBehaviorSanitizer), windows
# (tarlix.exe cross-built with mingw-w64, its unit and end-to-end tests run
# under Wine), bench (the Release build of the benchmarks, each run once
# briefly) or fuzz (the libFuzzer targets, each run for a few seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/install-deps.sh "$preset"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
