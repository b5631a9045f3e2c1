#!/usr/bin/env bash
# Installs the Debian packages that building and testing tarlix need, and only
# those that are missing; does nothing when all are present. The argument
# names the build: "linux" (the default; also the sanitize and bench builds),
# "fuzz" (the same and clang with its fuzzer runtime), or "windows": the
# mingw-w64 cross compiler (POSIX threads), Wine, which runs its tests, and
# what the end-to-end tests need on the Linux side (Python, OpenSSL, nghttpx
# for an HTTP/2 server, for the DNS tests dnslib and iproute2, which give a
# private network its servers and addresses, and headless Chromium, driven
# through Selenium, which opens a snapshot as a browser reads it). The Linux
# tests also set the clock of a run with faketime; the benchmark scripts in
# bench/ read a run's peak memory and CPU time with GNU time.
set -euo pipefail

linux_packages=(
  cmake ninja-build g++ pkg-config ccache ca-certificates
  libcurl4-openssl-dev libssl-dev libfmt-dev
  libgtest-dev libbenchmark-dev nlohmann-json3-dev
  python3 python3-jsonschema python3-dnslib iproute2 openssl curl
  man-db dpkg-dev file
  libnghttp2-dev nghttp2-proxy python3-h2 faketime time
  chromium chromium-driver python3-selenium
)

case ${1:-linux} in
  linux | default | sanitize | bench)
    packages=("${linux_packages[@]}")
    ;;
  fuzz)
    packages=("${linux_packages[@]}" clang libclang-rt-14-dev)
    ;;
  format)
    # Debian's clang-format, whose one version decides the layout in CI.
    packages=(clang-format)
    ;;
  windows)
    # {fmt} and nlohmann-json are used header-only and GoogleTest is built
    # from its sources, since Debian has no mingw-w64 builds of them.
    packages=(
      cmake ninja-build ccache
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
      libfmt-dev nlohmann-json3-dev googletest
      wine64
      python3 python3-jsonschema python3-dnslib iproute2 openssl nghttp2-proxy python3-h2
      chromium chromium-driver python3-selenium
    )
    ;;
  *)
    echo "usage: $0 [linux|fuzz|windows|format]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=()
  ((EUID == 0)) || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
