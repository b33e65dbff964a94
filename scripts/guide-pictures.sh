#!/usr/bin/env bash
# Makes every picture of the performer's guide (docs/guide.md) with the offline
# renderer: for each parameter one labelled strip, the same frame of a built-in
# scene at a few values of that knob, left to right (for knobs that act over
# time, a looping GIF of such strips); for each recipe a strip of one look over
# time. Everything is rendered at 15 frames a second on the renderer's
# repeatable host clock, so the same build gives the same bytes every time.
#
#   scripts/guide-pictures.sh [--only NAME,NAME...] [--check] [--render PATH --plugin PATH] [OUT_DIR]
#     OUT_DIR        where the pictures go (default docs/guide)
#     --check        make them in a scratch folder (or OUT_DIR) and compare each with
#                    the one in docs/guide (scripts/picture-difference.py: the same
#                    bytes, or on another processor at most 1 % of each frame's
#                    pixels changed); fails when one differs more or is not there
#     --only NAMES   only these pictures: parameter names (Threshold, Motion_Sens ...),
#                    recipe names (recipe-heavy-relief ...) or checks without a
#                    picture (nothing-without-material ...), comma-separated
#     --render, --plugin   use these binaries as they are instead of building
#                    zyki-render and the plug-in in BUILD_DIR (default build)
#   GUIDE_RUNS_DIR   keep the rendered frames there between runs (same build only)
#
# A strip is a PNG of one row of tiles 240x135 (the frame rendered at 480x270 and
# shrunk), 8 pixels apart, with a 20-pixel label band under each tile: 8 + n x 248
# wide and 171 high for n tiles. Close-ups of the figure have 216x216 tiles (8 +
# n x 224 by 252). The keyed figure scene is shown over a slate ground instead of
# its transparency. For every strip the mean difference between its tiles and
# the share of pixels that change between every two of them are printed; a strip
# whose tiles differ by less than 1/255 (unless the guide says why they are
# alike), or whose shares contradict what the guide says of it, is not written
# and the run fails. Besides the two scenes, "still" is one frame of fullframe
# (1.0 s, as the plug-in passes it through at Mix 0 and Inertia 0) held still:
# what changes there is the effect's own clock. In a strip or loop a tile may
# take another scene with the item scene=NAME, and another cut with cut=X,Y,SIDE
# (or cut=figure, the square around the figure). Needs ffmpeg and python3.
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/build-targets.sh
source "$root/scripts/lib/build-targets.sh"
# Set per picture below; one left in the caller's environment would apply to all.
unset CROP CUT REF SAME CLAIM SIZE BPM BEATS NO_PICTURE

only=""
check=""
render=""
plugin=""
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --only) [ $# -ge 2 ] || { echo "guide-pictures: --only needs names" >&2; exit 2; }; only="$2"; shift 2 ;;
    --render) [ $# -ge 2 ] || { echo "guide-pictures: --render needs a path" >&2; exit 2; }; render="$2"; shift 2 ;;
    --plugin) [ $# -ge 2 ] || { echo "guide-pictures: --plugin needs a path" >&2; exit 2; }; plugin="$2"; shift 2 ;;
    --check) check=1; shift ;;
    -h|--help) sed -n '2,34p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "guide-pictures: unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) [ -z "$out" ] || { echo "guide-pictures: one output folder only" >&2; exit 2; }; out="$1"; shift ;;
  esac
done
if [ -n "$out" ]; then
  mkdir -p "$out"
  out="$(cd "$out" && pwd)"  # the build below runs from the project's folder
fi
if [ -n "$render" ] || [ -n "$plugin" ]; then
  if [ -z "$render" ] || [ -z "$plugin" ]; then echo "guide-pictures: give both --render and --plugin" >&2; exit 2; fi
  [ -x "$render" ] || { echo "guide-pictures: $render is not a program" >&2; exit 1; }
  [ -f "$plugin" ] || { echo "guide-pictures: no plug-in at $plugin" >&2; exit 1; }
