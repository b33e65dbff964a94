#!/usr/bin/env bash
# The loader's list of entry points (ffgl/GlEntryPoints.h) against the built
# library: every entry point the library calls through GLEW is listed, as one
# the loader asks for or as one its caller checks itself, and the list names
# none the library no longer calls. A name missing from the list would let a
# driver without it give an instance that calls through a null pointer.
#
#   check-gl-entry-points.sh NM LIBRARY HEADER
set -euo pipefail
nm_tool=$1 library=$2 header=$3

# GLEW's pointer for glFoo is __glewFoo.
used=$("$nm_tool" -D --undefined-only "$library" | awk '{print $NF}' | sed -n 's/^__glew\([A-Z][A-Za-z0-9]*\)$/gl\1/p' | sort -u)
listed=$(sed -n 's/^  [XY](\(gl[A-Za-z0-9]*\)).*/\1/p' "$header" | sort)
[ -n "$used" ] || { echo "no GLEW entry point found in $library: is it linked against GLEW?" >&2; exit 2; }
[ -n "$listed" ] || { echo "no entry point listed in $header" >&2; exit 2; }
if [ "$(printf '%s\n' "$listed" | uniq -d)" != "" ]; then
  echo "listed twice in $header: $(printf '%s\n' "$listed" | uniq -d | tr '\n' ' ')" >&2
  exit 1
fi
unlisted=$(comm -23 <(printf '%s\n' "$used") <(printf '%s\n' "$listed"))
stale=$(comm -13 <(printf '%s\n' "$used") <(printf '%s\n' "$listed"))
status=0
if [ -n "$unlisted" ]; then
  echo "called by the library but not in $header: $(echo $unlisted)" >&2
  status=1
fi
if [ -n "$stale" ]; then
  echo "in $header but no longer called by the library: $(echo $stale)" >&2
  status=1
fi
[ $status -eq 0 ] && echo "$(printf '%s\n' "$used" | wc -l) entry points, every one listed"
exit $status
