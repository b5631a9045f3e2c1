#!/usr/bin/env bash
# Installs what is missing, builds tarlix with its tests and runs the whole
# suite. An optional argument names the preset: default (the plain build),
# sanitize (AddressSanitizer and UndefinedBehaviorSanitizer) or windows
# (tarlix.exe cross-built with mingw-w64, its unit and end-to-end tests run
# under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
if [[ $preset == windows ]]; then
  scripts/install-deps.sh windows
else
  scripts/install-deps.sh
fi
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
