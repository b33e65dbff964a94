#!/usr/bin/env bash
# The performer's download as a performer gets it. In a clone of this repository (so the
# working tree's own changes do not matter), scripts/package.sh must package a clean tree,
# refuse one with a changed plug-in source, package it with --allow-dirty, and refuse a
# guide with a link that leads nowhere. The clean zip, unpacked, must hold the DLL it was
# given with its debug information moved to the symbols file beside the zip, which passes
# the loader checks, carries the version resource of the version the zip is named for,
# describes itself under wine as the Linux library does, and renders the frames the Linux
# library renders; the guide page with every picture and file it names and no link out;
# the read-me with what a performer looks for; the licence, the changelog, the licence
# texts; Windows line endings; and checksums that match.
#
#   windows_package.sh <source dir> <dll> <wine prefix> <linux probe> <windows probe.exe>
#                    <linux renderer> <linux library> <windows renderer.exe> <frame diff> <work dir>
set -euo pipefail

src=$1 dll=$2 prefix=$3 linux_probe=$4 windows_probe=$5
linux_render=$6 linux_lib=$7 windows_render=$8 frame_diff=$9 work=${10}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- The script, run on a clone with this tree's package script.
git clone -q "$src" "$work/clone"
cp "$src/scripts/package.sh" "$work/clone/scripts/package.sh"
package() { "$work/clone/scripts/package.sh" --dll "$dll" --out "$work/$1" "${@:2}" > "$work/$1.log" 2>&1; }
package clean || { cat "$work/clean.log"; fail "a clean tree was not packaged"; }
zips=("$work"/clean/*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL: no zip in $work/clean"; exit 1; }
zip_path=${zips[0]}
(cd "$work/clean" && sha256sum -c --quiet "$(basename "$zip_path").sha256") || fail "the zip's .sha256 does not match it"

echo "// a change not committed" >> "$work/clone/plugin/Registration.cpp"
if package dirty; then
  fail "a tree with an uncommitted change to plugin/Registration.cpp was packaged"
else
  grep -q "plugin/Registration.cpp" "$work/dirty.log" || fail "the refusal does not name the changed file: $(cat "$work/dirty.log")"
  compgen -G "$work/dirty/*.zip" > /dev/null && fail "a refused package still left a zip"
fi
package allowed --allow-dirty || { cat "$work/allowed.log"; fail "--allow-dirty did not package the changed tree"; }
unzip -p "$work"/allowed/*.zip '*/README.txt' 2> /dev/null | grep -q "with uncommitted changes" ||
  fail "the read-me of a package from a changed tree does not say so"
git -C "$work/clone" checkout -q -- plugin/Registration.cpp
printf '\nSee [the demo script](../scripts/demo.sh).\n' >> "$work/clone/docs/guide.md"
if package dead-link --allow-dirty; then
  fail "a guide with a link to ../scripts/demo.sh, which the zip does not hold, was packaged"
else
  grep -q "links to ../scripts/demo.sh" "$work/dead-link.log" || fail "the refusal does not name the dead link: $(cat "$work/dead-link.log")"
  compgen -G "$work/dead-link/*.zip" > /dev/null && fail "a package refused for a dead link still left a zip"
fi
git -C "$work/clone" checkout -q -- docs/guide.md

# --- What is inside.
unzip -q "$zip_path" -d "$work/unpacked"
tops=$(ls "$work/unpacked")
[ "$tops" = "$(basename "$zip_path" .zip)" ] || fail "the zip's top folder is '$tops', expected the zip's name"
pkg=$work/unpacked/$tops
for f in Zyki_Tessaglide.dll guide.html README.txt LICENSE.txt CHANGELOG.txt SHA256SUMS licences/GLEW.txt \
         licences/GCC-runtime.txt licences/MinGW-w64-runtime.txt; do
  [ -s "$pkg/$f" ] || fail "$f is missing or empty"
done

# The DLL: the one given, stripped, naming the symbols file that lies beside the zip.
symbols=${zip_path%.zip}.debug
[ -s "$symbols" ] || fail "no symbols file $(basename "$symbols") beside the zip"
x86_64-w64-mingw32-objdump -h "$symbols" | grep -q ' \.debug_info ' || fail "the symbols file holds no debug information"
x86_64-w64-mingw32-objdump -h "$dll" | grep -q ' \.debug_info ' || fail "the DLL given has no debug information to move"
x86_64-w64-mingw32-objdump -h "$pkg/Zyki_Tessaglide.dll" | grep -q -E ' \.debug_| \.stab' && fail "the packaged DLL still has debug sections"
x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/debuglink" "$pkg/Zyki_Tessaglide.dll" "$work/scratch.dll" ||
  fail "the packaged DLL names no symbols file"
[ "$(tr '\0' '\n' < "$work/debuglink" | head -n 1)" = "$(basename "$symbols")" ] ||
  fail "the packaged DLL's debug link does not name $(basename "$symbols")"
linked() { od -An -tu4 -j$(($(od -An -tu4 -j60 -N4 "$1" | tr -d ' ') + 8)) -N4 "$1" | tr -d ' '; }
[ "$(linked "$pkg/Zyki_Tessaglide.dll")" = "$(linked "$dll")" ] || fail "the packaged DLL does not keep the link time of the one given"
SOURCE_DATE_EPOCH=$(linked "$dll") x86_64-w64-mingw32-objcopy --strip-all --add-gnu-debuglink="$symbols" "$dll" "$work/expected.dll"
cmp -s "$work/expected.dll" "$pkg/Zyki_Tessaglide.dll" || fail "the packaged DLL is not the one given, stripped"
package again
cmp -s "$zip_path" "$work/again/$(basename "$zip_path")" && cmp -s "$symbols" "$work/again/$(basename "$symbols")" ||
  fail "the same tree and DLL packaged twice gave a different zip or symbols file"
echo "DLL: $(stat -c %s "$dll") bytes given, $(stat -c %s "$pkg/Zyki_Tessaglide.dll") packaged, $(stat -c %s "$symbols") in $(basename "$symbols")"
(cd "$pkg" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the files"
listed=$(tr -d '\r' < "$pkg/SHA256SUMS" | sed 's/^[0-9a-f]*  //' | LC_ALL=C sort)
present=$(cd "$pkg" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS does not list exactly the package's files"
grep -q "Milan Ikits" "$pkg/licences/GLEW.txt" || fail "licences/GLEW.txt is not GLEW's licence"
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$pkg/licences/GCC-runtime.txt" || fail "licences/GCC-runtime.txt lacks the runtime exception"
grep -q "mingw-w64" "$pkg/licences/MinGW-w64-runtime.txt" || fail "licences/MinGW-w64-runtime.txt is not MinGW-w64's licence"
grep -q "OpenGL 4.1" "$pkg/README.txt" || fail "the read-me does not name OpenGL 4.1"

# What a performer looks for, and what the guide sends the reader to.
for section in "Loading the plug-in in a host" "Hosts" "Without OpenGL 4.1" "Uninstalling" "Checking the download" \
               "Try it live" "The machinery"; do
  tr -d '\r' < "$pkg/README.txt" | grep -q -x -F "$section" || fail "the read-me has no section \"$section\""
done
for tool in "certutil -hashfile" "Get-FileHash"; do
  grep -q -F "$tool" "$pkg/README.txt" || fail "the read-me does not show the checksums checked with $tool"
done
grep -q "FFGL 2.1" "$pkg/README.txt" || fail "the read-me does not say which hosts load the plug-in"
grep -q "Resolume" "$pkg/README.txt" || fail "the read-me names no host"
grep -q "not been tested\|has been tested with" "$pkg/README.txt" || fail "the read-me does not say the hosts are untested"
grep -q "^MIT License" "$pkg/LICENSE.txt" && grep -q "the Zyki Tessaglide authors" "$pkg/LICENSE.txt" ||
  fail "LICENSE.txt is not the plug-in's MIT licence"
for topic in "## 1.0" Sync thumbnail guide; do
  grep -q -i -F "$topic" "$pkg/CHANGELOG.txt" || fail "the changelog does not mention $topic"
done
while read -r text; do
  [ -n "$text" ] || continue
  grep -q -v $'\r$' "$pkg/$text" && fail "$text has lines without Windows line endings"
done < <(cd "$pkg" && find . -type f \( -name '*.txt' -o -name '*.md' -o -name SHA256SUMS \) -printf '%P\n')
grep -q localhost "$pkg/guide.html" && fail "the guide still links to the live page"
grep -q "Try it:" "$pkg/guide.html" && fail "the guide still offers \"Try it\" links"
grep -q "source repository" "$pkg/guide.html" || fail "the guide does not say the live page is the repository's"

# Every file the guide page loads or links to is inside; nothing is fetched from elsewhere.
grep -q "<link" "$pkg/guide.html" && fail "the guide page loads a stylesheet from outside"
names=$(grep -o -E '(src|href)="[^"]*"' "$pkg/guide.html" | sed -E 's/^[a-z]+="//; s/"$//' | sort -u)
pictures=0
while read -r target; do
  [ -n "$target" ] || continue
  case "$target" in
    '#'*) grep -q -F "id=\"${target#\#}\"" "$pkg/guide.html" || fail "the guide links to $target, which it lacks"; continue ;;
    [a-zA-Z]*:*) fail "the guide links out of the package, to $target"; continue ;;
  esac
  [ -f "$pkg/$target" ] || fail "the guide names $target, which is not in the package"
  case "$target" in *.png | *.gif | *.jpg | *.webp) pictures=$((pictures + 1)) ;; esac
