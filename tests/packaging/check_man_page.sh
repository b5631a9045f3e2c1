#!/usr/bin/env bash
# The manual page renders without a warning and holds every section and
# option: check_man_page.sh <configured tarlix.1>
set -euo pipefail
page=$1
warnings=$(MANWIDTH=100 man --warnings=all -l "$page" 2>&1 >/dev/null)
if [[ -n "$warnings" ]]; then
  echo "man reports: $warnings" >&2
  exit 1
fi
text=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
for expected in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES \
                --help --version --verbose --json --dns-trace --snapshot-dir TARLIX_LOG NO_PROXY; do
  if ! grep -qF -- "$expected" <<<"$text"; then
    echo "missing from the rendered page: $expected" >&2
    exit 1
  fi
done
if grep -qF '@' <<<"$(head -n 1 "$page")"; then
  echo "the version was not filled in: $(head -n 1 "$page")" >&2
  exit 1
fi
