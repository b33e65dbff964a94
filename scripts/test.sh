#!/usr/bin/env bash
# Sets up, builds and runs every test (Linux library, tools, and the Windows DLL under wine).
# Ends non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
rm -f build-configure.log
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j1 --timeout 1500
