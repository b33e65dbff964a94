#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows: build-windows/Zyki_Tessaglide.dll, plus the
# Windows builds of the host tools that the wine tests run. Installs what it needs, builds a
# static GLEW and libspng from Debian's source packages once (kept in build-windows/glew-prefix
# and build-windows/render-deps), then builds the project with the MinGW-w64 toolchain. Run it again to rebuild incrementally.
#
#   scripts/build-windows.sh [build-dir]        (default: build-windows next to this script's repo)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
# shellcheck source=lib/compiler-cache.sh
source "$root/scripts/lib/compiler-cache.sh"
out=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
triple=x86_64-w64-mingw32

"$root/scripts/setup-windows.sh"

# --- GLEW, static, from Debian's source package -------------------------------------------
glew_prefix=$out/glew-prefix
if [ ! -f "$glew_prefix/lib/libglew32.a" ] || [ ! -f "$glew_prefix/include/GL/glew.h" ]; then
  echo "build-windows: building static GLEW for Windows"
  src_dir=$out/glew-src
  rm -rf "$src_dir" "$glew_prefix"
  mkdir -p "$src_dir"
  (cd "$src_dir" && apt-get source -qq glew > apt-source.log 2>&1) || {
    cat "$src_dir/apt-source.log" >&2
    exit 1
  }
  glew_tree=$(find "$src_dir" -mindepth 1 -maxdepth 1 -type d -name 'glew-*' | head -n 1)
  grep -q '^GLEW_MAJOR = 2' "$glew_tree/config/version" && grep -q '^GLEW_MINOR = 2' "$glew_tree/config/version" || {
    echo "build-windows: Debian's GLEW source is not version 2.2" >&2
    exit 1
  }
  mkdir -p "$glew_prefix/lib" "$glew_prefix/include/GL"
  # GLEW_STATIC: no dllimport/dllexport, the library goes inside the plug-in.
  # GLEW_NO_GLU: glu32 is not needed and its header is not shipped.
  $triple-gcc -O2 -DGLEW_STATIC -DGLEW_NO_GLU -I"$glew_tree/include" -c "$glew_tree/src/glew.c" \
    -o "$src_dir/glew.o"
  $triple-ar rcs "$glew_prefix/lib/libglew32.a" "$src_dir/glew.o"
  cp "$glew_tree/include/GL/glew.h" "$glew_tree/include/GL/wglew.h" "$glew_prefix/include/GL/"
  cp "$glew_tree/LICENSE.txt" "$glew_prefix/"
fi

# --- The renderer's libraries: libspng from Debian's source package, zlib and CLI11 --------
# The Windows renderer writes the PNG frames the wine tests compare; it reads and writes them
# with the same library as on Linux, built here as a static library (one C file).
deps=$out/render-deps
if [ ! -f "$deps/lib/libspng.a" ] || [ ! -f "$deps/include/CLI/CLI.hpp" ]; then
  echo "build-windows: building static libspng for Windows"
  src_dir=$out/spng-src
  rm -rf "$src_dir" "$deps"
  mkdir -p "$src_dir" "$deps/lib" "$deps/include"
  (cd "$src_dir" && apt-get source -qq libspng > apt-source.log 2>&1) || {
    cat "$src_dir/apt-source.log" >&2
    exit 1
  }
  spng_tree=$(find "$src_dir" -mindepth 1 -maxdepth 1 -type d -name 'libspng-*' | head -n 1)
  $triple-gcc -O2 -DSPNG_STATIC -c "$spng_tree/spng/spng.c" -o "$src_dir/spng.o"
  $triple-ar rcs "$deps/lib/libspng.a" "$src_dir/spng.o"
  cp "$spng_tree/spng/spng.h" "$deps/include/"
  cp "$spng_tree/LICENSE" "$deps/LICENSE.spng" 2>/dev/null || true
  cp /usr/$triple/lib/libz.a "$deps/lib/"
  cp -r /usr/include/CLI "$deps/include/"
fi

# --- The project ---------------------------------------------------------------------------
if [ "${ZYKI_GLEW_ONLY:-0}" = 1 ]; then exit 0; fi
cmake -S "$root" -B "$out" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DZYKI_GLEW_ROOT="$glew_prefix" \
  -DZYKI_RENDER_DEPS_ROOT="$deps" \
  -DZYKI_BUILD_TESTS=ON \
  > "$out/configure.log" || {
  cat "$out/configure.log" >&2
  exit 1
}
cmake --build "$out" -j "$jobs"

dll=$out/Zyki_Tessaglide.dll
[ -f "$dll" ] || { echo "build-windows: $dll was not built" >&2; exit 1; }
echo "build-windows: $dll"
