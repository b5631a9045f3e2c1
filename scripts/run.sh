#!/usr/bin/env bash
# Installs what is missing, builds tarlix and checks the website given as the
# only argument: scripts/run.sh https://www.example.com/
# The snapshot file lands in the directory the command was started from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
(
  cd "$root"
  cmake --preset default >/dev/null
  cmake --build --preset default --target tarlix >/dev/null
)
exec "$root/build/tarlix" "$@"
