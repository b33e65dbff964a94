#!/usr/bin/env bash
# Builds the plug-in and renders it offline through the headless host: the
# built-in scenes (or a clip of yours) with the default parameters and a few
# telling presets. Writes, under the output folder:
#   <preset>.mp4   a short clip of each preset
#   sheet.png      one contact sheet of all presets, a row each
#   guide/         the pictures of the performer's guide (docs/guide.md)
#   index.html     the sheet, the clips and the guide's pictures, for a browser, and
#                  "Try it live": the plug-in itself running in a web page (built
#                  into build-web/ by scripts/build-web.sh; serve it with
#                  python3 -m http.server there)
#
#   scripts/demo.sh [--input CLIP]
#     --input CLIP   run every preset over CLIP (anything ffmpeg reads) instead of the
#                    built-in scenes; wider clips are scaled to 640 pixels across
#   DEMO_SIZE=WxH (default 640x360, or the clip's size), DEMO_FRAMES=N (default 48),
#   DEMO_FPS=F (default 24, or the clip's rate), BUILD_DIR (default build), OUT_DIR (default out)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

input=""
while [ $# -gt 0 ]; do
  case "$1" in
    --input) [ $# -ge 2 ] || { echo "demo: --input needs a clip" >&2; exit 2; }; input="$2"; shift 2 ;;
    --input=*) input="${1#--input=}"; shift ;;
    -h|--help) sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
if [ -n "$input" ]; then
  [ -f "$input" ] || { echo "demo: no such clip: $input" >&2; exit 1; }
  input="$(cd "$(dirname "$input")" && pwd)/$(basename "$input")"
fi
cd "$root"
# shellcheck source=lib/jobs.sh
source scripts/lib/jobs.sh
# shellcheck source=lib/compiler-cache.sh
source scripts/lib/compiler-cache.sh

frames="${DEMO_FRAMES:-48}"
build="${BUILD_DIR:-build}"
out="${OUT_DIR:-out}"

scripts/setup.sh
log="$(mktemp)"
cmake -S . -B "$build" > "$log" 2>&1 || { cat "$log"; rm -f "$log"; exit 1; }
rm -f "$log"
cmake --build "$build" -j"$jobs" --target zyki-render Zyki_Tessaglide

render="$build/tools/render/zyki-render"
plugin="$build/Zyki_Tessaglide.so"
[ -x "$render" ] || { echo "demo: $render was not built" >&2; exit 1; }
[ -f "$plugin" ] || { echo "demo: $plugin was not built" >&2; exit 1; }

# What every run gets: the built-in scene, or the clip (its size, capped at 640 across).
timing=(--frames "$frames")
if [ -n "$input" ]; then
  dims="$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$input")" ||
    { echo "demo: ffprobe cannot read $input" >&2; exit 1; }
  [ -n "$dims" ] || { echo "demo: $input has no video stream" >&2; exit 1; }
  w="${dims%%,*}" h="${dims##*,}"
  if [ -z "${DEMO_SIZE:-}" ] && [ "$w" -gt 640 ]; then DEMO_SIZE="640x$(( (h * 640 / w + 1) / 2 * 2 ))"; fi
  [ -n "${DEMO_FPS:-}" ] && timing+=(--fps "$DEMO_FPS")
  [ -n "${DEMO_SIZE:-}" ] && timing+=(--size "$DEMO_SIZE")
else
  timing+=(--fps "${DEMO_FPS:-24}" --size "${DEMO_SIZE:-640x360}")
fi

# name | scene | settings
presets=(
  "default-figure|figure|"
  "default-fullframe|fullframe|"
  "low-threshold|fullframe|--set Threshold=0.2"
  "big-blocks|fullframe|--set Block=0.3 --set Amount=0.9"
  "invert|figure|--set Invert=true"
  "studio-3d|figure|--set Scope=Person --set Studio_3D=1 --set Volume_3D=0.5"
  "render-scale-50|fullframe|--set Render_Scale=50%"
  "motion-only|fullframe|--set Motion_Mode=Motion"
  "motion-reveal-figure|figure|--set Motion_Mode=Motion --set Motion=1 --set Amount=0.9"
  "debris|figure|--set Material=Auto --set Debris=1 --set Scope=Person"
  "inertia-figure|figure|--set Inertia=1.5 --set Amount=0 --frames 110 --fps 30"
)

