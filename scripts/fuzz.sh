#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp) with clang's libFuzzer, ASan and
# UBSan in a build directory of their own, and runs each for a bounded time
# from its seeds in fuzz/corpus/<target>/. Fails when a target crashes, hangs
# or a sanitizer reports; the input that did it is kept in the artifacts
# directory, and `<target> <file>` runs it again.
#   ZEB_FUZZ_BUILD    build directory (default: build-fuzz in the source tree)
#   ZEB_FUZZ_SECONDS  seconds per target (default 20)
#   ZEB_FUZZ_TARGETS  the targets to run, blank-separated (default: all)
#   ZEB_FUZZ_CXX      the clang C++ compiler (default clang++)
#   ZEB_BUILD_JOBS    parallel compile jobs (default: the processors, at most 6)
#   ZEB_NO_LEAK_CHECK 1: no leak checks (where LeakSanitizer cannot run)
# The seed directories are only read; what a run finds beyond them goes to a
# temporary directory that the script removes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEB_FUZZ_BUILD:-$root/build-fuzz}
seconds=${ZEB_FUZZ_SECONDS:-20}
cxx=${ZEB_FUZZ_CXX:-clang++}
cpus=$(nproc 2>/dev/null || echo 4)
build_jobs=${ZEB_BUILD_JOBS:-$((cpus < 6 ? cpus : 6))}

say() { printf 'fuzz.sh: %s\n' "$*"; }

"$root/scripts/deps.sh"

# Optimised a little, as fuzzing is usually done (many more inputs a second),
# with the assertions kept and symbols for the reports.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DZEB_FUZZ=ON -DZEB_TESTS=OFF \
  -DZEB_SANITIZE=OFF -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_FLAGS="-O1 -g" >/dev/null
targets=${ZEB_FUZZ_TARGETS:-$(cd "$root/fuzz" && ls -1 -- *_fuzz.cpp | sed 's/\.cpp$//' | tr '\n' ' ')}
# shellcheck disable=SC2086  # the targets are words
cmake --build "$build" -j"$build_jobs" --target $targets

artifacts=$build/artifacts
mkdir -p -- "$artifacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/zebfuzz-corpus-XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# The sanitizers stop at the first report, whoever made it.
leaks=1
if [[ -n "${ZEB_NO_LEAK_CHECK:-}" ]]; then leaks=0; fi
export ASAN_OPTIONS="check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

failed=()
for t in $targets; do
  bin=$build/fuzz/$t
  seeds=$root/fuzz/corpus/$t
  mkdir -p -- "$work/$t"
  log=$work/$t.log
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks="$leaks"
        -artifact_prefix="$artifacts/$t-" -print_final_stats=1 "$work/$t")
  if [[ -d "$seeds" ]]; then args+=("$seeds"); fi
  set +e
  "$bin" "${args[@]}" >"$log" 2>&1 </dev/null
  rc=$?
  set -e
  if [[ $rc -ne 0 ]] && grep -q "LeakSanitizer has encountered a fatal error\|does not work under ptrace" "$log" &&
     [[ $leaks -eq 1 ]]; then
    say "$t: LeakSanitizer cannot run here; again without leak checks" >&2
    leaks=0
    args=("${args[@]/-detect_leaks=1/-detect_leaks=0}")
    set +e
    "$bin" "${args[@]}" >"$log" 2>&1 </dev/null
    rc=$?
    set -e
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(sed -n 's/.*DONE *cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [[ $rc -eq 0 ]]; then
    say "$t: ${runs:-?} inputs in ${seconds} s, no fault (coverage ${cov:-?})"
  else
    say "$t: FAILED (exit $rc); the end of its log:" >&2
    tail -n 60 -- "$log" >&2
    say "$t: the input is in $artifacts/" >&2
    failed+=("$t")
  fi
done

if ((${#failed[@]} > 0)); then
  say "faults in: ${failed[*]}" >&2
  exit 1
fi