done <<< "$names"
grep -q -E 'src="[a-z]+:' "$pkg/guide.html" && fail "the guide page loads something from outside the package"
echo "guide: $pictures pictures, all inside"
[ $pictures -ge 1 ] || fail "the guide page shows no picture"

# --- The DLL as the Windows tests check it: its exports and imports, then under wine.
"$here/check-dll-exports.sh" x86_64-w64-mingw32-objdump "$pkg/Zyki_Tessaglide.dll" || fail "the DLL's exports or imports"
env -u DISPLAY "$linux_probe" describe "$linux_lib" > "$work/linux-describe.txt" || fail "the Linux probe"
"$here/wine-run.sh" "$prefix" "$windows_probe" describe "$pkg/Zyki_Tessaglide.dll" | tr -d '\r' > "$work/windows-describe.txt" ||
  fail "the Windows probe under wine"
diff -u "$work/linux-describe.txt" "$work/windows-describe.txt" || fail "the packaged DLL describes itself differently"
version=$(sed -n 's/^version: //p' "$work/windows-describe.txt")
package_version=$(python3 "$here/version-resource.py" "$pkg/Zyki_Tessaglide.dll" | sed -n 's/^ProductVersion: //p') || true
"$here/check-version-resource.sh" x86_64-w64-mingw32-objdump "$pkg/Zyki_Tessaglide.dll" "$package_version" ||
  fail "the packaged DLL's version resource"
case "$package_version" in
  "$version".*) ;;
  *) fail "the DLL reports version '$version' to hosts, its version resource says '$package_version'" ;;
esac
case "$(basename "$zip_path")" in
  "Zyki_Tessaglide-$package_version-win64.zip") echo "version: $version to hosts, $package_version in the resource, as the zip's name says" ;;
  *) fail "the DLL's version resource says '$package_version', the zip is $(basename "$zip_path")" ;;
esac
"$here/compare-frames.sh" "$prefix" "$linux_render" "$linux_lib" "$windows_render" "$pkg/Zyki_Tessaglide.dll" \
  "$frame_diff" "$work/frames" 3 --size 96x54 --scene fullframe || fail "the packaged DLL's frames under wine"

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "OK: $(basename "$zip_path")"
