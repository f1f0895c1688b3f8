#!/usr/bin/env bash
# Installs the Debian packages named as arguments, those that are missing,
# with apt-get: as root directly, otherwise through sudo. Runs unattended
# (no stdin needed). Used by deps.sh, package.sh and package-check.sh.
#   scripts/package-deps.sh debhelper lintian ...
set -euo pipefail

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "package-deps.sh: not a Debian system; needed: $*" >&2
  exit 1
fi

missing=()
for p in "$@"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$p")
  fi
done
((${#missing[@]} == 0)) && exit 0

echo "package-deps.sh: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  # Without a terminal sudo must not wait for a password.
  if [[ -t 0 ]]; then as_root=(sudo); else as_root=(sudo -n); fi
else
  echo "package-deps.sh: missing ${missing[*]}, and neither root nor sudo" >&2
  exit 1
fi

# sudo resets the environment, so the front end is given on the command line.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
"${as_root[@]}" "${apt[@]}" update </dev/null
"${as_root[@]}" "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
