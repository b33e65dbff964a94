#!/usr/bin/env bash
# Renders the same frames with the Linux library (natively) and with the Windows DLL (the
# Windows renderer under wine), both on the host clock the renderer drives, and compares them.
#
#   compare-frames.sh <wine prefix> <linux renderer> <linux library> <windows renderer.exe> <dll>
#                     <frame diff tool> <output folder> <frames> [renderer options...]
set -euo pipefail

prefix=$1 linux_render=$2 linux_lib=$3 windows_render=$4 dll=$5 frame_diff=$6 out=$7 frames=$8
shift 8
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
echo "--- Linux library:"
"$linux_render" --plugin "$linux_lib" --frames "$frames" --out "$out/linux" --quiet "$@"
echo "--- Windows DLL under wine:"
"$here/wine-run.sh" "$prefix" "$windows_render" --plugin "$dll" --frames "$frames" --out "$out/windows" --quiet "$@" |
  tr -d '\r'

names=()
for ((f = 0; f < frames; ++f)); do names+=("$(printf 'frame_%05d.png' "$f")"); done
echo "--- Windows frames against Linux frames:"
"$frame_diff" "$out/linux" "$out/windows" "${names[@]}"
