#!/usr/bin/env bash
# Makes every picture of the performer's guide (docs/guide.md) with the offline
# renderer: for each parameter one labelled strip, the same frame of a built-in
# scene at a few values of that knob, left to right; for each recipe a strip of
# one look over time. The renderer runs on a repeatable host clock, so the same
# build gives the same bytes every time.
#
#   scripts/guide-pictures.sh [--only NAME,NAME...] [--render PATH --plugin PATH] [OUT_DIR]
#     OUT_DIR        where the pictures go (default docs/guide)
#     --only NAMES   only these pictures: parameter names (Threshold, Motion_Sens ...)
#                    or recipe names (recipe-heavy-relief ...), comma-separated
#     --render, --plugin   use these binaries as they are instead of building
#                    zyki-render and the plug-in in BUILD_DIR (default build)
#
# Every picture is a PNG of one row of tiles 240x135 (the frame rendered at
# 480x270 and shrunk), 8 pixels apart, with a 20-pixel label band under each
# tile: 8 + n x 248 wide and 171 high for n tiles. The keyed figure scene is
# shown over a slate ground instead of its transparency.
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

only=""
render=""
plugin=""
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --only) [ $# -ge 2 ] || { echo "guide-pictures: --only needs names" >&2; exit 2; }; only="$2"; shift 2 ;;
    --render) [ $# -ge 2 ] || { echo "guide-pictures: --render needs a path" >&2; exit 2; }; render="$2"; shift 2 ;;
    --plugin) [ $# -ge 2 ] || { echo "guide-pictures: --plugin needs a path" >&2; exit 2; }; plugin="$2"; shift 2 ;;
    -h|--help) sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
  build="${BUILD_DIR:-build}"
  cd "$root"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  fi
  cmake --build "$build" -j2 --target zyki-render Zyki_Tessaglide > /dev/null
  render="$root/$build/tools/render/zyki-render"
  plugin="$root/$build/Zyki_Tessaglide.so"
fi
out="${out:-$root/docs/guide}"
mkdir -p "$out"

# 15 frames a second: the slowest rate at which the physics still runs in real time.
fps=15
render_size=480x270
tile_size=240x135
# What shows through the keyed figure scene's transparency: a slate ground on which
# both the black and the white of the key stand out.
ground='#3c4660'

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runs"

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

# run SCENE FRAMES SETTINGS...: renders once per distinct set of arguments into
# a frame folder and prints the folder; SIZE overrides the render size.
run() {
  local scene="$1" frames="$2" size="${SIZE:-$render_size}"
  shift 2
  local args=()
  for s in "$@"; do [ -z "$s" ] || args+=(--set "$s"); done
  local key
  key="$(printf '%s\n' "$scene" "$frames" "$size" ${args[@]+"${args[@]}"} | md5sum | cut -c1-16)"
  local dir="$work/runs/$key"
  if [ ! -d "$dir" ]; then
    "$render" --plugin "$plugin" --scene "$scene" --size "$size" --fps "$fps" --frames "$frames" \
      --background "$ground" --out "$dir.partial" --quiet ${args[@]+"${args[@]}"} > /dev/null
    mv "$dir.partial" "$dir"
  fi
  echo "$dir"
}

frame_file() {  # frame_file DIR INDEX
  printf '%s/frame_%05d.png' "$1" "$2"
}