else
  build_targets "$root" zyki-render Zyki_Tessaglide
  render="$root/$build/tools/render/zyki-render"
  plugin="$root/$build/Zyki_Tessaglide.so"
fi
committed="$root/docs/guide"

# 15 frames a second: the slowest rate at which the physics still runs in real time.
fps=15
render_size=480x270
tile_size=240x135
# What shows through the keyed figure scene's transparency: a slate ground on which
# both the black and the white of the key stand out.
ground='#3c4660'

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -n "$check" ]; then out="${out:-$work/check}"; fi
out="${out:-$committed}"
mkdir -p "$out"
# GUIDE_RUNS_DIR keeps the renders for a later run that retouches a few pictures;
# they belong to the build that made them, so empty it when the plug-in changes.
runs="${GUIDE_RUNS_DIR:-$work/runs}"
mkdir -p "$runs"

made=","
wanted() {  # wanted NAME: is this picture asked for?
  made+="$1,"
  [ -z "$only" ] && return 0
  case ",$only," in *",$1,"*) return 0 ;; esac
  return 1
}

file_name() {  # Motion_Sens -> motion-sens
  echo "$1" | tr '[:upper:]_ ' '[:lower:]--'
}

# still_input SIZE: prints the still input of that size, rendered the first time.
still_input() {
  local file="$runs/still-$1.png"
  if [ ! -f "$file" ]; then
    local dir
    dir="$(SIZE="$1" run fullframe 16 Mix=0 Inertia=0)"
    cp "$(frame_file "$dir" 15)" "$file.partial"
    mv "$file.partial" "$file"
  fi
  echo "$file"
}

# run SCENE FRAMES SETTINGS...: renders once per distinct set of arguments into
# a frame folder and prints the folder; SIZE overrides the render size, BPM the
# host's tempo (the renderer's own 120 otherwise).
run() {
  local scene="$1" frames="$2" size="${SIZE:-$render_size}"
  shift 2
  local args=() source=(--scene "$scene")
  [ "$scene" != still ] || source=(--input "$(still_input "$size")")
  [ -z "${BPM:-}" ] || args+=(--bpm "$BPM")
  for s in "$@"; do [ -z "$s" ] || args+=(--set "$s"); done
  local key
  key="$(printf '%s\n' "$scene" "$frames" "$size" ${args[@]+"${args[@]}"} | md5sum | cut -c1-16)"
  local dir="$runs/$key"
  if [ ! -d "$dir" ]; then
    "$render" --plugin "$plugin" "${source[@]}" --size "$size" --fps "$fps" --frames "$frames" \
      --background "$ground" --out "$dir.partial" --quiet ${args[@]+"${args[@]}"} > /dev/null
    mv "$dir.partial" "$dir"
  fi
  echo "$dir"
}

frame_file() {  # frame_file DIR INDEX
  printf '%s/frame_%05d.png' "$1" "$2"
}

# The figure is small in the whole frame, so pictures about what happens on or
# around it are cut from a bigger render: a square of 0.8 of the frame's height,
# standing on the bottom edge (the floor), centred on where the figure walks at
# the moment shown, and shrunk to a 216-pixel tile: the figure comes out twice
# as big as in a 240x135 tile of the whole frame.
crop_render=720x405
crop_side=324
crop_tile=216x216

figure_x() {  # figure_x SECONDS: the figure's centre across the frame, 0..1 (its walk: 0.5 + 0.3 sin(2 pi t / 9))
  awk -v t="$1" 'BEGIN { printf "%.6f", 0.5 + 0.3 * sin(2 * 3.14159265 * t / 9) }'
}

# tile_items SCENE "COMMON;SETTINGS": splits a tile's items into the scene
# (scene=NAME, else SCENE), the cut (cut=..., else $CUT) and the plug-in's
# settings, in tile_scene, tile_cut and tile_settings.
tile_items() {
  local items=() item
  tile_scene="$1"
  tile_cut="${CUT:-}"
  tile_settings=()
  IFS=';' read -r -a items <<< "$2"
  for item in ${items[@]+"${items[@]}"}; do
    case "$item" in
      scene=*) tile_scene="${item#scene=}" ;;
      cut=figure) tile_cut="" ;;
      cut=*) tile_cut="${item#cut=}" ;;
      *) tile_settings+=("$item") ;;
    esac
  done
}

