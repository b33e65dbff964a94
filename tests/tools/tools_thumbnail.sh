#!/usr/bin/env bash
# The thumbnail compiled into the library is the one the thumbnail script makes
# now: the script, run with this build's renderer and plug-in, must write the
# committed picture, pixel for pixel (the file's bytes may differ with the PNG
# writer's version; the build reads only the pixels). When the look or the renderer
# changes on purpose, run scripts/make-thumbnail.sh and commit what it writes.
#   tools_thumbnail.sh SOURCE_DIR RENDER PLUGIN
set -euo pipefail
src="$1" render="$2" plugin="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
committed="$src/plugin/Thumbnail.png"

"$src/scripts/make-thumbnail.sh" --render "$render" --plugin "$plugin" "$scratch/Thumbnail.png"
pixels() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgba "$2"; }
pixels "$committed" "$scratch/committed.rgba"
pixels "$scratch/Thumbnail.png" "$scratch/made.rgba"
if ! cmp -s "$scratch/committed.rgba" "$scratch/made.rgba"; then
  echo "FAIL: plugin/Thumbnail.png is not what scripts/make-thumbnail.sh makes now:" >&2
  cmp "$scratch/committed.rgba" "$scratch/made.rgba" | head -n 1 >&2 || true
  exit 1
fi
# What the script writes must also be a picture the build can read.
cmake -DPICTURE="$scratch/Thumbnail.png" -DSOURCE="$scratch/ThumbnailPixels.cpp" \
  -P "$src/cmake/ThumbnailSource.cmake"
echo "OK: the committed thumbnail is the script's"