mkdir -p "$out"
clips=()
names=()
for entry in "${presets[@]}"; do
  IFS='|' read -r name scene settings <<< "$entry"
  source_args=(--scene "$scene")
  [ -n "$input" ] && source_args=(--input "$input")
  label="$scene"
  [ -n "$input" ] && label="$(basename "$input")"
  echo "demo: $name ($label${settings:+, ${settings//--set /}})"
  # Transparent parts of the keyed scene show as a checkerboard in the clips.
  # shellcheck disable=SC2086  # settings are separate words on purpose
  "$render" --plugin "$plugin" "${source_args[@]}" "${timing[@]}" --background checker \
    --out "$out/$name.mp4" --quiet $settings
  clips+=("$out/$name.mp4")
  names+=("$name")
done

echo "demo: contact sheet"
"$render" --sheet "$out/sheet.png" --columns 6 "${clips[@]}"

# The performer's guide's pictures, made exactly as docs/guide/ holds them.
echo "demo: the guide's pictures"
scripts/guide-pictures.sh --render "$render" --plugin "$plugin" "$out/guide"
guide_doc="$(cd docs && pwd)/guide.md"
# Links relative to out/, so the folder still works moved, copied or served.
guide_link="$(realpath --relative-to="$out" "$guide_doc")"

echo "demo: the web page"
scripts/build-web.sh
live="$(realpath --relative-to="$out" "$root/build-web")/index.html"

html_text() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g' <<< "$1"; }
{
  echo '<!doctype html>'
  echo '<html lang="en"><head><meta charset="utf-8"><title>Zyki Tessaglide demo</title>'
  echo '<style>body{background:#202020;color:#ddd;font-family:sans-serif;margin:24px}'
  echo 'img{max-width:100%}.clips{display:flex;flex-wrap:wrap;gap:16px}'
  echo 'figure{margin:0}video{width:320px;background:#000}figcaption{font-size:14px;margin-top:4px}</style>'
  echo '</head><body>'
  echo "<h1>Zyki Tessaglide</h1><p>${input:+Over $(basename "$input"). }Each row of the sheet is one preset in time order.</p>"
  echo '<p><b>Try it live</b>: the plug-in itself running in your browser on WebGL 2, with its'
  echo 'parameter panel, the built-in scene, your camera or a clip of yours. Browsers load it only over http,'
  echo "never from disk: serve it with <code>python3 -m http.server --directory $(html_text "$root/build-web")</code>"
  echo 'and open <a href="http://localhost:8000/">http://localhost:8000/</a>'
  echo "(<a href=\"$live\">the page's file</a> opened from disk says the same).</p>"
  echo '<img src="sheet.png" alt="contact sheet of every preset">'
  echo '<h2>Clips</h2><div class="clips">'
  for name in "${names[@]}"; do
    echo "<figure><video src=\"$name.mp4\" controls loop muted autoplay playsinline></video><figcaption>$name</figcaption></figure>"
  done
  echo '</div>'
  echo "<h2>Performer's guide</h2><p><a href=\"$guide_link\">docs/guide.md</a>: what every knob does."
  echo ' Its pictures, a strip or a loop of a few values per knob and five recipes over time:</p>'
  for picture in "$out"/guide/*.png "$out"/guide/*.gif; do
    [ -e "$picture" ] || continue
    file="$(basename "$picture")"
    echo "<figure><img src=\"guide/$file\" alt=\"${file%.*}\"><figcaption>$file</figcaption></figure>"
  done
  echo '</body></html>'
} > "$out/index.html"

where="$(cd "$out" && pwd)"
echo
echo "demo: written to $where/:"
echo "  index.html   open it in a browser: the sheet and every clip, and a link to the live page"
echo "  sheet.png    all presets, a row each"
echo "  guide/       the pictures of the performer's guide ($guide_doc)"
for name in "${names[@]}"; do echo "  $name.mp4"; done
echo "demo: the live page is in $root/build-web/; serve it with: cd build-web && python3 -m http.server"

# One labelled frame per debris material (the moving figure, Debris 1), side by
# side in one picture. DEBRIS_SHEET_SIZE=WxH (default 320x180) per tile.
echo
scripts/debris-contact-sheet.sh "$render" "$plugin" "$out/debris-materials" "${DEBRIS_SHEET_SIZE:-320x180}"
echo "  debris-materials/debris-materials.png (one frame per debris material, labelled)"
