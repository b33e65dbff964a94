#!/usr/bin/env bash
# Sets up, builds and runs every test (Linux library, tools, and the Windows DLL under wine),
# the web page in headless Chromium, then the Linux tests once more under the sanitizers.
# Ends non-zero when anything fails; prints the time of each phase at the end.
#
#   ZYKI_JOBS=N   compilers and tests at once (default: the machine's cores)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=lib/jobs.sh
source scripts/lib/jobs.sh
# shellcheck source=lib/compiler-cache.sh
source scripts/lib/compiler-cache.sh

# Tests run $jobs at a time, each with the software renderer drawing on the
# test's own thread (LP_NUM_THREADS=0): most of a GL test is compiling programs
# and first draws, which run on one thread anyway, llvmpipe counts the
# machine's cores rather than the ones we are given, and handing each draw to a
# rasterizer thread of its own costs about a tenth more on a busy machine.
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"

script_start=$(date +%s)
phases=()
phase() {
  local name="$1" start
  shift
  start=$(date +%s)
  "$@"
  phases+=("$name|$(( $(date +%s) - start ))")
}
configure() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" "$@" > "$dir-configure.log" 2>&1 || { cat "$dir-configure.log"; exit 1; }
  rm -f "$dir-configure.log"
}
run_tests() {
  (cd "$1" && shift && ctest --output-on-failure -j"$jobs" --timeout 1500 "$@")
}

phase "setup" scripts/setup.sh
phase "native configure" configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase "native build" cmake --build build -j"$jobs"
# The Windows cross-build and the wine runs are tests of this suite (tests/windows).
phase "native tests, Windows build and wine" run_tests build

# The web page: the same plug-in compiled to WebAssembly over WebGL 2, opened in
# headless Chromium for a few presets and compared with the native render. It
# runs beside the sanitizer phase: much of the browser test is waiting on the
# page, which leaves a core to the sanitizer build and its tests.
web_log="$root/build-web-test.log"
web_phase() {
  local start
  start=$(date +%s)
  scripts/build-web.sh || return 1
  echo "web build: $(( $(date +%s) - start )) s"
  start=$(date +%s)
  python3 tests/web/browser_test.py --site build-web --render build/tools/render/zyki-render || return 1
  echo "browser test: $(( $(date +%s) - start )) s"
}
web_start=$(date +%s)
web_phase > "$web_log" 2>&1 &
web_pid=$!
# Stops the web phase and what it started if the sanitizer phase fails first.
trap 'pkill -P "$web_pid" 2> /dev/null; kill "$web_pid" 2> /dev/null; true' EXIT

# The Linux tests again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the host-call fuzzer's deterministic run
# (about a million host calls, in shards that run beside the other tests).
# Any sanitizer report fails its test.
CC=clang CXX=clang++ phase "sanitizer configure" configure build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZYKI_SANITIZE=ON -DZYKI_WINDOWS_TESTS=OFF -DZYKI_BUILD_TOOLS=OFF \
  "-DZYKI_FUZZ_REPLAY_ARGS=120;65536;1;1000000" -DZYKI_FUZZ_REPLAY_SHARDS=4
phase "sanitizer build" cmake --build build-sanitize -j"$jobs"
# intercept_tls_get_addr=0: LeakSanitizer's record of glibc's dynamic TLS goes
# wrong in some process surroundings (a bogus block range, a known fault of this
# clang and glibc pairing, google/sanitizers#1322) and it crashes at exit after
# every test passed. Without the interception it no longer scans dynamic TLS
# blocks as roots, which can only add leak reports, never hide one.
export ASAN_OPTIONS=abort_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions="$root/tests/lsan-suppressions.txt":intercept_tls_get_addr=0
# Program-text tests stay with the plain build (tests/gpu/CMakeLists.txt says why).
phase "sanitizer tests and fuzz replay" run_tests build-sanitize -LE program-text
# The fuzzer's counts, from ctest's log of every test's output, shard by shard and in all.
grep -h 'host-call fuzzer: [0-9]* inputs' build-sanitize/Testing/Temporary/LastTest.log |
  awk '{ print; inputs += $3; calls += $5; frames += $8 }
       END { printf "host-call fuzzer, all shards: %d inputs, %d host calls, %d frames\n", inputs, calls, frames }'

# The web phase's own verdict, once the sanitizer phase is done.
if ! wait "$web_pid"; then
  cat "$web_log"
  echo "test.sh: the web page's build or browser test failed" >&2
  exit 1
fi
trap - EXIT
grep -E '^(web build|browser test):|mean \|diff\|' "$web_log" || true
phases+=("web build and browser test (beside the sanitizers)|$(( $(date +%s) - web_start ))")

echo
echo "test.sh: every phase passed ($jobs jobs)"
printf '%-52s %6s\n' "phase" "s"
for p in "${phases[@]}"; do printf '%-52s %6s\n' "${p%%|*}" "${p##*|}"; done
printf '%-52s %6s\n' "all, from start to end" "$(( $(date +%s) - script_start ))"
