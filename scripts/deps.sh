#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and benchmark Zebrant
# (less: the pager the help bench compares ZEBHelp with), if any are
# missing. Runs unattended (no stdin needed); as root it uses apt-get
# directly, otherwise through sudo.
set -euo pipefail

# clang and its run-time libraries (libFuzzer) build the fuzz targets.
packages=(cmake g++ make pkg-config libgtest-dev googletest libvterm-dev less clang libclang-rt-dev)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "deps.sh: not a Debian system; needed: ${packages[*]}" >&2
  # Good enough if the tools and libraries are already there.
  if command -v cmake >/dev/null && command -v g++ >/dev/null && command -v make >/dev/null &&
     command -v pkg-config >/dev/null && pkg-config --exists vterm; then
    exit 0
  fi
  exit 1
fi

# The install itself is shared with the package scripts.
exec "$(dirname "${BASH_SOURCE[0]}")/package-deps.sh" "${packages[@]}"
