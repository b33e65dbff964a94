#!/usr/bin/env bash
# The GL census of a steady frame: runs zyki-bench at 320x180 under apitrace at
# the default settings and with everything on (Motion Mode, Studio 3D,
# Volume 3D, Scope Person, Debris Solid) and prints, for the worst of the
# steady frames, the GL calls the plug-in made in its host call, how many of
# them were questions (a glGet*, glIs* or glCheck* call, which a threaded
# driver answers only after its queue has drained), the draws, and the calls
# by function.
#
#   scripts/gl-census.sh [--bench PATH] [--plugin PATH] [--check] [--keep DIR]
#     --bench PATH    use this zyki-bench as it is instead of building it in
#                     BUILD_DIR (default build)
#     --plugin PATH   the plug-in library (default Zyki_Tessaglide beside the bench's build)
#     --check         also fail (exit 1) unless every steady frame asks no
#                     glGetUniformLocation, reads back no binding beyond the
#                     host call's one save, asks at most 16 questions, and
#                     makes at most 500 calls
#     --keep DIR      keep the recordings and their dumps in DIR
#
# The bench marks each steady frame's host call in the GL stream
# (ZYKI_GL_MARKERS); the counts are those of the calls between the marks.
set -euo pipefail
shopt -s inherit_errexit

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=lib/build-targets.sh
source "$root/scripts/lib/build-targets.sh"
bench=""
plugin=""
check=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) [ $# -ge 2 ] || { echo "gl-census: --bench needs a path" >&2; exit 2; }; bench="$2"; shift 2 ;;
    --plugin) [ $# -ge 2 ] || { echo "gl-census: --plugin needs a path" >&2; exit 2; }; plugin="$2"; shift 2 ;;
    --check) check=1; shift ;;
    --keep) [ $# -ge 2 ] || { echo "gl-census: --keep needs a folder" >&2; exit 2; }; keep="$2"; shift 2 ;;
    -h|--help) sed -n '2,21p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "gl-census: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
command -v apitrace > /dev/null || { echo "gl-census: apitrace is missing (scripts/setup.sh installs it)" >&2; exit 2; }
if [ -z "$bench" ]; then
  build_targets "$root" zyki-bench Zyki_Tessaglide
  bench="$root/$build/benchmarks/zyki-bench"
fi
[ -n "$plugin" ] || plugin="$(dirname "$bench")/../Zyki_Tessaglide.so"
[ -x "$bench" ] || { echo "gl-census: no bench at $bench" >&2; exit 2; }
[ -f "$plugin" ] || { echo "gl-census: no plug-in at $plugin" >&2; exit 2; }

work="${keep:-$(mktemp -d)}"
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

# The calls the host call's guard makes to save the host's state: its one read-back.
guard_reads="GL_DRAW_FRAMEBUFFER_BINDING GL_READ_FRAMEBUFFER_BINDING GL_VIEWPORT GL_CURRENT_PROGRAM GL_VERTEX_ARRAY_BINDING GL_ARRAY_BUFFER_BINDING GL_ACTIVE_TEXTURE GL_COLOR_WRITEMASK"

failed=0
summary="| Settings | GL calls | questions | draws | \`glGetUniformLocation\` | binding read-backs |\n|---|---:|---:|---:|---:|---:|\n"
details=""
census() {
  local name="$1"; shift
  local trace="$work/$name.trace" dump="$work/$name.txt"
  # GLEW finds its entry points through GLX's lookup, which only the GL
  # wrapper sees; the EGL context is made all the same.
  ZYKI_GL_MARKERS=1 apitrace trace --api gl -o "$trace" "$bench" --plugin "$plugin" --sizes 320x180 \
    --warmup 30 --frames 3 "$@" > "$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
  apitrace dump --color=never -v "$trace" > "$dump"
  # One line per steady frame: calls questions draws uniform-lookups read-backs, then "function=count ..."
  awk -v guard="$guard_reads" '
    BEGIN { n = split(guard, g, " "); for (i = 1; i <= n; ++i) allowed[g[i]] = 1 }
    /zyki steady frame begins/ { inside = 1; delete by; delete reads; calls = q = draws = lookups = readbacks = 0; next }
    /zyki steady frame ends/ {
      inside = 0
      line = calls " " q " " draws " " lookups " " readbacks
      for (f in by) line = line " " f "=" by[f]
      print line
      next
    }
    inside && match($0, /^[0-9]+ gl[A-Za-z0-9]+\(/) {
      f = substr($0, RSTART, RLENGTH - 1); sub(/^[0-9]+ /, "", f)
      ++calls; ++by[f]
      if (f ~ /^gl(Get|Is|Check)/) ++q
      if (f ~ /^glDraw/) ++draws
      if (f == "glGetUniformLocation") ++lookups
      if (f ~ /^glGet(Integer|Boolean|Float|Integer64)/) {
        match($0, /pname = [A-Z0-9_]+/); p = substr($0, RSTART + 8, RLENGTH - 8)
        if (!(p in allowed) || (p in reads)) ++readbacks
        reads[p] = 1
      }
    }' "$dump" > "$work/$name.frames"
  [ -s "$work/$name.frames" ] || { echo "gl-census: no steady frame marked in $name's recording" >&2; exit 1; }
  # The worst steady frame by calls.
  local worst
  worst="$(sort -k1,1nr "$work/$name.frames" | head -1)"
  read -r calls q draws lookups readbacks rest <<< "$worst"
  summary+="| $name | $calls | $q | $draws | $lookups | $readbacks |\n"
  details+="\n$name, by function:\n$(tr ' ' '\n' <<< "$rest" | sort -t= -k2,2nr -k1,1 | awk -F= '{printf "  %-28s %s\n", $1, $2}')\n"
  if [ "$check" = 1 ]; then
    while read -r c qq d l r _; do
      local why=""
      [ "$l" -eq 0 ] || why+=" $l glGetUniformLocation;"
      [ "$r" -eq 0 ] || why+=" $r binding read-backs beyond the guard's save;"
      [ "$qq" -le 16 ] || why+=" $qq questions (at most 16);"
      [ "$c" -le 500 ] || why+=" $c calls (at most 500);"
      if [ -n "$why" ]; then echo "gl-census: $name, a steady frame:$why" >&2; failed=1; fi
    done < "$work/$name.frames"
  fi
}

census defaults
census everything --set Motion_Mode=Motion --set Studio_3D=1 --set Volume_3D=1 --set Scope=Person --set Material=Solid

printf "%b" "$summary"
printf "%b" "$details"
exit "$failed"
