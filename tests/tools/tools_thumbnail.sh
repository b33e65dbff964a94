#!/usr/bin/env bash
# The thumbnail compiled into the library is the one the thumbnail script makes
# now: the script, run with this build's renderer and plug-in, must write the
# committed source byte for byte. When the look or the renderer changes on purpose,
# run scripts/make-thumbnail.sh and commit what it writes.
#   tools_thumbnail.sh SOURCE_DIR RENDER PLUGIN
set -euo pipefail
src="$1" render="$2" plugin="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

"$src/scripts/make-thumbnail.sh" --render "$render" --plugin "$plugin" "$scratch/ThumbnailPixels.cpp"
if ! cmp -s "$scratch/ThumbnailPixels.cpp" "$src/plugin/ThumbnailPixels.cpp"; then
  echo "FAIL: plugin/ThumbnailPixels.cpp is not what scripts/make-thumbnail.sh makes now:" >&2
  diff "$src/plugin/ThumbnailPixels.cpp" "$scratch/ThumbnailPixels.cpp" | head -n 6 >&2
  exit 1
fi
echo "OK: the committed thumbnail is the script's"
