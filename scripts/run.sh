#!/usr/bin/env bash
# Installs what is missing, builds tarlix and checks the website given as the
# only argument: scripts/run.sh https://example.com/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tarlix >/dev/null
exec build/tarlix "$@"
