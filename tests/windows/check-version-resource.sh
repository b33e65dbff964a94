#!/usr/bin/env bash
# Checks what Windows shows in the DLL's Properties, Details: a version resource (objdump
# lists its type, 16, in the resource directory) naming the product "Zyki Tessaglide", its
# description, its copyright and, as numbers and as text, the given version. Prints the
# resource's strings.
#
#   check-version-resource.sh <objdump> <dll> <version, e.g. 1.0.1>
set -euo pipefail

objdump=$1 dll=$2 version=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -f "$dll" ] || { echo "FAIL: $dll does not exist" >&2; exit 1; }
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The type table at the root of the resource directory holds RT_VERSION (16).
rsrc=$("$objdump" -p "$dll" | sed -n '/^The .rsrc Resource Directory section/,/Resources start/p')
grep -q 'Type Table' <<< "$rsrc" || fail "objdump shows no resource directory"
grep -q '^ *[0-9a-f]*  *Entry: ID: 0x000010,' <<< "$rsrc" || fail "the resource directory holds no version resource"

info=$(python3 "$here/version-resource.py" "$dll") || { fail "no version resource to read"; info=""; }
sed 's/^/  /' <<< "$info"
value() { sed -n "s/^$1: //p" <<< "$info"; }
quad=$version
while [ "$(tr -cd . <<< "$quad" | wc -c)" -lt 3 ]; do quad=$quad.0; done
[ "$(value 'file version')" = "$quad" ] || fail "file version is '$(value 'file version')', expected $quad"
[ "$(value 'product version')" = "$quad" ] || fail "product version is '$(value 'product version')', expected $quad"
[ "$(value FileVersion)" = "$version" ] || fail "FileVersion is '$(value FileVersion)', expected $version"
[ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion is '$(value ProductVersion)', expected $version"
[ "$(value ProductName)" = "Zyki Tessaglide" ] || fail "ProductName is '$(value ProductName)'"
[ "$(value OriginalFilename)" = "Zyki_Tessaglide.dll" ] || fail "OriginalFilename is '$(value OriginalFilename)'"
grep -q 'Zyki Tessaglide.*FFGL' <<< "$(value FileDescription)" || fail "FileDescription '$(value FileDescription)' does not say what it is"
grep -q -E '^Copyright \(c\) [0-9]{4}(-[0-9]{4})? the Zyki Tessaglide authors' <<< "$(value LegalCopyright)" ||
  fail "LegalCopyright is '$(value LegalCopyright)'"

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "OK: version resource $version"
