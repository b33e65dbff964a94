#!/usr/bin/env bash
# Sets up, builds and runs every test (Linux library, tools, and the Windows DLL under wine),
# the web page in headless Chromium, then the Linux tests once more under the sanitizers.
# Ends non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
rm -f build-configure.log
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j1 --timeout 1500)

# The web page: the same plug-in compiled to WebAssembly over WebGL 2, opened in
# headless Chromium for a few presets and compared with the native render.
scripts/build-web.sh
python3 tests/web/browser_test.py --site build-web --render build/tools/render/zyki-render

# The Linux tests again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the host-call fuzzer's deterministic run
# (about a million host calls) among them. Any sanitizer report fails its test.
CC=clang CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYKI_SANITIZE=ON \
  -DZYKI_WINDOWS_TESTS=OFF -DZYKI_BUILD_TOOLS=OFF "-DZYKI_FUZZ_REPLAY_ARGS=120;65536;1;1000000" \
  > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
rm -f build-configure.log
cmake --build build-sanitize -j"$(nproc)"
export ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions="$root/tests/lsan-suppressions.txt"
(cd build-sanitize && ctest --output-on-failure -j1 --timeout 1500 -E host_call_fuzz_replay)
# Verbose into a log, so the fuzzer's counts of calls and frames can be shown.
(cd build-sanitize && ctest -V --timeout 1500 -R host_call_fuzz_replay > fuzz-replay.log 2>&1) ||
  { cat build-sanitize/fuzz-replay.log; exit 1; }
grep -E 'host-call fuzzer|tests passed|Total Test' build-sanitize/fuzz-replay.log
