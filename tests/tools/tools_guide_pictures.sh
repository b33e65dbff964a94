#!/usr/bin/env bash
# The guide's picture script, for three knobs only, into a scratch folder: it must
# succeed and write exactly those pictures at the size the script documents
# (one row of 240x135 tiles, 8 pixels apart, a 20-pixel label band: 8 + n x 248
# by 171 for n tiles). Render Scale's "Auto" and "Full" tiles are alike at this
# size, which the guide says, so that strip is let through. The checks that
# refuse tiles a performer could not tell apart, and a strip that contradicts
# what the guide says of it, are tried on made-up tiles.
# Then the pictures committed in docs/guide must be what the script makes now
# (--check): the whole set takes about half an hour on two cores, so a sample
# of its kinds is made here: a strip of the whole frame (Threshold), close-ups
# with tiles of both scenes (Volume 3D), the beat loop on the still input
# (Sync), and two debris pictures, a strip and a loop (Ground, Debris);
# ZYKI_GUIDE_PICTURES_ALL=1 checks every picture instead. The
# comparison's tolerance, for another processor's arithmetic, is tried on
# made-up pictures, and a committed picture that no longer matches fails.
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
# What the guide says of Render Scale is checked against the strip: "Auto" draws
# what "Full" draws, "50%" does not.
grep -q "^Render_Scale: the guide's claim 1-2<0.1 %: holds" "$scratch/log" ||
  fail "the guide's claim on Render Scale was not checked: $(cat "$scratch/log")"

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

# What the guide says of a strip is a claim on the share of changed pixels, and
# a strip that contradicts it is refused. Made-up tiles with a known share: a
# quarter of the tile's pixels (a 12x8 block of 24x16) turned white, and a
# change of 2/255 everywhere, which is too small to count as a changed pixel.
ffmpeg -v error -nostdin -y -f lavfi -i "color=c=0x808080:s=24x16" \
  -vf "drawbox=x=0:y=0:w=12:h=8:color=0xffffff:t=fill" -frames:v 1 "$scratch/quarter.png"
python3 "$check" --claim "1-2>20,1-3<1" quarter "$scratch/grey.png" "$scratch/quarter.png" \
  "$scratch/grey-lighter.png" > "$scratch/out.txt" || fail "claims that hold were refused"
grep -q "^quarter: pixels changed between tiles: 1-2 25.0 %, 1-3 0.0 %, 2-3 25.0 %" "$scratch/out.txt" ||
  fail "wrong shares of changed pixels: $(cat "$scratch/out.txt")"
grep -q "claim 1-2>20 %: holds (25.0 %)" "$scratch/out.txt" || fail "claim not reported: $(cat "$scratch/out.txt")"
# The guide says the knob changes the picture, but the tiles barely differ.
if python3 "$check" --claim "1-2>30" says-changes "$scratch/grey.png" "$scratch/quarter.png" \
  > /dev/null 2> "$scratch/err"; then fail "a change claimed larger than measured was let through"; fi
grep -q "claim 1-2>30 % does not hold: 25.0 % of the pixels changed" "$scratch/err" ||
  fail "no reason given: $(cat "$scratch/err")"
# The guide says the knob does nothing, but a quarter of the picture changes.
if python3 "$check" --claim "1-2<5" says-nothing "$scratch/grey.png" "$scratch/white.png" "$scratch/quarter.png" \
  > /dev/null 2> "$scratch/err"; then fail "a change where the guide says nothing changes was let through"; fi
grep -q "claim 1-2<5 % does not hold: 100.0 % of the pixels changed" "$scratch/err" ||
  fail "no reason given: $(cat "$scratch/err")"
# A claim of no change also lets two alike tiles through, as --same does.
python3 "$check" --claim "1-3<1" alike "$scratch/grey.png" "$scratch/white.png" "$scratch/grey-again.png" \
  > /dev/null || fail "tiles claimed alike were refused"
# "all" claims it of every pair: three near-alike tiles pass, a white one among them does not.
python3 "$check" --claim "all<1" near "$scratch/grey.png" "$scratch/grey-again.png" "$scratch/grey-lighter.png" \
  > /dev/null || fail "three tiles claimed alike were refused"
if python3 "$check" --claim "all<1" mixed "$scratch/grey.png" "$scratch/grey-again.png" "$scratch/white.png" \
  > /dev/null 2> "$scratch/err"; then fail "a white tile among tiles claimed alike was let through"; fi
grep -q "claim 1-3<1 % does not hold: 100.0 %.*claim 2-3<1 % does not hold" "$scratch/err" ||
  fail "no reason given: $(cat "$scratch/err")"
# A claim that cannot be read, or names a tile that is not there, stops the check.
for bad in "1-2>" "1-4>10" "2-2<1" "1-2=5" "any<1"; do
  status=0
  python3 "$check" --claim "$bad" bad "$scratch/grey.png" "$scratch/white.png" > /dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "claim '$bad' gave exit status $status, expected 2"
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

# The committed pictures are what the script makes now, debris included.
sample=Threshold,Volume_3D,Sync,Ground,Debris
pictures="threshold.png volume-3d.png sync.gif ground.png debris.gif"
only=(--only "$sample")
if [ "${ZYKI_GUIDE_PICTURES_ALL:-}" = 1 ]; then
  sample="every picture"
  only=()
  pictures="$(cd "$src/docs/guide" && echo *)"
