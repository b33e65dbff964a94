#!/usr/bin/env bash
# Makes the performer's download: dist/Zyki_Tessaglide-<version>-win64.zip, holding the
# Windows DLL, the guide as one HTML page with its pictures, a short read-me, the licence
# texts of what the DLL links in (GLEW, the GCC C++ runtime, the MinGW-w64 C runtime) and
# SHA256SUMS of all of it; a .sha256 of the zip goes beside it.
#
#   scripts/package.sh [--allow-dirty] [--dll PATH] [--out DIR]
#     --allow-dirty  package although the plug-in's sources or the guide have uncommitted
#                    changes (the read-me then says so)
#     --dll PATH     package this DLL as it is (default: build it with scripts/build-windows.sh)
#     --out DIR      where the zip goes (default dist/ in the repository)
# The version is plugin/Version.h's, the one the plug-in reports to hosts.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
allow_dirty=0
dll=""
out=$root/dist
while [ $# -gt 0 ]; do
  case "$1" in
    --allow-dirty) allow_dirty=1; shift ;;
    --dll) dll=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
fail() { echo "package: $*" >&2; exit 1; }

version_part() { sed -n "s/^constexpr unsigned kPlugin$1Version = \([0-9][0-9]*\);.*/\1/p" "$root/plugin/Version.h"; }
major=$(version_part Major)
minor=$(version_part Minor)
[ -n "$major" ] && [ -n "$minor" ] || fail "no version in plugin/Version.h"
version=$major.$minor
name=Zyki_Tessaglide-$version-win64

# What the package is made from: everything compiled into the DLL, and the guide.
sources=(CMakeLists.txt cmake platform ffgl framework pipeline fields debris plugin docs)
commit=unknown
if git -C "$root" rev-parse --git-dir > /dev/null 2>&1; then
  commit=$(git -C "$root" rev-parse --short=12 HEAD)
  changes=$(cd "$root" && git status --porcelain --untracked-files=all -- "${sources[@]}")
  if [ -n "$changes" ]; then
    if [ $allow_dirty -eq 0 ]; then
      echo "package: uncommitted changes to what the package is made from:" >&2
      sed 's/^/  /' <<< "$changes" | head -n 20 >&2
      fail "commit them, or pass --allow-dirty for a package that is not a release"
    fi
    commit="$commit with uncommitted changes"
  fi
elif [ $allow_dirty -eq 0 ]; then
  fail "$root is not a git checkout, so its state is unknown; pass --allow-dirty to package it anyway"
fi

"$root/scripts/setup-windows.sh"
if [ -z "$dll" ]; then
  "$root/scripts/build-windows.sh"
  dll=$root/build-windows/Zyki_Tessaglide.dll
fi
[ -f "$dll" ] || fail "no DLL at $dll"
"$root/tests/windows/check-dll-exports.sh" x86_64-w64-mingw32-objdump "$dll" > /dev/null ||
  fail "$dll is not a plug-in a host can load (tests/windows/check-dll-exports.sh says why)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage/licences"
cp "$dll" "$stage/Zyki_Tessaglide.dll"

# --- The guide: one standalone HTML page (styles inside), its pictures in guide/ beside it.
# Links to the repository's other files lead nowhere in the package: they become plain text.
cat > "$work/package-links.lua" << 'LUA'
function Link(link)
  local target = link.target
  if target:match("^%a[%w+.-]*:") or target:sub(1, 1) == "#" or target:match("^guide/") then
    return nil
  end
  return link.content
end
LUA
pandoc --from gfm --to html5 --standalone --lua-filter "$work/package-links.lua" \
  --metadata pagetitle="Zyki Tessaglide $version: the performer's guide" --metadata lang=en \
  --output "$stage/guide.html" "$root/docs/guide.md"
pictures=$(grep -o -E '(src|href)="[^"]*"' "$stage/guide.html" | sed -E 's/^[a-z]+="//; s/"$//' |
  grep -v -E '^([a-zA-Z][a-zA-Z0-9+.-]*:|#)' | sort -u || true)
