#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: lintian
# without errors, the contents, the conffile, every manual page rendered
# without a warning, and, as root on a machine where the package is not
# installed yet, a real install (zebrant in /etc/shells, an admin's change
# to /etc/zebrant.conf kept over a reinstall), remove and purge.
# Runs unattended (no stdin needed) and installs what it needs.
#   ZEB_PKG_INSTALL  auto (default: install when root and not installed),
#                    yes (fail when it cannot), no
# The package's build takes package.sh's knobs (ZEB_DIST_DIR, ...).
# Exit code: 0 when every check passed.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
install_mode=${ZEB_PKG_INSTALL:-auto}
packages=(lintian man-db groff-base)

say() { printf 'package-check.sh: %s\n' "$*"; }
failures=0
fail() {
  say "FAILED: $*" >&2
  failures=$((failures + 1))
}

deb=$("$root/scripts/package.sh" </dev/null | tail -n 1)
changes=${deb%.deb}.changes
"$root/scripts/package-deps.sh" "${packages[@]}"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# lintian: warnings are shown, errors fail.
say "lintian $changes"
if ! lintian --fail-on error --display-info "$changes" </dev/null; then
  fail "lintian reports errors"
fi

# The contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(/etc/zebrant.conf /usr/share/zebrant/L.BAT /usr/share/zebrant/ZEBHelp.txt
          /usr/share/doc/zebrant/copyright)
programs=(zebpick zebinfo zebsetup zebhelp zebcmd zebterm)
# The start program is packaged with the tree that builds it.
[[ -f "$root/zebrant/CMakeLists.txt" ]] && programs+=(zebrant)
for p in "${programs[@]}"; do expected+=("/usr/bin/$p"); done
for f in "$root"/files/demo/*; do expected+=("/usr/share/zebrant/demo/${f##*/}"); done
pages=()
for f in "$root"/man/*.[1-8]; do
  name=${f##*/}
  pages+=("/usr/share/man/man${name##*.}/$name.gz")
done
expected+=("${pages[@]}")
for f in "${expected[@]}"; do
  grep -qxF -- "$f" "$work/contents" || fail "$f is not in the package"
done
# Uncompressed: the programs' --help names this path.
grep -qxF /usr/share/doc/zebrant/README.md "$work/contents" ||
  fail "/usr/share/doc/zebrant/README.md is not in the package"
for p in "${programs[@]}"; do
  grep -qxF -- "/usr/share/man/man1/$p.1.gz" "$work/contents" || fail "no manual page for $p"
done
say "contents: ${#expected[@]} files checked"

# The conffile, with every line a comment or empty.
dpkg-deb -e "$deb" "$work/control"
grep -qxF /etc/zebrant.conf "$work/control/conffiles" || fail "/etc/zebrant.conf is no conffile"
dpkg-deb -x "$deb" "$work/root"
if grep -vqE '^[[:space:]]*(#|$)' "$work/root/etc/zebrant.conf"; then
  fail "/etc/zebrant.conf has lines that are not comments"
fi
for script in postinst postrm; do
  [[ -f "$work/control/$script" ]] || fail "no $script"
done
grep -q 'add-shell /usr/bin/zebrant' "$work/control/postinst" || fail "postinst does not add the shell"
grep -q 'remove-shell /usr/bin/zebrant' "$work/control/postrm" || fail "postrm does not remove the shell"

# The manual pages render without a warning.
for page in "${pages[@]}"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$work/root$page" 2>&1 >/dev/null || echo "man failed")
  if [[ -n "$warnings" ]]; then
    fail "$page: $warnings"
  fi
done
say "manual pages: ${#pages[@]} rendered"

