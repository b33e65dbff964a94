#!/usr/bin/env bash
# One labelled frame per debris material, side by side: the moving figure with
# Debris at 1 and Scope "Person" (pieces break off the subject's silhouette; the
# whole frame as the subject has none), rendered offline through the headless
# host, on a dark ground so the pieces show against the transparent background. Needs ffmpeg (Debian's,
# with its drawtext filter) and a DejaVu font to assemble the sheet.
#   usage: debris-contact-sheet.sh RENDER PLUGIN OUT_DIR [SIZE] [FRAMES] [FPS]
# Writes OUT_DIR/<material>/frame_*.png and OUT_DIR/debris-materials.png.
set -euo pipefail

render="$1"
plugin="$2"
out="$3"
size="${4:-320x180}"
frames="${5:-45}"
fps="${6:-30}"
width="${size%x*}"
height="${size#*x}"

materials=("Fragment" "Solid" "Leaf Paper" "Water" "Viscous" "Gas Fire" "Light" "Sparks" "Sand Dust" "Digital")
font="/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

mkdir -p "$out"
inputs=()
for material in "${materials[@]}"; do
  dir="$out/${material// /-}"
  rm -rf "$dir"
  echo "debris sheet: $material"
  "$render" --plugin "$plugin" --scene figure --size "$size" --frames "$frames" --fps "$fps" \
    --out "$dir" --quiet --set "Material=$material" --set Debris=1 --set Scope=Person
  inputs+=(-i "$dir/frame_$(printf '%05d' $((frames - 1))).png")
done

if ! command -v ffmpeg > /dev/null || [ ! -f "$font" ]; then
  echo "debris sheet: ffmpeg or $font missing; frames are in $out, no sheet assembled" >&2
  exit 0
fi

# Each tile: the frame over a dark ground, its material written in the corner;
# then two rows of five.
filter=""
for i in "${!materials[@]}"; do
  filter+="color=c=0x262626:s=${width}x${height}[g$i];"
  filter+="[g$i][$i:v]overlay=shortest=1,drawtext=fontfile=$font:text='${materials[$i]}':x=6:y=6:"
  filter+="fontsize=$((height / 10)):fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=3[t$i];"
done
filter+="[t0][t1][t2][t3][t4]hstack=inputs=5[r0];[t5][t6][t7][t8][t9]hstack=inputs=5[r1];[r0][r1]vstack=inputs=2"
ffmpeg -hide_banner -loglevel error -y "${inputs[@]}" -filter_complex "$filter" -frames:v 1 \
  "$out/debris-materials.png"
echo "debris sheet: $out/debris-materials.png"
