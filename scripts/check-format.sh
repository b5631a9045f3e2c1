#!/usr/bin/env bash
# Fails when clang-format would change any C++ file that git tracks (the
# generated Unicode and encoding tables excepted), naming each place. The
# layout is .clang-format's; Debian's clang-format, the one version CI has.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh format
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' ':!:src/encoding/tables/*' ':!:src/url/tables/*')
clang-format --dry-run -Werror "${files[@]}"
echo "clang-format: ${#files[@]} files as formatted"
