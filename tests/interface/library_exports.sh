#!/usr/bin/env bash
# The library exports exactly plugMain and SetLogCallback, and is named without a lib prefix.
set -euo pipefail
lib="$1"
[ "$(basename "$lib")" = "Zyki_Tessaglide.so" ] || { echo "unexpected name: $lib"; exit 1; }
exports=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | grep -v -E '^(_edata|_end|__bss_start|_init|_fini)$' | sort | tr '\n' ' ')
echo "exports: $exports"
[ "$exports" = "SetLogCallback plugMain " ] || { echo "expected exactly plugMain and SetLogCallback"; exit 1; }
