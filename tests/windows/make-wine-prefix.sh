#!/usr/bin/env bash
# Makes the 64-bit wine prefix the Windows tests run in, unless a complete one made by this
# wine version is already there (initialising a prefix takes a while).
#
#   make-wine-prefix.sh <wine prefix>
set -euo pipefail

export WINEPREFIX=$1
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
stamp=$WINEPREFIX/.made-by
version=$(wine --version)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
  echo "wine prefix $WINEPREFIX ($version) is ready"
  exit 0
fi
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
start=$(date +%s)
xvfb-run -a -s "-screen 0 640x480x24" bash -c 'wineboot -i > /dev/null 2>&1; status=$?; wineserver -w; exit $status'
[ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot did not make a prefix at $WINEPREFIX" >&2; exit 1; }
echo "$version" > "$stamp"
echo "made wine prefix $WINEPREFIX ($version) in $(($(date +%s) - start)) s"
