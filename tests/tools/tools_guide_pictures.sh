#!/usr/bin/env bash
# The guide's picture script, for two knobs only, into a scratch folder: it must
# succeed and write exactly those pictures at the size the script documents
# (one row of 240x135 tiles, 8 pixels apart, a 20-pixel label band: 8 + n x 248
# by 171 for n tiles).
#   tools_guide_pictures.sh SOURCE_DIR RENDER PLUGIN
set -euo pipefail
src="$1" render="$2" plugin="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$src/scripts/guide-pictures.sh" --only Invert,Motion_Mode --render "$render" --plugin "$plugin" "$scratch/out"

png_size() {  # width and height from the IHDR chunk
  local bytes
  read -r -a bytes <<< "$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] ))x$(( (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] ))"
}

[ "$(cd "$scratch/out" && printf '%s ' *)" = "invert.png motion-mode.png " ] ||
  fail "expected invert.png and motion-mode.png, got: $(ls "$scratch/out")"
for picture in invert motion-mode; do
  file="$scratch/out/$picture.png"
  [ "$(od -An -c -j1 -N3 "$file" | tr -d ' ')" = "PNG" ] || fail "$picture.png is not a PNG"
  size="$(png_size "$file")"
  [ "$size" = "504x171" ] || fail "$picture.png is $size, expected two tiles: 504x171"
done

# A mistyped command line is refused before anything is drawn.
if "$src/scripts/guide-pictures.sh" --frobnicate "$scratch/bad" 2> "$scratch/err"; then fail "--frobnicate accepted"; fi
grep -q "unknown option" "$scratch/err" || fail "no reason given: $(cat "$scratch/err")"
[ ! -e "$scratch/bad" ] || fail "a refused run made its output folder"
# So is a picture name that does not exist, rather than quietly making nothing.
status=0
"$src/scripts/guide-pictures.sh" --only Thresold --render "$render" --plugin "$plugin" "$scratch/typo" \
  2> "$scratch/err" || status=$?
[ "$status" = 2 ] || fail "--only Thresold gave exit status $status, expected 2"
grep -q "no picture is named 'Thresold'" "$scratch/err" || fail "no reason given: $(cat "$scratch/err")"
echo "guide pictures: 2 pictures of 504x171"
