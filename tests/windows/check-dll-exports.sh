#!/usr/bin/env bash
# Checks the Windows plug-in as a host's loader sees it: a 64-bit PE DLL (PE32+) that
# exports exactly plugMain and SetLogCallback, undecorated, and imports only DLLs present
# on every Windows machine (no C++ runtime, no libgcc, no winpthread).
#
#   check-dll-exports.sh <objdump> <dll>
set -euo pipefail

objdump=$1
dll=$2
[ -f "$dll" ] || { echo "FAIL: $dll does not exist" >&2; exit 1; }

dump=$("$objdump" -p "$dll")
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

format=$(grep -m1 'file format' <<< "$dump" | sed 's/.*file format //')
magic=$(grep -m1 '^Magic' <<< "$dump" | sed 's/^Magic[[:space:]]*//')
echo "format: $format, magic: $magic"
[ "$format" = "pei-x86-64" ] || fail "file format is '$format', expected pei-x86-64"
grep -q '(PE32+)' <<< "$magic" || fail "not a PE32+ image"
sed -n '/^Characteristics/,/^$/p' <<< "$dump" | grep -q '^[[:space:]]*DLL$' || fail "image is not marked as a DLL"

# The export name table, one name a line, in the loader's (sorted) order.
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$dump" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p')
echo "exports: $(tr '\n' ' ' <<< "$exports")"
[ "$(sort <<< "$exports")" = "$(printf 'SetLogCallback\nplugMain')" ] ||
  fail "exports must be exactly plugMain and SetLogCallback"
export_name=$(sed -n 's/^Name[[:space:]]*[0-9a-f]* //p' <<< "$dump" | head -n 1)
[ "$export_name" = "Zyki_Tessaglide.dll" ] || fail "export directory names '$export_name', expected Zyki_Tessaglide.dll"

imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$dump")
echo "imports: $(tr '\n' ' ' <<< "$imports")"
[ -n "$imports" ] || fail "no import table found"
while read -r name; do
  [ -n "$name" ] || continue
  case "${name,,}" in
    kernel32.dll | user32.dll | gdi32.dll | opengl32.dll | msvcrt.dll) ;;
    *) fail "imports $name, which is not part of every Windows installation" ;;
  esac
done <<< "$imports"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed for $dll"
  exit 1
fi
echo "OK: $dll"