[ -n "$pictures" ] || fail "the guide names no pictures"
while read -r picture; do
  case "$picture" in
    guide/*) ;;
    *) fail "the guide names $picture, which is not in docs/guide/" ;;
  esac
  [ -f "$root/docs/$picture" ] || fail "the guide names $picture, which docs/ does not hold"
  mkdir -p "$stage/$(dirname "$picture")"
  cp "$root/docs/$picture" "$stage/$picture"
done <<< "$pictures"

# --- Licence texts, from the Debian packages that provided what was linked in.
# copyright_of <file>: the copyright file of the package that installed <file>.
copyright_of() {
  local owner
  owner=$(dpkg-query -S "$(readlink -f "$1")" 2> /dev/null | head -n 1 | cut -d: -f1) ||
    fail "no Debian package owns $1"
  [ -n "$owner" ] || fail "no Debian package owns $1"
  local text
  text=$(readlink -f "/usr/share/doc/$owner/copyright")
  [ -s "$text" ] || fail "package $owner has no copyright file"
  echo "$text"
}
compiler=x86_64-w64-mingw32-g++
notice() {
  local file=$1 what=$2 from=$3
  {
    echo "$what"
    echo "The licence text below is the copyright file of Debian's package that provided it"
    echo "(${from#/usr/share/doc/})."
    echo
    cat "$from"
  } > "$stage/licences/$file"
}
glew_text=$(copyright_of /usr/include/GL/glew.h)
gcc_text=$(copyright_of "$($compiler -print-file-name=libstdc++.a)")
mingw_text=$(copyright_of "$($compiler -print-file-name=libmingwex.a)")
notice GLEW.txt "The OpenGL Extension Wrangler Library (GLEW) 2.2, linked into Zyki_Tessaglide.dll." "$glew_text"
notice GCC-runtime.txt "The GCC C++ runtime (libstdc++) and libgcc, linked into Zyki_Tessaglide.dll.
They are covered by the GCC Runtime Library Exception, given below with their licence." "$gcc_text"
notice MinGW-w64-runtime.txt \
  "The MinGW-w64 C runtime's start-up code and libraries, linked into Zyki_Tessaglide.dll." "$mingw_text"

# --- The read-me.
title="Zyki Tessaglide $version for Windows (64-bit)"
cat > "$stage/README.txt" << EOF
$title
${title//?/=}

A video effect for live-video hosts that load FFGL 2 plug-ins. It cuts the picture into
square blocks, throws some of them about on a rhythmic clock, and keys the result to black
and white.

Requirements
- Windows on x86-64 (64-bit), and a host that loads FFGL 2 plug-ins.
- A graphics card and driver with OpenGL 4.1.
Nothing else: the C++ runtime and GLEW are inside the DLL.

Install
1. Copy Zyki_Tessaglide.dll into the folder your host scans for FFGL plug-ins (set in the
   host's preferences).
2. Restart the host, or let it scan its plug-in folders again.
3. The effect appears as "Zyki Tessaglide".

What every knob does, with pictures, and a few looks to start from: open guide.html (keep
the guide folder beside it).

Linux: the same plug-in builds as a Linux library (Zyki_Tessaglide.so), but it is only for
the project's own tools and tests; no public FFGL 2 host runs on Linux, so it is not in this
package.

In this package
- Zyki_Tessaglide.dll   the plug-in
- guide.html, guide/    the performer's guide and its pictures
- licences/             the licences of what the DLL contains: GLEW, the GCC C++ runtime,
                        the MinGW-w64 C runtime
- SHA256SUMS            checksums of every file here (sha256sum -c SHA256SUMS)

Version $version, built from commit $commit.
EOF

# --- Checksums, then the zip. Times and attributes are fixed, so the same inputs give
# the same zip.
(cd "$stage" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum > SHA256SUMS)
stamp=$(git -C "$root" log -1 --format=%ct 2> /dev/null || date +%s)
find "$stage" -exec touch -h -d "@$stamp" {} +
mkdir -p "$out"
out=$(cd "$out" && pwd)
zip_path=$out/$name.zip
rm -f "$zip_path" "$zip_path.sha256"
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$zip_path")
(cd "$out" && sha256sum "$name.zip" > "$name.zip.sha256")
echo "package: $zip_path ($(stat -c %s "$zip_path") bytes, $(wc -l <<< "$pictures") pictures, commit $commit)"