# strip NAME SCENE FRAMES "COMMON" LABEL "SETTINGS" [LABEL "SETTINGS"]...
# Settings are NAME=VALUE items separated by ";" (values may hold blanks).
# The last frame of each run, side by side, labelled.
strip() {
  local name="$1" scene="$2" frames="$3" common="$4"
  shift 4
  wanted "$name" || return 0
  echo "guide-pictures: $name" >&2
  local tiles="$work/tiles/$name" labels="" n=0
  rm -rf "$tiles"
  mkdir -p "$tiles"
  while [ $# -ge 2 ]; do
    local label="$1" settings="$2"
    shift 2
    local dir list=()
    IFS=';' read -r -a list <<< "$common;$settings"
    dir="$(run "$scene" "$frames" ${list[@]+"${list[@]}"})"
    cp "$(frame_file "$dir" $((frames - 1)))" "$tiles/$(printf '%02d' "$n").png"
    labels+="${labels:+|}$label"
    n=$((n + 1))
  done
  "$render" --sheet "$out/$(file_name "$name").png" --size "$tile_size" --columns "$n" --labels "$labels" \
    "$tiles" > /dev/null
}

# recipe NAME SCENE FRAMES "SETTINGS": five frames of one look over time.
recipe() {
  local name="$1" scene="$2" frames="$3" settings="$4"
  wanted "$name" || return 0
  echo "guide-pictures: $name" >&2
  local tiles="$work/tiles/$name" labels="" dir list=()
  rm -rf "$tiles"
  mkdir -p "$tiles"
  IFS=';' read -r -a list <<< "$settings"
  dir="$(run "$scene" "$frames" ${list[@]+"${list[@]}"})"
  for k in 0 1 2 3 4; do
    local index=$(( (k * (frames - 1) + 2) / 4 ))
    cp "$(frame_file "$dir" "$index")" "$tiles/$k.png"
    labels+="${labels:+|}$(awk -v i="$index" -v f="$fps" 'BEGIN { printf "%.2f s", i / f }')"
  done
  "$render" --sheet "$out/$name.png" --size "$tile_size" --columns 5 --labels "$labels" "$tiles" > /dev/null
}

# ---------------------------------------------------------------- the effect
strip Threshold fullframe 16 "" \
  "Threshold 0.2" "Threshold=0.2" "0.35" "Threshold=0.35" "0.5 (default)" "" "0.7" "Threshold=0.7"
strip Block fullframe 16 "" \
  "Block 0.02" "Block=0.02" "0.08 (default)" "" "0.2" "Block=0.2" "0.4" "Block=0.4"
strip Amount fullframe 16 "Block=0.15" \
  "Amount 0" "Amount=0" "0.4 (default)" "" "0.7" "Amount=0.7" "1" "Amount=1"
strip Rate fullframe 16 "Block=0.15" \
  "Rate 0" "Rate=0" "2 (default)" "" "5" "Rate=5" "10" "Rate=10"
strip Invert fullframe 16 "" \
  "Invert off (default)" "" "Invert on" "Invert=true"
strip Volume_3D fullframe 16 "" \
  "Volume 3D 0 (default)" "" "0.5" "Volume_3D=0.5" "1" "Volume_3D=1"
strip Mix fullframe 16 "" \
  "Mix 0" "Mix=0" "0.5" "Mix=0.5" "1 (default)" ""

# ---------------------------------------------------------------- motion
strip Motion_Mode fullframe 16 "" \
  "No Motion (default)" "" "Motion" "Motion_Mode=Motion"
strip Motion fullframe 16 "Motion_Mode=Motion" \
  "Motion 0" "Motion=0" "0.5" "Motion=0.5" "1 (default)" ""
strip Motion_Sens fullframe 16 "Motion_Mode=Motion" \
  "Motion Sens 0" "Motion_Sens=0" "0.6 (default)" "" "1" "Motion_Sens=1"
strip Motion_Decay fullframe 16 "Motion_Mode=Motion" \
  "Motion Decay 0" "Motion_Decay=0" "0.92 (default)" "" "0.99" "Motion_Decay=0.99"

# ---------------------------------------------------------------- looks and debris
strip Studio_3D figure 16 "Scope=Person" \
  "Studio 3D 0 (default)" "" "0.5" "Studio_3D=0.5" "1" "Studio_3D=1" "1, Full Frame" "Studio_3D=1;Scope=Full Frame"
strip Debris figure 13 "Scope=Person;Material=Auto" \
  "Debris 0" "Debris=0" "0.35 (default)" "" "0.7" "Debris=0.7" "1" "Debris=1"
strip Collide figure 23 "Scope=Person;Material=Solid;Debris=1" \
  "Collide 0" "Collide=0" "0.5" "Collide=0.5" "1 (default)" ""
strip Ground figure 23 "Scope=Person;Material=Solid;Debris=1" \
  "Ground 0 (off)" "Ground=0" "1 (default, on)" ""
strip Material figure 13 "Scope=Person;Debris=1" \
  "None (default)" "" "Auto (Digital)" "Material=Auto" "Leaf Paper" "Material=Leaf Paper" "Gas Fire" "Material=Gas Fire"
strip Edge_Smooth figure 16 "Scope=Person;Studio_3D=0.8" \
  "Edge Smooth 0" "Edge_Smooth=0" "0.8 (default)" "" "1" "Edge_Smooth=1"
strip Inertia figure 53 "Amount=0;Mix=0.6" \
  "Inertia 0" "Inertia=0" "1 (default)" "" "2" "Inertia=2"

# ---------------------------------------------------------------- the subject
strip Scope figure 13 "Material=Auto;Debris=1;Studio_3D=0.6" \
  "Full Frame (default)" "" "Person" "Scope=Person"
strip Mask_Source fullframe 16 "Scope=Person;Studio_3D=0.8;Luma_Key=0.45" \
  "Alpha (ZykAlpha) (default)" "" "Luma Key" "Mask_Source=Luma Key"
strip Luma_Key fullframe 16 "Scope=Person;Mask_Source=Luma Key;Studio_3D=0.8" \
  "Luma Key 0.12 (default)" "" "0.4" "Luma_Key=0.4" "0.7" "Luma_Key=0.7"
# Drawn at the tile's own size, so that the scaled frames are not shrunk back to sharpness.
SIZE="$tile_size" strip Render_Scale fullframe 16 "" \
  "Auto (default)" "" "Full" "Render_Scale=Full" "75%" "Render_Scale=75%" "50%" "Render_Scale=50%"

# ---------------------------------------------------------------- recipes
recipe recipe-glitch-where-it-moves fullframe 31 "Motion_Mode=Motion;Amount=0.8;Block=0.12;Rate=6"
recipe recipe-shattering-silhouette figure 31 "Scope=Person;Material=Solid;Debris=1;Amount=0.6;Block=0.05"
recipe recipe-heavy-relief figure 31 "Scope=Person;Studio_3D=1;Volume_3D=0.8;Threshold=0.4;Amount=0.2"
recipe recipe-loose-sway figure 61 "Inertia=2;Amount=0.5;Block=0.1;Rate=4;Mix=0.7"
recipe recipe-calm-at-4k fullframe 31 "Render_Scale=75%;Inertia=0;Amount=0.25;Block=0.2;Rate=1"

IFS=',' read -r -a asked <<< "$only"
for name in ${asked[@]+"${asked[@]}"}; do
  case "$made" in *",$name,"*) ;; *) echo "guide-pictures: no picture is named '$name'" >&2; exit 2 ;; esac
done
echo "guide-pictures: written to $out" >&2