# A session of the installed zebrant in a pseudo-terminal of 80x25 (script
# gives the pty): a home made of the delivered files, the pick of the demo's
# first entry (ls -l |PAUSE), a key for the pause, Esc in the main menu. The
# listing and the pause must show, the session end with 0, the home's L.BAT
# stay as it was and the session directory be gone.
session_smoke() {
  local home dos tmp before rc
  home=$(mktemp -d /tmp/ZBCHKXXX)  # an 8.3 name, so the home lines need no alias
  tmp=$(mktemp -d)
  cp /usr/share/zebrant/demo/* /usr/share/zebrant/L.BAT /usr/share/zebrant/ZEBHelp.txt "$home/"
  dos='\TMP\'$(basename "$home" | tr a-z A-Z)
  printf '%s\r\nC011414040015050050050050050050150\r\n' "$dos" >"$home/ZEBSetup.set"
  sed -i "5s/.*/cd ${dos//\\/\\\\}\r/" "$home/L.BAT"
  before=$(md5sum <"$home/L.BAT")
  set +e
  (sleep 3; printf '\r'; sleep 1.5; printf '\r'; sleep 2; printf ' '; sleep 2; printf '\033'; sleep 3) |
    env -u XDG_RUNTIME_DIR TMPDIR="$tmp" TERM=xterm timeout 60 \
      script -qfec "stty rows 25 cols 80; exec /usr/bin/zebrant --home '$home'" /dev/null >"$work/session" 2>&1
  rc=$?
  set -e
  [[ $rc -eq 0 ]] || fail "the zebrant session ended with $rc"
  grep -aq 'ZEBHelp.txt' "$work/session" || fail "the session did not show the listing of the demo's first entry"
  grep -aq 'Press any key to continue' "$work/session" || fail "the session did not pause after the listing"
  [[ "$(md5sum <"$home/L.BAT")" == "$before" ]] || fail "the session changed the home's L.BAT"
  [[ -z "$(ls -A "$tmp")" ]] || fail "the session directory was left in $tmp"
  rm -rf -- "$home" "$tmp"
  say "a zebrant session ran a pick of the demo home"
}

# A real install, remove and purge.
can_install=1
why=
if [[ "$install_mode" == no ]]; then
  can_install=0 why="ZEB_PKG_INSTALL=no"
elif [[ $(id -u) -ne 0 ]]; then
  can_install=0 why="not root"
else
  # An install of the admin's own is left alone.
  status=$(dpkg-query -W -f='${Status}' zebrant 2>/dev/null || true)
  if [[ -n "$status" && "$status" != *" not-installed" ]]; then
    can_install=0 why="zebrant is on this machine already ($status)"
  fi
fi
if ((can_install == 0)); then
  if [[ "$install_mode" == yes ]]; then
    fail "cannot install the package: $why"
  else
    say "install check skipped: $why"
  fi
else
  say "installing $deb"
  export DEBIAN_FRONTEND=noninteractive
  dpkg -i "$deb" </dev/null || fail "dpkg -i failed"
  for p in "${programs[@]}"; do
    [[ -x "/usr/bin/$p" ]] || fail "/usr/bin/$p is not installed"
  done
  grep -qxF /usr/bin/zebrant /etc/shells || fail "/usr/bin/zebrant is not in /etc/shells"
  # An installed program runs: without a terminal it refuses with status 1.
  set +e
  out=$(/usr/bin/zebterm </dev/null 2>&1)
  rc=$?
  set -e
  [[ $rc -eq 1 && "$out" == *"must be run on a terminal"* ]] ||
    fail "/usr/bin/zebterm without a terminal: status $rc, \"$out\""
  [[ " ${programs[*]} " == *" zebrant "* ]] && session_smoke
  # --version and --help (the six through platform/options.h, zebrant by
  # its own): the version, and the README where the package put it.
  version=$(dpkg-deb -f "$deb" Version)
  for p in "${programs[@]}"; do
    [[ "$p" == zebrant || -f "$root/platform/options.h" ]] || continue
    out=$("/usr/bin/$p" --version </dev/null 2>&1) || fail "$p --version ended with $?"
    [[ "$out" == *" $version"* ]] || fail "$p --version says \"$out\", not $version"
    out=$("/usr/bin/$p" --help </dev/null 2>&1) || fail "$p --help ended with $?"
    [[ "$out" == *"/usr/share/doc/zebrant/README.md"* ]] || fail "$p --help does not name the installed README"
  done
  man -w zebpick >/dev/null 2>&1 || fail "man does not find zebpick(1)"
  man -w 5 zebrant-files >/dev/null 2>&1 || fail "man does not find zebrant-files(5)"
  # An admin's change to the conffile survives a reinstall.
  echo '# changed by the admin' >>/etc/zebrant.conf
  dpkg -i "$deb" </dev/null || fail "dpkg -i over the installed package failed"
  grep -qxF '# changed by the admin' /etc/zebrant.conf || fail "the change to /etc/zebrant.conf was lost"
  grep -qxF /usr/bin/zebrant /etc/shells || fail "/usr/bin/zebrant left /etc/shells on a reinstall"
  dpkg -r zebrant </dev/null || fail "dpkg -r failed"
  ! grep -qxF /usr/bin/zebrant /etc/shells || fail "/usr/bin/zebrant is still in /etc/shells after dpkg -r"
  [[ ! -e /usr/bin/zebpick ]] || fail "/usr/bin/zebpick is still there after dpkg -r"
  [[ -e /etc/zebrant.conf ]] || fail "dpkg -r removed the conffile"
  dpkg -P zebrant </dev/null || fail "dpkg -P failed"
  [[ ! -e /etc/zebrant.conf ]] || fail "/etc/zebrant.conf is still there after the purge"
  say "installed, reinstalled, removed and purged"
fi

if ((failures > 0)); then
  say "$failures check(s) failed"
  exit 1
fi
say "all checks passed"
