#!/usr/bin/env bash
# Builds Zebrant without sanitizers (Release) and runs the launcher bench,
# which compares ZEBPICK with `dialog --menu`, also on a quiet and a busy
# disk; dialog is installed here if it is missing (the tests never need it).
#   ZEB_BENCH_BUILD  build directory (default build-bench in the source tree)
#   ZEB_BENCH_BIN    measure the programs of another build (its bin directory)
#   TMPDIR           where the bench works: the disk measured (default /tmp)
#   $1               rounds (default 15)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEB_BENCH_BUILD:-$root/build-bench}

if [[ -x "$root/scripts/deps.sh" ]]; then
  "$root/scripts/deps.sh"
fi
if ! command -v dialog >/dev/null 2>&1; then
  if [[ $(id -u) -eq 0 ]]; then as_root=(); else as_root=(sudo -n); fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends dialog </dev/null ||
    echo "bench-launcher.sh: dialog could not be installed; the bench runs without it" >&2
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEB_SANITIZE=OFF -DZEB_TESTS=ON >/dev/null
cmake --build "$build" -j"${ZEB_BUILD_JOBS:-$(nproc 2>/dev/null || echo 4)}" \
  --target launcher_bench zebpick zebcmd >/dev/null
"$build/bench/launcher_bench" "${1:-15}"
