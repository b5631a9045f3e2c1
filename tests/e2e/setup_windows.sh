#!/usr/bin/env bash
# Prepares an end-to-end run of the Windows program under Wine:
#   tests/e2e/setup_windows.sh PYTHON CERTIFICATES PREFIX TRUST_HELPER.exe
# makes the test certificates once for the whole run in the directory
# CERTIFICATES (every test file then serves the same ones) and makes their
# authority trusted in the Wine prefix PREFIX, where the tests run the
# program; the prefix itself is made on first use by scripts/wine-run.sh.
# The prefix's Internet Settings say "no automatic proxy configuration":
# without them Wine's WinHTTP reports "Automatically detect settings" as on,
# and every run would look for a proxy script on the network (test_auto_proxy.py
# sets them in a prefix of its own).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=$1 certificates=$2 prefix=$3 helper=$4
rm -rf "$certificates"
"$python" -B "$here/certificates.py" make-certificates "$certificates"
"$here/../../scripts/wine-run.sh" "$prefix" "$helper" < "$certificates/ca.pem"
# DefaultConnectionSettings: version 0x46, a change counter, the flags (1:
# direct), and empty lengths for the fixed proxy, its exceptions and the
# script's URL.
"$here/../../scripts/wine-run.sh" "$prefix" reg add \
  'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
  /v DefaultConnectionSettings /t REG_BINARY \
  /d 460000000000000001000000000000000000000000000000 /f </dev/null >/dev/null
