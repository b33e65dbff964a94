#!/usr/bin/env bash
# Runs one Windows program under wine, inside a private Xvfb display (wine's OpenGL goes
# through GLX to Mesa's llvmpipe there), with the tests' wine prefix. Every wine process of
# the prefix is ended before the display goes away, so the next run starts clean.
#
#   wine-run.sh <wine prefix> <program.exe> [arguments...]
set -euo pipefail

export WINEPREFIX=$1
shift
export WINEARCH=win64 WINEDEBUG=-all
# No .NET or HTML engine: wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: no wine prefix at $WINEPREFIX" >&2; exit 1; }

exec xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  wine "$@"
  status=$?
  wineserver -k 2> /dev/null || true
  exit $status
' wine-run "$@"
