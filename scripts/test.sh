#!/usr/bin/env bash
# Builds Zebrant with AddressSanitizer and UBSan and runs every test.
#   ZEB_BUILD_DIR  build directory (default: build-ci in the source tree)
#   ZEB_TEST_TIMEOUT  seconds per test (default 300)
#   ZEB_BUILD_JOBS    parallel compile jobs (default: the processors, at most 6)
#   ZEB_TEST_JOBS     parallel tests (default: the processors, at most 4; the
#                     pseudo-terminal tests wait for screens and dislike load)
# Exit code: ctest's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZEB_BUILD_DIR:-$root/build-ci}
cpus=$(nproc 2>/dev/null || echo 4)
build_jobs=${ZEB_BUILD_JOBS:-$((cpus < 6 ? cpus : 6))}
test_jobs=${ZEB_TEST_JOBS:-$((cpus < 4 ? cpus : 4))}

"$root/scripts/deps.sh"

cmake -S "$root" -B "$build" -DZEB_SANITIZE=ON -DZEB_TESTS=ON
cmake --build "$build" -j"$build_jobs"

# Sanitizer settings, for the tests and for the programs they start in a pty
# (those inherit the environment). LeakSanitizer stops the process with
# ptrace-like means, which some sandboxes forbid; then every program would end
# in "LeakSanitizer has encountered a fatal error". So it is tried once on a
# built test program, and leak checks are switched off (detect_leaks=0) only
# where they cannot work. ZEB_NO_LEAK_CHECK=1 switches them off by hand.
leaks=1
probe=$(find "$build/tests" -maxdepth 1 -name '*_test' -type f -perm -u+x | head -n 1)
if [[ -n "${ZEB_NO_LEAK_CHECK:-}" ]]; then
  leaks=0
elif [[ -n "$probe" ]]; then
  probe_err=$(ASAN_OPTIONS=detect_leaks=1 "$probe" --gtest_list_tests 2>&1 >/dev/null || true)
  if [[ "$probe_err" == *"LeakSanitizer has encountered a fatal error"* ||
        "$probe_err" == *"does not work under ptrace"* ]]; then
    echo "test.sh: LeakSanitizer cannot run here; leak checks off" >&2
    leaks=0
  fi
fi
export ASAN_OPTIONS="detect_leaks=$leaks:check_initialization_order=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

set +e
ctest --test-dir "$build" --output-on-failure -j"$test_jobs" --timeout "${ZEB_TEST_TIMEOUT:-300}"
rc=$?
set -e
exit $rc
