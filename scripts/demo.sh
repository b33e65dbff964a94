#!/usr/bin/env bash
# Builds the plug-in and renders it offline through the headless host: the
# built-in scenes with the default parameters and a few telling presets, as PNG
# frames (straight alpha) under out/<preset>/.
#   DEMO_SIZE=WxH (default 640x360), DEMO_FRAMES=N (default 48), DEMO_FPS=F (default 24),
#   BUILD_DIR (default build), OUT_DIR (default out)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

size="${DEMO_SIZE:-640x360}"
frames="${DEMO_FRAMES:-48}"
fps="${DEMO_FPS:-24}"
build="${BUILD_DIR:-build}"
out="${OUT_DIR:-out}"

scripts/setup.sh
log="$(mktemp)"
cmake -S . -B "$build" > "$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
cmake --build "$build" -j2

render="$build/tools/render/zyki-render"
plugin="$build/Zyki_Tessaglide.so"
[ -x "$render" ] || { echo "demo: $render was not built" >&2; exit 1; }
[ -f "$plugin" ] || { echo "demo: $plugin was not built" >&2; exit 1; }

# name | scene | settings
presets=(
  "default-figure|figure|"
  "default-fullframe|fullframe|"
  "low-threshold|fullframe|--set Threshold=0.2"
  "big-blocks|fullframe|--set Block=0.3 --set Amount=0.9"
  "invert|figure|--set Invert=true"
  "studio-3d|figure|--set Studio_3D=1 --set Volume_3D=0.5"
  "render-scale-50|fullframe|--set Render_Scale=50%"
  "motion-only|fullframe|--set Motion_Mode=Motion"
  "debris|figure|--set Material=Auto --set Debris=1"
)

mkdir -p "$out"
for entry in "${presets[@]}"; do
  IFS='|' read -r name scene settings <<< "$entry"
  rm -rf "${out:?}/$name"
  echo "demo: $name ($scene${settings:+, ${settings//--set /}})"
  # shellcheck disable=SC2086  # settings are separate words on purpose
  "$render" --plugin "$plugin" --scene "$scene" --size "$size" --frames "$frames" --fps "$fps" \
    --out "$out/$name" --quiet $settings
done

echo
echo "demo: frames written to $(cd "$out" && pwd)/:"
for entry in "${presets[@]}"; do
  name="${entry%%|*}"
  echo "  $name/frame_00000.png .. frame_$(printf '%05d' $((frames - 1))).png"
done

# --- Debris materials contact sheet ------------------------------------------
# One labelled frame per debris material (the moving figure, Debris 1), side by
# side in one picture. DEBRIS_SHEET_SIZE=WxH (default 320x180) per tile.
echo
scripts/debris-contact-sheet.sh "$render" "$plugin" "$out/debris-materials" "${DEBRIS_SHEET_SIZE:-320x180}"
echo "  debris-materials/debris-materials.png (one frame per material, labelled)"
