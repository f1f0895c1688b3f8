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

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "deps.sh: all packages present"
  exit 0
fi

echo "deps.sh: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  # Without a terminal sudo must not wait for a password.
  if [[ -t 0 ]]; then as_root=(sudo); else as_root=(sudo -n); fi
else
  echo "deps.sh: missing ${missing[*]}, and neither root nor sudo" >&2
  exit 1
fi

# sudo resets the environment, so the front end is given on the command line.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
"${as_root[@]}" "${apt[@]}" update </dev/null
"${as_root[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
