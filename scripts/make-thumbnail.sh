#!/usr/bin/env bash
# Makes the picture a host's effect browser shows for the plug-in (FFGL's thumbnail)
# with our own offline renderer, and writes it as the PNG file the build turns into the
# library's pixel array (cmake/ThumbnailSource.cmake). The look: the built-in full-frame
# scene cut into big blocks, most of them thrown, keyed to black and white; the tile is
# small, so the blocks must be big to read.
#
#   scripts/make-thumbnail.sh [--render PATH] [--plugin PATH] [OUT.png]
#     --render   zyki-render to use (default build/tools/render/zyki-render)
#     --plugin   the plug-in library it loads (default build/Zyki_Tessaglide.so)
#     OUT.png    where the picture goes (default plugin/Thumbnail.png)
# The size and look are fixed here; change them here and run the script again.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
render=$root/build/tools/render/zyki-render
plugin=$root/build/Zyki_Tessaglide.so
out=$root/plugin/Thumbnail.png
while [ $# -gt 0 ]; do
  case "$1" in
    --render) render=$2; shift 2 ;;
    --plugin) plugin=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "make-thumbnail: unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) out=$1; shift ;;
  esac
done
[ -x "$render" ] || { echo "make-thumbnail: no renderer at $render (build zyki-render first)" >&2; exit 1; }
[ -f "$plugin" ] || { echo "make-thumbnail: no plug-in at $plugin" >&2; exit 1; }

width=160 height=90 frames=12
look=(--scene fullframe --set Block=0.15 --set Amount=0.9)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$render" --plugin "$plugin" "${look[@]}" --size "${width}x${height}" --frames "$frames" --fps 30 \
  --background black --quiet --out "$work/frames"
last=$(printf '%s/frames/frame_%05d.png' "$work" $((frames - 1)))
ffmpeg -v error -i "$last" -f rawvideo -pix_fmt rgba "$work/picture.rgba"
bytes=$(stat -c %s "$work/picture.rgba")
[ "$bytes" -eq $((width * height * 4)) ] ||
  { echo "make-thumbnail: the picture has $bytes bytes, expected $((width * height * 4))" >&2; exit 1; }

# The build reads the picture with CMake alone, which cannot inflate: pixels stored
# (deflate level 0) in unfiltered RGBA rows.
ffmpeg -v error -f rawvideo -pix_fmt rgba -s "${width}x${height}" -i "$work/picture.rgba" \
  -c:v png -pred none -compression_level 0 -frames:v 1 "$work/out.png"
mv "$work/out.png" "$out"
echo "make-thumbnail: ${width}x${height} written to $out"