fi
"$src/scripts/guide-pictures.sh" --check "${only[@]}" --render "$render" --plugin "$plugin" \
  2> "$scratch/check.log" || fail "the committed pictures are not what the script makes now: $(grep -v '^[A-Z]' "$scratch/check.log")"
for picture in $pictures; do
  grep -q "^guide-pictures: check: $picture: \(identical\|not the same bytes.*within\)" "$scratch/check.log" ||
    fail "$picture was not compared: $(grep check: "$scratch/check.log")"
done

# The tolerance: the same bytes, or at most 1 % of a frame's pixels moved by
# more than 8/255. Made-up pictures of 20x10 pixels (200): two changed pixels
# are 1 %, three are beyond; a change of 8/255 everywhere does not count.
compare="$src/scripts/picture-difference.py"
still() {  # still NAME COLOUR [DRAWBOX...]: a 20x10 PNG
  local name="$1" colour="$2" filter="null"
  shift 2
  [ $# -eq 0 ] || filter="$(IFS=,; echo "$*")"
  ffmpeg -v error -nostdin -y -f lavfi -i "color=c=$colour:s=20x10" -vf "$filter" -frames:v 1 "$scratch/$name.png"
}
still base 0x808080
still two 0x808080 "drawbox=x=0:y=0:w=2:h=1:color=0xffffff:t=fill"
still three 0x808080 "drawbox=x=0:y=0:w=3:h=1:color=0xffffff:t=fill"
still faint 0x888888
still wide 0x808080 "pad=22:10"
python3 "$compare" "$scratch/base.png" "$scratch/base.png" | grep -q "^identical$" || fail "equal files not identical"
python3 "$compare" "$scratch/base.png" "$scratch/two.png" > "$scratch/cmp" || fail "1 % changed was refused: $(cat "$scratch/cmp")"
grep -q "at most 1.00 % .* within" "$scratch/cmp" || fail "wrong share: $(cat "$scratch/cmp")"
python3 "$compare" "$scratch/base.png" "$scratch/faint.png" > "$scratch/cmp" || fail "a change of 8/255 was refused"
grep -q "at most 0.00 %" "$scratch/cmp" || fail "a change of 8/255 counted: $(cat "$scratch/cmp")"
if python3 "$compare" "$scratch/base.png" "$scratch/three.png" > "$scratch/cmp"; then fail "1.5 % changed was let through"; fi
grep -q "at most 1.50 % .* beyond" "$scratch/cmp" || fail "wrong share: $(cat "$scratch/cmp")"
if python3 "$compare" "$scratch/base.png" "$scratch/wide.png" > "$scratch/cmp"; then fail "another size was let through"; fi
# A loop is compared frame by frame: one bad frame of three fails it, one frame less too.
gif() {  # gif NAME PNG...: the stills as a GIF's frames
  local name="$1" i=0
  shift
  mkdir -p "$scratch/$name.d"
  for f in "$@"; do cp "$scratch/$f.png" "$scratch/$name.d/$(printf '%02d' "$i").png"; i=$((i + 1)); done
  # One palette and no dithering, as the script's loops, so that the grey stays one grey.
  ffmpeg -v error -nostdin -y -framerate 15 -i "$scratch/$name.d/%02d.png" \
    -vf "split[a][b];[a]palettegen=max_colors=32:stats_mode=full[p];[b][p]paletteuse=dither=none" \
    -loop 0 "$scratch/$name.gif"
}
gif loop base base base
gif loop-bad base three base
gif loop-short base base
python3 "$compare" "$scratch/loop.gif" "$scratch/loop.gif" > /dev/null || fail "a loop against itself was refused"
if python3 "$compare" "$scratch/loop.gif" "$scratch/loop-bad.gif" > "$scratch/cmp"; then fail "a bad frame was let through"; fi
grep -q "(frame 2 of 3)" "$scratch/cmp" || fail "the bad frame was not named: $(cat "$scratch/cmp")"
if python3 "$compare" "$scratch/loop.gif" "$scratch/loop-short.gif" > "$scratch/cmp"; then fail "a frame less was let through"; fi
grep -q "2 frames, committed 3" "$scratch/cmp" || fail "no reason given: $(cat "$scratch/cmp")"

# A committed picture that is not what the script makes fails the check: the
# scripts and a committed folder with one picture spoilt, in a copy of the project.
mkdir -p "$scratch/copy/docs"
cp -r "$src/scripts" "$scratch/copy/"
cp -r "$src/docs/guide" "$scratch/copy/docs/"
ffmpeg -v error -nostdin -y -i "$src/docs/guide/invert.png" -vf "negate" "$scratch/copy/docs/guide/invert.png"
status=0
"$scratch/copy/scripts/guide-pictures.sh" --check --only Invert,Motion_Mode --render "$render" --plugin "$plugin" \
  2> "$scratch/err" || status=$?
[ "$status" = 1 ] || fail "a spoilt committed picture gave exit status $status, expected 1"
grep -q "check: invert.png: .*beyond" "$scratch/err" || fail "no reason given: $(cat "$scratch/err")"
grep -q "check: motion-mode.png: identical" "$scratch/err" || fail "the unspoilt one was not passed: $(cat "$scratch/err")"
grep -q "these differ from docs/guide: invert.png$" "$scratch/err" || fail "no summary: $(cat "$scratch/err")"
echo "guide pictures: 3 strips at their documented sizes; alike tiles and contradicted claims refused;" \
  "$sample as committed; a spoilt picture refused"
