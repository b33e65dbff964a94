#!/usr/bin/env bash
# Measures the cost column of the performer's guide (docs/guide.md): every row
# is one setting's frame at 1920x1080 as a multiple of the default frame, all
# measured by this one run, so that no two figures come from different days or
# builds; the last rows do the same at 3840x2160, against the default frame at
# that size (above 4 million pixels Inertia takes another path). Prints a
# Markdown table to paste into the guide, then the raw times.
#
#   scripts/guide-costs.sh [--bench PATH] [--frames N]
#     --bench PATH   use this zyki-bench as it is instead of building it in
#                    BUILD_DIR (default build)
#     --frames N     timed frames per row (default 5; the median is kept)
#
# Conditions: the software renderer on one thread (LP_NUM_THREADS=0) and the
# process's CPU time (--cpu-clock), so that other work on a shared machine
# stretches the figures less. They are the software renderer's shares: a GPU is
# far faster and splits its frame differently, so they give only a rough order.
# Every row gets 30 warm-up frames, enough for the debris to fill the picture
# and for every program built in the background to be ready.
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/build-targets.sh
source "$root/scripts/lib/build-targets.sh"
bench=""
frames=5
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) [ $# -ge 2 ] || { echo "guide-costs: --bench needs a path" >&2; exit 2; }; bench="$2"; shift 2 ;;
    --frames) [ $# -ge 2 ] || { echo "guide-costs: --frames needs a number" >&2; exit 2; }; frames="$2"; shift 2 ;;
    -h|--help) sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "guide-costs: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
case "$frames" in ''|*[!0-9]*) echo "guide-costs: --frames needs a whole number" >&2; exit 2 ;; esac
if [ -z "$bench" ]; then
  # The bench finds the plug-in first and its benchmark build beside it.
  build_targets "$root" zyki-bench Zyki_Tessaglide Zyki_Tessaglide_bench
  bench="$root/$build/benchmarks/zyki-bench"
fi
[ -x "$bench" ] || { echo "guide-costs: $bench is not a program" >&2; exit 1; }

size=1920x1080
raw="$(mktemp)"
fields="$(mktemp)"
trap 'rm -f "$raw" "$fields"' EXIT

# measure LABEL SCENE SETTINGS...: the median frame milliseconds of one row.
measure() {
  local label="$1" scene="$2"
  shift 2
  local args=()
  for s in "$@"; do args+=(--set "$s"); done
  local out ms
  out="$(LP_NUM_THREADS=0 "$bench" --cpu-clock --sizes "$size" --frames "$frames" --warmup 30 --scene "$scene" \
    ${args[@]+"${args[@]}"})"
  ms="$(awk -v s="$size" '$1 == s { print $2; exit }' <<< "$out")"
  [ -n "$ms" ] || { echo "guide-costs: no figure for '$label':" >&2; echo "$out" >&2; exit 1; }
  echo "guide-costs: $label: $ms ms" >&2
  # The benchmark build's stage times: the fixed-size analysis ("fields") of the
  # first row. Two headings before it take two words ("plug-in ms", "copy ms").
  if [ ! -s "$fields" ]; then
    awk -v s="$size" '$1 == "size" { for (i = 1; i <= NF; i++) if ($i == "fields") c = i - 2 }
      $1 == s && c { print $c, $2; exit }' <<< "$out" > "$fields"
  fi
  printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$scene" "$ms" "$*" "$size" >> "$raw"
}

measure "Default frame" fullframe
measure "Motion Mode \"Motion\"" fullframe "Motion_Mode=Motion"
measure "Studio 3D 1" fullframe "Studio_3D=1"
measure "Volume 3D 1" fullframe "Volume_3D=1"
measure "Inertia 0" fullframe "Inertia=0"
measure "Inertia 2" fullframe "Inertia=2"
measure "Render Scale \"75%\"" fullframe "Render_Scale=75%"
measure "Render Scale \"50%\"" fullframe "Render_Scale=50%"
measure "Keyed figure, all defaults" figure
measure "Keyed figure, Scope \"Person\" (Edge Smooth 0.8)" figure "Scope=Person"
measure "Keyed figure, Scope \"Person\", Edge Smooth 0" figure "Scope=Person" "Edge_Smooth=0"
measure "Debris: Material \"Solid\", Debris 1, Scope \"Person\"" figure "Scope=Person" "Material=Solid" "Debris=1"
measure "Debris: Material \"Auto\" (Digital), Debris 1, Scope \"Person\"" figure "Scope=Person" "Material=Auto" "Debris=1"
measure "Debris: Material \"Gas Fire\", Debris 1, Scope \"Person\"" figure "Scope=Person" "Material=Gas Fire" "Debris=1"
measure "Recipe: Glitch only where the dancer moves" fullframe \
  "Motion_Mode=Motion" "Amount=0.8" "Block=0.12" "Rate=6"
measure "Recipe: Shattering silhouette" figure \
  "Scope=Person" "Material=Solid" "Debris=1" "Amount=0.6" "Block=0.05"
measure "Recipe: Heavy relief" figure \
  "Scope=Person" "Studio_3D=1" "Volume_3D=0.8" "Threshold=0.4" "Amount=0.2"
measure "Recipe: Loose sway" figure "Inertia=2" "Amount=0.5" "Block=0.1" "Rate=4" "Mix=0.7"
measure "Recipe: Calm at 4K" fullframe "Render_Scale=75%" "Inertia=0" "Amount=0.25" "Block=0.2" "Rate=1"
# Above 4 million pixels Inertia runs once per frame on a small grid instead of
# per pixel: what Inertia 0 saves there is measured, not inferred from 1080p.
size=3840x2160
measure "Default frame (3840×2160)" fullframe
measure "Inertia 0 (3840×2160)" fullframe "Inertia=0"
measure "Recipe: Calm at 4K (3840×2160)" fullframe "Render_Scale=75%" "Inertia=0" "Amount=0.25" "Block=0.2" "Rate=1"

default_ms="$(awk -F'\t' 'NR == 1 { print $3 }' "$raw")"
default_4k_ms="$(awk -F'\t' '$5 == "3840x2160" { print $3; exit }' "$raw")"
echo "| Setting (1920×1080 unless named) | × the default frame at its size |"
echo "|---|---|"
awk -F'\t' '$5 == "1920x1080" && NR == 1 { d1 = $3 } $5 == "3840x2160" && !d4 { d4 = $3 }
  { printf "| %s | %.2f× |\n", $1, $3 / ($5 == "3840x2160" ? d4 : d1) }' "$raw"
echo
echo "Default frame: $default_ms ms of CPU time at 1920x1080 ($default_4k_ms ms at 3840x2160), LP_NUM_THREADS=0, median of $frames frames after 30 warm-up frames."
if [ -s "$fields" ]; then
  read -r fields_ms plugin_ms < "$fields"
  echo "Of the default frame, the stage \"fields\" (the analysis on its fixed grid) took $fields_ms of $plugin_ms ms" \
    "($(awk -v a="$fields_ms" -v b="$plugin_ms" 'BEGIN { printf "%.0f", 100 * a / b }') %)."
fi
echo "Raw medians (ms): $(awk -F'\t' '{ printf "%s%s %s", (NR > 1 ? "; " : ""), $1, $3 }' "$raw")"
