#!/usr/bin/env bash
# Runs the Zebrant demo in this terminal: builds the programs if needed,
# prepares a demo home with a few menus of ordinary Linux commands, and
# starts the menu system with `zebcmd L.BAT`. Leave the main menu with Esc
# (or the right mouse button) to come back here.
#
#   ZEB_DEMO_HOME   the demo home (default /tmp/zebdemo); made afresh on every
#                   run. An existing directory is only replaced when an
#                   earlier run of this script made it.
#   ZEB_DEMO_BUILD  the build directory (default build-demo in the source tree)
#
# The programs see the host through a DOS view: C: is "/", and every path
# component must be a DOS 8.3 name to be written as itself. When the demo
# home's path has a component that is not (a long name, a blank, ...), the
# home is mapped as drive Z: through ZEB_DRIVES instead, so that lines 4 and
# 5 of L.BAT and line 1 of ZEBSetup.set always name it exactly.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEB_DEMO_BUILD:-$root/build-demo}
home=${ZEB_DEMO_HOME:-/tmp/zebdemo}
marker=.zebrant-demo

if [[ -x "$root/scripts/deps.sh" ]]; then
  "$root/scripts/deps.sh"
fi

# Build (incremental after the first time), without sanitizers and tests.
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DZEB_SANITIZE=OFF -DZEB_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 4)" >/dev/null

# A fresh demo home.
if [[ -e "$home" ]]; then
  if [[ ! -f "$home/$marker" ]]; then
    echo "demo.sh: $home exists and was not made by this script; set ZEB_DEMO_HOME" >&2
    exit 1
  fi
  rm -rf -- "$home"
fi
mkdir -p -- "$home"
touch -- "$home/$marker"
cp -- "$root"/files/demo/* "$home/"
cp -- "$root/files/L.BAT" "$home/"
if [[ -f "$root/files/ZEBHelp.txt" ]]; then
  cp -- "$root/files/ZEBHelp.txt" "$home/"
fi
home=$(cd -- "$home" && pwd -P)

# Whether a host name is a DOS 8.3 name once upper-cased, and no other name
# in its directory upper-cases to the same (that one would get an alias).
dos_char="[A-Z0-9!#\$%&'()@^_\`{}~-]"
dos_name="^${dos_char}{1,8}(\.${dos_char}{1,3})?\$"
valid83() {
  local name=$1 parent=$2 up same
  up=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
  [[ "$up" =~ $dos_name ]] || return 1
  same=$(ls -1A -- "$parent" | tr 'a-z' 'A-Z' | grep -cxF -- "$up" || true)
  [[ "$same" == 1 ]]
}

drive=C
dosdir=
parent=/
IFS=/ read -r -a parts <<<"${home#/}"
for part in "${parts[@]}"; do
  [[ -z "$part" ]] && continue
  if ! valid83 "$part" "$parent"; then
    dosdir=
    drive=
    break
  fi
  dosdir+="\\$(printf '%s' "$part" | tr 'a-z' 'A-Z')"
  parent="$parent$part/"
done
if [[ -z "$drive" ]]; then
  if [[ ";${ZEB_DRIVES:-}" == *";Z="* ]]; then
    echo "demo.sh: $home is no 8.3 path and ZEB_DRIVES already maps Z:" >&2
    exit 1
  fi
  drive=Z
  export ZEB_DRIVES="Z=$home${ZEB_DRIVES:+;$ZEB_DRIVES}"
fi
[[ -z "$dosdir" ]] && dosdir='\'

# Lines 4 and 5 of L.BAT, line 1 and column 1 of line 2 of ZEBSetup.set.
export ZEB_DEMO_DRIVE=$drive ZEB_DEMO_DIR=$dosdir
awk 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") }
     NR == 4 { $0 = ENVIRON["ZEB_DEMO_DRIVE"] ":" }
     NR == 5 { $0 = "cd " ENVIRON["ZEB_DEMO_DIR"] }
     { print }' "$root/files/L.BAT" >"$home/L.BAT"
awk 'BEGIN { ORS = "\r\n" } { sub(/\r$/, "") }
     NR == 1 { $0 = ENVIRON["ZEB_DEMO_DIR"] }
     NR == 2 { $0 = ENVIRON["ZEB_DEMO_DRIVE"] substr($0, 2) }
     { print }' "$root/files/demo/ZEBSetup.set" >"$home/ZEBSetup.set"
unset ZEB_DEMO_DRIVE ZEB_DEMO_DIR

echo "Zebrant demo home: $home (DOS: $drive:$dosdir)"
export PATH="$build/bin:$PATH"
cd -- "$home"
exec zebcmd L.BAT
