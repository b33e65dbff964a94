#!/usr/bin/env bash
# Builds the web page: the plug-in and the page's host compiled by Emscripten
# to WebAssembly over WebGL 2, as a static site in build-web/ (index.html,
# page.js, style.css, zyki-web.js, zyki-web.wasm). Serve it with
# `python3 -m http.server` in build-web/ and open http://localhost:8000/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# shellcheck source=lib/jobs.sh
source scripts/lib/jobs.sh
# shellcheck source=lib/compiler-cache.sh
source scripts/lib/compiler-cache.sh
scripts/setup-web.sh
# Debian's Emscripten tools load their node modules from Debian's folder.
export NODE_PATH=/usr/share/nodejs
start=$(date +%s)
emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DZYKI_WEB_SITE="$root/build-web" > build-web-configure.log 2>&1 || { cat build-web-configure.log; exit 1; }
rm -f build-web-configure.log
cmake --build build-web/cmake -j"$jobs"
echo "build-web: the page is in build-web/ ($(( $(date +%s) - start )) s); serve it with: cd build-web && python3 -m http.server"
