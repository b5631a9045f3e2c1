#!/usr/bin/env bash
# Prepares an end-to-end run of the Windows program under Wine:
#   tests/e2e/setup_windows.sh PYTHON CERTIFICATES PREFIX TRUST_HELPER.exe
# makes the test certificates once for the whole run in the directory
# CERTIFICATES (every test file then serves the same ones) and makes their
# authority trusted in the Wine prefix PREFIX, where the tests run the
# program; the prefix itself is made on first use by scripts/wine-run.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=$1 certificates=$2 prefix=$3 helper=$4
rm -rf "$certificates"
"$python" -B "$here/harness.py" make-certificates "$certificates"
"$here/../../scripts/wine-run.sh" "$prefix" "$helper" < "$certificates/ca.pem"
