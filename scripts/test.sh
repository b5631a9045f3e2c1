#!/usr/bin/env bash
# Installs what is missing, builds tarlix with its tests and runs the whole
# suite. An optional argument names the preset: default (the plain build) or
# sanitize (AddressSanitizer and UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
