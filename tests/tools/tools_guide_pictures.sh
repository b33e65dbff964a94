#!/usr/bin/env bash
# The guide's picture script, for three knobs only, into a scratch folder: it must
# succeed and write exactly those pictures at the size the script documents
# (one row of 240x135 tiles, 8 pixels apart, a 20-pixel label band: 8 + n x 248
# by 171 for n tiles). Render Scale's "Auto" and "Full" tiles are alike at this
# size, which the guide says, so that strip is let through. The check that
# refuses tiles a performer could not tell apart is tried on made-up tiles.
#   tools_guide_pictures.sh SOURCE_DIR RENDER PLUGIN
set -euo pipefail
src="$1" render="$2" plugin="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$src/scripts/guide-pictures.sh" --only Invert,Motion_Mode,Render_Scale --render "$render" --plugin "$plugin" \
  "$scratch/out" 2> "$scratch/log" || fail "the script failed: $(cat "$scratch/log")"

png_size() {  # width and height from the IHDR chunk
  local bytes
  read -r -a bytes <<< "$(od -An -tu1 -j16 -N8 "$1")"
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] ))x$(( (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] ))"
}

[ "$(cd "$scratch/out" && printf '%s ' *)" = "invert.png motion-mode.png render-scale.png " ] ||
  fail "expected invert.png, motion-mode.png and render-scale.png, got: $(ls "$scratch/out")"
for picture in invert:504x171 motion-mode:504x171 render-scale:1000x171; do
  file="$scratch/out/${picture%%:*}.png"
  [ "$(od -An -c -j1 -N3 "$file" | tr -d ' ')" = "PNG" ] || fail "${picture%%:*}.png is not a PNG"
  size="$(png_size "$file")"
  [ "$size" = "${picture#*:}" ] || fail "${picture%%:*}.png is $size, expected ${picture#*:}"
done
# Every strip's tiles are compared and the figures printed; Invert swaps black
# and white, so its two tiles are far apart.
grep -q "^Invert: mean difference in 1/255: tile 1: .*tile 2: [0-9]" "$scratch/log" ||
  fail "no tile differences printed for Invert: $(cat "$scratch/log")"

# Tiles that differ by less than one step of 255 are refused unless the pair is
# named as alike; a visible difference passes.
check="$src/scripts/tile-differences.py"
tile() { ffmpeg -v error -nostdin -y -f lavfi -i "color=c=$1:s=24x16" -frames:v 1 "$scratch/$2.png"; }
tile 0x808080 grey
tile 0x808080 grey-again
tile 0x828282 grey-lighter
tile 0xffffff white
if python3 "$check" alike "$scratch/grey.png" "$scratch/white.png" "$scratch/grey-again.png" \
  > /dev/null 2> "$scratch/err"; then fail "two equal tiles were let through"; fi
grep -q "tiles 1 and 3 differ by 0.00/255" "$scratch/err" || fail "no reason given: $(cat "$scratch/err")"
python3 "$check" --same 1-3 alike "$scratch/grey.png" "$scratch/white.png" "$scratch/grey-again.png" \
  > /dev/null || fail "a pair named as alike was refused"
python3 "$check" --same 1-3 near "$scratch/grey.png" "$scratch/grey-lighter.png" > "$scratch/out.txt" ||
  fail "a difference of 2/255 was refused"
grep -q "tile 2: 2.00 from the one before" "$scratch/out.txt" || fail "wrong difference: $(cat "$scratch/out.txt")"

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
echo "guide pictures: 3 strips at their documented sizes; alike tiles refused"
