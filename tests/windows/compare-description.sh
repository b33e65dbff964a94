#!/usr/bin/env bash
# The Windows DLL, loaded under wine, must describe itself exactly as the Linux library does
# (parameters with their groups), and must refuse instantiation without a current GL context
# (failure value, no crash).
#
#   compare-description.sh <wine prefix> <linux probe> <linux library> <windows probe.exe> <dll>
set -euo pipefail

prefix=$1 linux_probe=$2 linux_lib=$3 windows_probe=$4 dll=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# run <label> <output file> <command...>: keeps the output, reports a non-zero exit.
run() {
  local label=$1 out=$2
  shift 2
  local status=0
  "$@" > "$out" 2> "$out.err" || status=$?
  tr -d '\r' < "$out" > "$out.tmp" && mv "$out.tmp" "$out"
  if [ $status -ne 0 ]; then
    echo "FAIL: $label exited with $status"
    sed 's/^/  | /' "$out" "$out.err"
    failures=$((failures + 1))
  fi
}

for mode in describe no-context; do
  run "linux probe $mode" "$work/linux-$mode.txt" env -u DISPLAY "$linux_probe" "$mode" "$linux_lib"
  run "windows probe $mode (wine)" "$work/windows-$mode.txt" "$here/wine-run.sh" "$prefix" "$windows_probe" "$mode" "$dll"
  echo "--- Windows DLL under wine, $mode:"
  cat "$work/windows-$mode.txt"
  if ! diff -u "$work/linux-$mode.txt" "$work/windows-$mode.txt" > "$work/$mode.diff"; then
    echo "FAIL: the Windows DLL answers differently from the Linux library ($mode):"
    cat "$work/$mode.diff"
    failures=$((failures + 1))
  fi
done

count=$(sed -n 's/^parameters: //p' "$work/windows-describe.txt")
[ "$count" = 23 ] || { echo "FAIL: the DLL reports '$count' parameters, expected 23"; failures=$((failures + 1)); }
# Every parameter in a group of the host's panel: one word each.
ungrouped=$(grep -E '^ +[0-9]+ ' "$work/windows-describe.txt" | grep -vE ' group [A-Za-z]+ ' || true)
[ -z "$ungrouped" ] || { echo "FAIL: parameters without a one-word group:"; echo "$ungrouped"; failures=$((failures + 1)); }
grep -qx 'name: Zyki Tessaglide' "$work/windows-describe.txt" ||
  { echo "FAIL: the DLL's name is not Zyki Tessaglide"; failures=$((failures + 1)); }

[ $failures -eq 0 ] || exit 1
echo "OK: the DLL under wine describes itself as the Linux library does and refuses a missing GL context"