# cut_square IN OUT SECONDS [REF]: the square around the figure at SECONDS (or,
# with CUT="X,Y,SIDE", a square SIDE of the frame's height across centred on
# that point, 0..1 from the top left: a closer look at a small change); with
# REF, two fixed lines through the square's centre to measure movement against.
cut_square() {
  local x w h left top side="$crop_side" scale=""
  x="$(figure_x "$3")"
  w="${crop_render%x*}"
  h="${crop_render#*x}"
  top=$((h - crop_side))
  if [ -n "${CUT:-}" ]; then
    local cut
    IFS=',' read -r -a cut <<< "$CUT"
    x="${cut[0]}"
    side="$(awk -v f="${cut[2]}" -v h="$h" 'BEGIN { print int(f * h + 0.5) }')"
    top="$(awk -v y="${cut[1]}" -v h="$h" -v s="$side" 'BEGIN { t = int(y * h - s / 2 + 0.5); if (t < 0) t = 0; if (t > h - s) t = h - s; print t }')"
    scale=",scale=$crop_side:$crop_side:flags=bicubic"
  fi
  left="$(awk -v x="$x" -v w="$w" -v s="$side" 'BEGIN { l = int(x * w - s / 2 + 0.5); if (l < 0) l = 0; if (l > w - s) l = w - s; print l }')"
  local filter="crop=$side:$side:$left:$top$scale"
  if [ -n "${4:-}" ]; then
    filter+=",drawbox=x=0:y=$((crop_side / 2)):w=$crop_side:h=1:color=0xff5030:t=fill"
    filter+=",drawbox=x=$((crop_side / 2)):y=0:w=1:h=$crop_side:color=0xff5030:t=fill"
  fi
  ffmpeg -v error -nostdin -y -i "$1" -vf "$filter" -flags +bitexact -fflags +bitexact "$2"
}

# tile_of DIR INDEX OUT [SECONDS_OF_CUT]: one frame of a run as a tile, cut out
# when CROP is set (around the figure at SECONDS_OF_CUT, default this frame's time).
tile_of() {
  local src
  src="$(frame_file "$1" "$2")"
  if [ -n "${CROP:-}" ]; then
    cut_square "$src" "$3" "${4:-$(awk -v i="$2" -v f="$fps" 'BEGIN { print i / f }')}" "${REF:-}"
  else
    cp "$src" "$3"
  fi
}

# check_tiles NAME TILE...: prints how far apart the tiles are and how many
# pixels change between them, and stops the run on a strip whose tiles a
# performer could not tell apart (SAME names the pairs, counted from 1, that the
# guide says are alike) or that contradicts the guide: CLAIM holds what the
# guide's text says of the strip, as shares of changed pixels ("1-2>10": at
# least 10 % change between tiles 1 and 2; "1-2<0.5": fewer than 0.5 % do).
# A refused picture is not written; the others still are, and the run fails at the end.
refused=""
check_tiles() {
  local name="$1"
  shift
  if ! python3 "$root/scripts/tile-differences.py" ${SAME:+--same "$SAME"} ${CLAIM:+--claim "$CLAIM"} \
    "$name" "$@" >&2; then
    refused+="${refused:+, }$name"
    return 1
  fi
}

