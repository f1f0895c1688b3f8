#!/usr/bin/env bash
# Runs the Zebrant demo in this terminal: builds the programs if needed,
# prepares a demo home with a few menus of ordinary Linux commands, and
# starts the menu system with `zebcmd L.BAT`. Leave the main menu with Esc
# (or the right mouse button) to come back here.
#
#   ZEB_DEMO_HOME   the demo home. By default every run makes a fresh one of
#                   its own, named when the demo starts, under
#                   $XDG_RUNTIME_DIR (or $TMPDIR, or /tmp), and removes it when
#                   the demo ends. A home given here is made if it is missing
#                   and kept afterwards; an existing one must be empty or have
#                   been made by an earlier run of this script, whose files
#                   are then put back as delivered.
#   ZEB_DEMO_KEEP   1 keeps the fresh home after the demo (default: removed)
#   ZEB_DEMO_BUILD  the build directory (default build-demo in the source tree)
#   ZEB_DEMO_JOBS   parallel compile jobs (default: the number of processors)
#
# The programs see the host through a DOS view: C: is "/", and every path
# component must be a DOS 8.3 name to be written as itself. When the demo
# home's path has a component that is not (a long name, a blank, ...), the
# home is mapped as drive Z: through ZEB_DRIVES instead, so that lines 4 and
# 5 of L.BAT and line 1 of ZEBSetup.set always name it exactly.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEB_DEMO_BUILD:-$root/build-demo}
jobs=${ZEB_DEMO_JOBS:-$(nproc 2>/dev/null || echo 4)}
home=${ZEB_DEMO_HOME:-}
keep=${ZEB_DEMO_KEEP:-0}
marker=.zebrant-demo

say() { printf 'demo.sh: %s\n' "$*"; }

# The build's own lines go to a log; what shows is one line of progress that
# make ("[ 42%] ...") or ninja ("[12/80] ...") gives, or, when the output is
# no terminal, the progress lines themselves.
progress() {
  local line shown=
  while IFS= read -r line; do
    [[ "$line" =~ ^\[\ *[0-9]+(%|/[0-9]+)\] ]] || continue
    if [[ -t 1 ]]; then
      printf '\r\033[K  %s' "${line:0:76}"
      shown=1
    else
      printf '  %s\n' "$line"
    fi
  done
  if [[ -n "$shown" ]]; then printf '\r\033[K'; fi
}

# Runs a build step with its output in the log; on failure shows the log's end.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    say "failed; the end of $log:" >&2
    tail -n 40 -- "$log" >&2
    exit 1
  fi
}

if [[ -x "$root/scripts/deps.sh" ]]; then
  say "checking the Debian packages"
  "$root/scripts/deps.sh"
fi

# Build (incremental after the first time), without sanitizers and tests.
mkdir -p -- "$build"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  say "configuring the build in $build"
  logged "$build/demo-configure.log" cmake -S "$root" -B "$build" -DZEB_SANITIZE=OFF -DZEB_TESTS=OFF
fi
say "building the programs (the first build takes a few minutes)"
started=$SECONDS
if ! cmake --build "$build" -j"$jobs" 2>&1 | tee -- "$build/demo-build.log" | progress; then
  say "the build failed; the end of $build/demo-build.log:" >&2
  tail -n 40 -- "$build/demo-build.log" >&2
  exit 1
fi
say "built in $((SECONDS - started)) s"

# The demo home. Only a directory that this run made is ever removed.
made_home=
remove_made_home() {
  if [[ -n "$made_home" ]]; then
    rm -rf -- "$made_home" || say "could not remove $made_home" >&2
  fi
}
if [[ -z "$home" ]]; then
  parent=${TMPDIR:-/tmp}
  if [[ -n "${XDG_RUNTIME_DIR:-}" && -d "$XDG_RUNTIME_DIR" && -w "$XDG_RUNTIME_DIR" ]]; then
    parent=$XDG_RUNTIME_DIR
  fi
  # Eight characters: a DOS name as it is, unless another name in the parent
  # upper-cases to the same.
  home=$(mktemp -d -- "$parent/zebXXXXX")
  if [[ "$keep" != 1 ]]; then
    made_home=$home
    trap remove_made_home EXIT
  fi
elif [[ -e "$home" ]]; then
  if [[ ! -d "$home" ]]; then
    say "$home is not a directory; set ZEB_DEMO_HOME to another" >&2
    exit 1
  fi
  if [[ ! -f "$home/$marker" && -n "$(ls -A -- "$home")" ]]; then
    say "$home is not empty and was not made by this script; set ZEB_DEMO_HOME to another" >&2
    exit 1
  fi
else
  mkdir -p -- "$home"
fi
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

say "demo home: $home (DOS: $drive:$dosdir)"
if [[ -n "$made_home" ]]; then
  say "it is removed when the demo ends (ZEB_DEMO_KEEP=1 keeps it)"
fi
say "starting the menu: zebcmd L.BAT (Esc in the main menu ends it)"
export PATH="$build/bin:$PATH"
cd -- "$home"
if [[ -z "$made_home" ]]; then
  exec zebcmd L.BAT
fi
# Not exec: the home is removed after zebcmd ends.
set +e
zebcmd L.BAT
rc=$?
set -e
exit $rc