# strip NAME SCENE FRAMES "COMMON" LABEL "SETTINGS" [LABEL "SETTINGS"]...
# Settings are NAME=VALUE items separated by ";" (values may hold blanks).
# The last frame of each run, side by side, labelled.
strip() {
  local name="$1" scene="$2" frames="$3" common="$4"
  shift 4
  wanted "$name" || return 0
  echo "guide-pictures: $name" >&2
  local tiles="$work/tiles/$name" labels="" n=0 size="${SIZE:-$render_size}" tile="$tile_size"
  if [ -n "${CROP:-}" ]; then size="$crop_render"; tile="$crop_tile"; fi
  rm -rf "$tiles"
  mkdir -p "$tiles"
  while [ $# -ge 2 ]; do
    local label="$1" settings="$2"
    shift 2
    local dir
    tile_items "$scene" "$common;$settings"
    dir="$(SIZE="$size" run "$tile_scene" "$frames" ${tile_settings[@]+"${tile_settings[@]}"})"
    CUT="$tile_cut" tile_of "$dir" $((frames - 1)) "$tiles/$(printf '%02d' "$n").png"
    labels+="${labels:+|}$label"
    n=$((n + 1))
  done
  check_tiles "$name" "$tiles"/*.png || return 0
  [ -z "${NO_PICTURE:-}" ] || return 0
  "$render" --sheet "$out/$(file_name "$name").png" --size "$tile" --columns "$n" --labels "$labels" \
    "$tiles" > /dev/null
}

# measure NAME ...: as strip, but only measured and checked against CLAIM, for
# what the guide says without a picture (mostly that a knob does nothing).
measure() {
  NO_PICTURE=1 strip "$@"
}

# beat_tile INDEX LIKE OUT: a beat counter for frame INDEX at BPM, the size of
# the tile LIKE: the beat of the bar in big figures over four boxes, the one of
# this beat filled, and the whole tile lit on the first frame of each beat. The
# beats are counted from the host's time as the renderer sends its bar phase
# (four beats to the bar from the first frame on).
beat_tile() {
  local size beat first
  size="$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$2")"
  read -r beat first < <(awk -v i="$1" -v f="$fps" -v b="$BPM" 'BEGIN {
    n = int(i / f * b / 60); before = (i == 0) ? -1 : int((i - 1) / f * b / 60); print n, (n != before) }')
  local w="${size%x*}" h="${size#*x}" in_bar=$((beat % 4)) k filter
  local box=$((w / 10)) gap=$((w / 20))
  local left=$(((w - 4 * box - 3 * gap) / 2)) top=$((h * 5 / 8))
  filter="drawtext=text='beat $((in_bar + 1))':fontsize=$((h / 4)):fontcolor=white:x=(w-tw)/2:y=$((h / 6))"
  for k in 0 1 2 3; do
    local fill="t=3"
    [ "$k" != "$in_bar" ] || fill="t=fill"
    filter+=",drawbox=x=$((left + k * (box + gap))):y=$top:w=$box:h=$box:color=white:$fill"
  done
  local ground_now="$ground"
  [ "$first" != 1 ] || ground_now="0x8a94b0"
  ffmpeg -v error -nostdin -y -f lavfi -i "color=c=$ground_now:s=$size" -vf "$filter" -frames:v 1 \
    -flags +bitexact -fflags +bitexact "$3"
}

# loop NAME SCENE FRAMES FIRST "COMMON" LABEL "SETTINGS" [LABEL "SETTINGS"]...
# Like strip, but an animated GIF of frames FIRST to FRAMES-1 played at the
# rendering rate and repeated: for knobs that act over time. Each frame of it is
# a labelled sheet; a cut-out stays in one place for the whole loop (centred on
# the figure half-way through), so that movement shows against a still frame.
loop() {
  local name="$1" scene="$2" frames="$3" first="$4" common="$5"
  shift 5
  wanted "$name" || return 0
  echo "guide-pictures: $name (loop)" >&2
  local tiles="$work/tiles/$name" labels="" n=0 size="${SIZE:-$render_size}" tile="$tile_size" dirs=()
  if [ -n "${CROP:-}" ]; then size="$crop_render"; tile="$crop_tile"; fi
  local middle
  middle="$(awk -v a="$first" -v b="$((frames - 1))" -v f="$fps" 'BEGIN { print (a + b) / 2 / f }')"
  rm -rf "$tiles"
  mkdir -p "$tiles/sheets"
  while [ $# -ge 2 ]; do
    local label="$1" settings="$2"
    shift 2
    tile_items "$scene" "$common;$settings"
    dirs+=("$(SIZE="$size" run "$tile_scene" "$frames" ${tile_settings[@]+"${tile_settings[@]}"})")
    labels+="${labels:+|}$label"
    n=$((n + 1))
  done
  # With BEATS, a last tile counts the host's beats beside the others.
  local columns="$n"
  if [ -n "${BEATS:-}" ]; then labels+="|$BPM BPM"; columns=$((n + 1)); fi
  local i k
  for ((i = first; i < frames; i++)); do
    mkdir -p "$tiles/$i"
    for ((k = 0; k < n; k++)); do
      tile_of "${dirs[$k]}" "$i" "$tiles/$i/$(printf '%02d' "$k").png" "$middle"
    done
    [ -z "${BEATS:-}" ] || beat_tile "$i" "$tiles/$i/00.png" "$tiles/$i/$(printf '%02d' "$n").png"
    "$render" --sheet "$tiles/sheets/$(printf '%05d' $((i - first))).png" --size "$tile" --columns "$columns" \
      --labels "$labels" "$tiles/$i" > /dev/null
  done
  if [ "$n" -gt 1 ]; then
    check_tiles "$name (last frame)" "$tiles/$((frames - 1))"/*.png || return 0
  else
    check_tiles "$name (first and last frame)" "$tiles/$first"/*.png "$tiles/$((frames - 1))"/*.png || return 0
  fi
  # One palette for the whole loop; no dithering, so that still areas stay
  # still and the file stays small.
  ffmpeg -v error -nostdin -y -framerate "$fps" -i "$tiles/sheets/%05d.png" \
    -vf "split[a][b];[a]palettegen=max_colors=32:stats_mode=full[p];[b][p]paletteuse=dither=none" \
    -loop 0 -flags +bitexact -fflags +bitexact "$out/$(file_name "$name").gif"
}

# recipe NAME SCENE FRAMES "SETTINGS": five frames of one look over time.
recipe() {
  local name="$1" scene="$2" frames="$3" settings="$4"
  wanted "$name" || return 0
  echo "guide-pictures: $name" >&2
  local tiles="$work/tiles/$name" labels="" dir list=() size="${SIZE:-$render_size}" tile="$tile_size"
  if [ -n "${CROP:-}" ]; then size="$crop_render"; tile="$crop_tile"; fi
  rm -rf "$tiles"
  mkdir -p "$tiles"
  IFS=';' read -r -a list <<< "$settings"
  dir="$(SIZE="$size" run "$scene" "$frames" ${list[@]+"${list[@]}"})"
  for k in 0 1 2 3 4; do
    local index=$(( (k * (frames - 1) + 2) / 4 ))
    tile_of "$dir" "$index" "$tiles/$k.png"
    labels+="${labels:+|}$(awk -v i="$index" -v f="$fps" 'BEGIN { printf "%.2f s", i / f }')"
  done
  check_tiles "$name" "$tiles"/*.png || return 0
  "$render" --sheet "$out/$name.png" --size "$tile" --columns 5 --labels "$labels" "$tiles" > /dev/null
}

# ---------------------------------------------------------------- the effect
strip Threshold fullframe 16 "" \
  "Threshold 0.2" "Threshold=0.2" "0.35" "Threshold=0.35" "0.5 (default)" "" "0.7" "Threshold=0.7"
# At the default Amount a few big blocks may all stay home at the moment shown,
# which would read as "less glitch": more of them move here.
CLAIM="1-2>10,2-4>10" strip Block fullframe 16 "Amount=0.7" \
  "Block 0.02" "Block=0.02" "0.08 (default)" "" "0.2" "Block=0.2" "0.4" "Block=0.4"
strip Amount fullframe 16 "Block=0.15" \
  "Amount 0" "Amount=0" "0.4 (default)" "" "0.7" "Amount=0.7" "1" "Amount=1"
loop Rate fullframe 31 1 "Block=0.15" \
  "Rate 0" "Rate=0" "2 (default)" "" "5" "Rate=5" "10" "Rate=10"
strip Invert fullframe 16 "" \
  "Invert off (default)" "" "Invert on" "Invert=true"
# The relief follows the input's brightness: close in on the ball and the figure.
# The last two tiles are the keyed figure's body in Scope "Person", where the
# subject is rounded into a dome; Inertia 0, so that no speckle hides its shading.
CROP=1 CUT=0.8,0.46,0.5 CLAIM="1-3>20,4-5>5" strip Volume_3D fullframe 16 "" \
  "Volume 3D 0 (default)" "" "0.5" "Volume_3D=0.5" "1" "Volume_3D=1" \
  "0, figure, Person" "scene=figure;cut=0.69,0.5,0.5;Scope=Person;Inertia=0" \
  "1, figure, Person" "scene=figure;cut=0.69,0.5,0.5;Scope=Person;Inertia=0;Volume_3D=1"
strip Mix fullframe 16 "" \
  "Mix 0" "Mix=0" "0.5" "Mix=0.5" "1 (default)" ""

# ---------------------------------------------------------------- motion
strip Motion_Mode fullframe 16 "" \
  "No Motion (default)" "" "Motion" "Motion_Mode=Motion"
strip Motion fullframe 16 "Motion_Mode=Motion" \
  "Motion 0" "Motion=0" "0.5" "Motion=0.5" "1 (default)" ""
# A closer look at the figure, where the soft edges that 0 misses are.
CROP=1 CUT=0.66,0.6,0.5 CLAIM="1-2>5,2-3>10" strip Motion_Sens fullframe 16 "Motion_Mode=Motion;Motion_Decay=0" \
  "Motion Sens 0" "Motion_Sens=0" "0.6 (default)" "" "1" "Motion_Sens=1"
loop Motion_Decay fullframe 31 11 "Motion_Mode=Motion" \
  "Motion Decay 0" "Motion_Decay=0" "0.92 (default)" "" "0.99" "Motion_Decay=0.99"

# ---------------------------------------------------------------- looks and debris
# The debris pictures end after the jump's landing (3.35 s), when the pieces it
# threw have reached the floor.
CROP=1 strip Studio_3D figure 16 "Scope=Person" \
  "Studio 3D 0 (default)" "" "0.5" "Studio_3D=0.5" "1" "Studio_3D=1" "1, Full Frame" "Studio_3D=1;Scope=Full Frame"
CROP=1 CLAIM="1-2>3,1-3>5,1-4>5" loop Debris figure 56 34 "Scope=Person;Material=Solid" \
  "Debris 0" "Debris=0" "0.1" "Debris=0.1" "0.35 (default)" "" "1" "Debris=1"
CROP=1 CLAIM="1-2>5,1-3>5,2-3>2" loop Collide figure 56 42 "Scope=Person;Material=Solid;Debris=1" \
  "Collide 0" "Collide=0" "0.5" "Collide=0.5" "1 (default)" ""
CROP=1 strip Ground figure 56 "Scope=Person;Material=Solid;Debris=1" \
  "Ground 0 (off)" "Ground=0" "1 (default, on)" "" "1, Collide 0" "Collide=0"
# Just after the landing (3.4 s), closer in on the feet, where the pieces fly and
# lie: small pieces such as Digital's are hard to see in the whole figure.
CROP=1 CUT=0.72,0.75,0.5 CLAIM="1-2>5,1-3>5,1-4>20" strip Material figure 52 "Scope=Person;Debris=1" \
  "None (default)" "" "Auto (Digital)" "Material=Auto" "Leaf Paper" "Material=Leaf Paper" "Gas Fire" "Material=Gas Fire"
# At the landing (3.33 s), when the outline moves fastest, close in on the body
# (a square half the frame's height), where the steadied outline lags; the last
# two tiles, in "Full Frame" without Studio 3D, show that the analysis grid is
# steadied there too.
CROP=1 CUT=0.72,0.6,0.5 CLAIM="1-3>20,2-3>20,4-5>5" strip Edge_Smooth figure 51 "Studio_3D=0.8" \
  "Edge Smooth 0" "Scope=Person;Edge_Smooth=0" "0.8 (default)" "Scope=Person" "1" "Scope=Person;Edge_Smooth=1" \
  "0, Full Frame" "Studio_3D=0;Edge_Smooth=0" "1, Full Frame" "Studio_3D=0;Edge_Smooth=1"
# In Scope "Person" the body tracking follows the outline, so the whole figure
# swings; the cut is the frame's whole height, so that the jump keeps its head.
CROP=1 REF=1 CUT=0.68,0.5,1 CLAIM="1-3>5" loop Inertia figure 60 36 "Scope=Person;Amount=0;Mix=0.6" \
  "Inertia 0" "Inertia=0" "1 (default)" "" "2" "Inertia=2"
# Mid-walk (1.0 s), far from any start or stop: the shift still moves with the
# walk, and at Mix 0 the input it reads is shifted too. In Scope "Person", where
# it follows the outline, as in the loop above.
CROP=1 CLAIM="1-2>5,1-3>10,4-5>5" strip Inertia_Walk figure 16 "Scope=Person" \
  "Inertia 0" "Inertia=0" "1 (default)" "" "2" "Inertia=2" "Mix 0, Inertia 0" "Mix=0;Inertia=0" \
  "Mix 0, Inertia 2" "Mix=0;Inertia=2"

# ---------------------------------------------------------------- the subject
strip Scope figure 13 "Material=Auto;Debris=1;Studio_3D=0.6" \
  "Full Frame (default)" "" "Person" "Scope=Person"
strip Mask_Source fullframe 16 "Scope=Person;Studio_3D=0.8;Luma_Key=0.45" \
  "Alpha (ZykAlpha) (default)" "" "Luma Key" "Mask_Source=Luma Key"
strip Luma_Key fullframe 16 "Scope=Person;Mask_Source=Luma Key;Studio_3D=0.8" \
  "Luma Key 0.12 (default)" "" "0.4" "Luma_Key=0.4" "0.7" "Luma_Key=0.7"
# Drawn at the tile's own size, so that the scaled frames are not shrunk back to
# sharpness. "Auto" equals "Full" at every size up to about 9.8 million pixels.
CLAIM="1-2<0.1" SIZE="$tile_size" strip Render_Scale fullframe 16 "" \
  "Auto (default)" "" "Full" "Render_Scale=Full" "75%" "Render_Scale=75%" "50%" "Render_Scale=50%"

# ---------------------------------------------------------------- the beat
# One bar at 128 BPM: "Beat" at Rate 1 steps on the frame each beat arrives,
# the free clock at three steps a second between the beats. (At its default
# two steps a second it steps within a frame of 128 BPM's beats through the
# first bar: its drift would not show in one bar.) On the still input only the
# steps change the picture.
BPM=128 BEATS=1 CLAIM="1-2>5" loop Sync still 30 1 "Block=0.15" \
  "Free, Rate 3" "Rate=3" "Beat, Rate 1" "Sync=Beat;Rate=1"

# ---------------------------------------------------------------- said without a picture
# Debris, Collide and Ground do nothing while Material is "None", even where
# pieces could break off (the keyed figure in Scope "Person", after the jump).
CLAIM="all<0.1" measure nothing-without-material figure 56 "Scope=Person" \
  "defaults" "" "Debris 1" "Debris=1" "Collide 0" "Collide=0" "Ground 0" "Ground=0"
# Motion, Motion Sens and Motion Decay do nothing in Motion Mode "No Motion".
CLAIM="all<0.1" measure nothing-without-motion-mode fullframe 16 "" \
  "defaults" "" "Motion 0" "Motion=0" "Motion Sens 1" "Motion_Sens=1" "Motion Decay 0" "Motion_Decay=0"
# Mask Source and Luma Key do nothing in Scope "Full Frame"; nor does Luma Key
# while Mask Source is "Alpha (ZykAlpha)", where an opaque clip in "Person" is
# the whole picture again.
CLAIM="all<0.1" measure nothing-without-person fullframe 16 "Studio_3D=0.8" \
  "defaults" "" "Luma Key source" "Mask_Source=Luma Key" "Luma Key 0.6" "Mask_Source=Luma Key;Luma_Key=0.6" \
  "Person, Alpha, Luma Key 0.6" "Scope=Person;Luma_Key=0.6"
# Mix 0 hides everything the effect's own knobs do, Volume 3D's relief included.
CLAIM="all<0.1" measure nothing-at-mix-0 fullframe 16 "Mix=0" \
  "Mix 0" "" "Threshold 0.2" "Threshold=0.2" "Invert, Block 0.3" "Invert=true;Block=0.3;Amount=1" \
  "Volume 3D 1" "Volume_3D=1"

# Mix 0 is the input only where nothing moves: Inertia still shifts where the
# input is read, so against Mix 0 with Inertia 0 (the input as it came) the
# moving figure and landscape differ. So does Amount 0 from a plain key.
CLAIM="1-2>1" measure mix-0-against-the-input fullframe 16 "Mix=0" \
  "Mix 0" "" "Mix 0, Inertia 0" "Inertia=0"
CLAIM="1-2>0.5" measure amount-0-against-a-plain-key fullframe 16 "Amount=0" \
  "Amount 0" "" "Amount 0, Inertia 0" "Inertia=0"

# ---------------------------------------------------------------- recipes
recipe recipe-glitch-where-it-moves fullframe 31 "Motion_Mode=Motion;Amount=0.8;Block=0.12;Rate=6"
CROP=1 recipe recipe-shattering-silhouette figure 56 "Scope=Person;Material=Solid;Debris=1;Amount=0.6;Block=0.05"
CROP=1 recipe recipe-heavy-relief figure 31 "Scope=Person;Studio_3D=1;Volume_3D=0.8;Threshold=0.4;Amount=0.2"
recipe recipe-loose-sway figure 61 "Inertia=2;Amount=0.5;Block=0.1;Rate=4;Mix=0.7"
# Close up, against fixed lines and beside the same look without the sway.
CROP=1 REF=1 CLAIM="1-2>5" loop recipe-loose-sway figure 61 31 "Amount=0.5;Block=0.1;Rate=4;Mix=0.7" \
  "Loose sway, 2 to 4 s" "Inertia=2" "the same, Inertia 0" "Inertia=0"
recipe recipe-calm-at-4k fullframe 31 "Render_Scale=75%;Inertia=0;Amount=0.25;Block=0.2;Rate=1"

IFS=',' read -r -a asked <<< "$only"
for name in ${asked[@]+"${asked[@]}"}; do
  case "$made" in *",$name,"*) ;; *) echo "guide-pictures: no picture is named '$name'" >&2; exit 2 ;; esac
done
differ=""
if [ -n "$check" ]; then
  for picture in "$out"/*; do
    [ -f "$picture" ] || continue
    name="${picture##*/}"
    if [ ! -f "$committed/$name" ]; then
      echo "guide-pictures: check: $name: not in docs/guide" >&2
      differ+="${differ:+, }$name"
      continue
    fi
    verdict="$(python3 "$root/scripts/picture-difference.py" "$committed/$name" "$picture")" ||
      differ+="${differ:+, }$name"
    echo "guide-pictures: check: $name: $verdict" >&2
  done
fi
if [ -n "$refused" ]; then
  echo "guide-pictures: not written, their tiles look alike or contradict the guide: $refused" >&2
  exit 1
fi
if [ -n "$differ" ]; then
  echo "guide-pictures: check: made now, these differ from docs/guide: $differ" >&2
  exit 1
fi
echo "guide-pictures: written to $out${check:+, and as committed}" >&2
