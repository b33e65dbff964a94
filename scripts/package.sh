#!/usr/bin/env bash
# Makes the performer's download: dist/Zyki_Tessaglide-<version>-win64.zip, holding the
# Windows DLL (stripped), the guide as one HTML page with its pictures, a read-me, the
# plug-in's licence and changelog, the licence texts of what the DLL links in (GLEW, the GCC
# C++ runtime, the MinGW-w64 C runtime) and SHA256SUMS of all of it, every text file with
# Windows line endings. Beside the zip go its .sha256 and the DLL's debug information as a
# separate symbols file (<zip name>.debug, which the DLL names in its .gnu_debuglink).
#
#   scripts/package.sh [--allow-dirty] [--dll PATH] [--out DIR]
#     --allow-dirty  package although the plug-in's sources or the guide have uncommitted
#                    changes (the read-me then says so)
#     --dll PATH     package this DLL (default: build it with scripts/build-windows.sh)
#     --out DIR      where the zip goes (default dist/ in the repository)
# The version is plugin/Version.h's: the major.minor the plug-in reports to hosts and the
# package's third number. Fails, leaving no zip, when a link in the packaged guide leads
# outside the zip, when the read-me lacks a section the guide names, or when the DLL has no
# version resource.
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
    -h|--help) sed -n '2,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
fail() { echo "package: $*" >&2; exit 1; }

version_part() { sed -n "s/^constexpr unsigned kPlugin$1Version = \([0-9][0-9]*\);.*/\1/p" "$root/plugin/Version.h"; }
major=$(version_part Major)
minor=$(version_part Minor)
patch=$(sed -n 's/^constexpr unsigned kPackagePatchVersion = \([0-9][0-9]*\);.*/\1/p' "$root/plugin/Version.h")
[ -n "$major" ] && [ -n "$minor" ] && [ -n "$patch" ] || fail "no version in plugin/Version.h"
version=$major.$minor.$patch
name=Zyki_Tessaglide-$version-win64

# What the package is made from: everything compiled into the DLL, and the guide.
sources=(CMakeLists.txt cmake platform ffgl framework pipeline fields debris plugin docs LICENSE CHANGELOG.md)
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

"$root/tests/windows/check-version-resource.sh" x86_64-w64-mingw32-objdump "$dll" "$version" > /dev/null ||
  fail "$dll does not carry version $version in its version resource (tests/windows/check-version-resource.sh says why)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage/licences"

# --- The DLL without its debug information and symbols, which go to a file of their own
# beside the zip; the DLL names that file, so a debugger finds it when it lies beside it.
# objcopy stamps a PE file it writes with SOURCE_DATE_EPOCH, else with the time it runs:
# the DLL's own link time keeps it, and the same DLL gives the same zip.
symbols=$name.debug
header=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
linked=$(od -An -tu4 -j$((header + 8)) -N4 "$dll" | tr -d ' ')
export SOURCE_DATE_EPOCH=$linked
x86_64-w64-mingw32-objcopy --only-keep-debug "$dll" "$work/$symbols"
x86_64-w64-mingw32-objcopy --strip-all --add-gnu-debuglink="$work/$symbols" "$dll" "$stage/Zyki_Tessaglide.dll"
unset SOURCE_DATE_EPOCH
x86_64-w64-mingw32-objdump -h "$stage/Zyki_Tessaglide.dll" | grep -q ' \.debug_' && fail "the stripped DLL still has debug sections"
x86_64-w64-mingw32-objdump -h "$work/$symbols" | grep -q ' \.debug_info ' || fail "the symbols file holds no debug information"

# --- The guide: one standalone HTML page (styles inside), its pictures in guide/ beside it.
# The live web page is the repository's, not the zip's: its "Try it" links go, and the
# paragraph that explains them says so in one sentence. Links to the repository's read-me,
# licence and changelog lead to the zip's own. Every other link is kept as it is, so that
# the check below refuses one that leads nowhere.
cat > "$work/package-links.lua" << 'LUA'
local function is_live(el)
  return el.t == "Link" and el.target:match("^https?://localhost[:/]") ~= nil
end
local function is_blank(el)
  return el.t == "Space" or el.t == "SoftBreak" or el.t == "LineBreak"
end
local function is_joint(el)
  return is_blank(el) or (el.t == "Str" and (el.text:match("^[,.;]+$") or el.text == "and" or el.text == "or"))
end

-- "Try it: [a](live), [b](live)." goes, up to the stop after its last live link.
local function drop_try_it(inlines)
  local out = pandoc.List()
  local i, n = 1, #inlines
  while i <= n do
    local a, b, c = inlines[i], inlines[i + 1], inlines[i + 2]
    local last = nil
    if a.t == "Str" and a.text == "Try" and b and is_blank(b) and c and c.t == "Str" and c.text == "it:" then
      local j = i + 3
      while j <= n and (is_live(inlines[j]) or is_joint(inlines[j])) do
        if is_live(inlines[j]) then last = j end
        j = j + 1
      end
    end
    if last then
      local k = last + 1
      while k <= n and inlines[k].t == "Str" and inlines[k].text:match("^[,.;]+$") do k = k + 1 end
      while #out > 0 and is_blank(out[#out]) do out:remove() end
      if k <= n and #out > 0 and not is_blank(inlines[k]) then out:insert(pandoc.Space()) end
      i = k
    else
      out:insert(a)
      i = i + 1
    end
  end
  return out
end

local repository_files = {
  ["../README.md"] = "README.txt",
  ["../LICENSE"] = "LICENSE.txt",
  ["../CHANGELOG.md"] = "CHANGELOG.txt",
}
local function lead_inside(link)
  if is_live(link) then return link.content end
  local file, fragment = link.target:match("^([^#]*)(#?.*)$")
  if repository_files[file] then
    link.target = repository_files[file]
    return link
  end
  if file == "guide.md" then
    link.target = fragment ~= "" and fragment or "#"
    return link
  end
  return link
end

local function explain_live_page(para)
  local first = para.content[1]
  if first and first.t == "Strong" and pandoc.utils.stringify(first) == "Try it live" then
    return pandoc.read('**Try it live**: the web page that runs the effect in a browser, with '
      .. 'each setting this guide shows, is a feature of the project\'s source repository and '
      .. 'not of this download, so this copy of the guide leaves out its "Try it" links.',
      "markdown").blocks[1]
  end
  return nil
end

-- In two passes: the "Try it" runs need their links still in place.
return {
  { Inlines = drop_try_it, Para = explain_live_page },
  { Link = lead_inside },
}
LUA
pandoc --from gfm --to html5 --standalone --lua-filter "$work/package-links.lua" \
  --metadata pagetitle="Zyki Tessaglide $version: the performer's guide" --metadata lang=en \
  --output "$stage/guide.html" "$root/docs/guide.md"
targets=$(grep -o -E '(src|href)="[^"]*"' "$stage/guide.html" | sed -E 's/^[a-z]+="//; s/"$//' | sort -u || true)
pictures=$(grep '^guide/' <<< "$targets" || true)
[ -n "$pictures" ] || fail "the guide names no pictures"
while read -r picture; do
  [ -f "$root/docs/$picture" ] || fail "the guide names $picture, which docs/ does not hold"
  mkdir -p "$stage/$(dirname "$picture")"
  cp "$root/docs/$picture" "$stage/$picture"
done <<< "$pictures"
# Checked once the package is complete (the read-me, licence and changelog come later).
guide_links_lead_inside() {
  local target dead=0
  while read -r target; do
    [ -n "$target" ] || continue
    case "$target" in
      '#'*)
        grep -q -F "id=\"${target#\#}\"" "$stage/guide.html" && continue ;;
      [a-zA-Z]*:*) ;;
      *)
        [ -f "$stage/${target%%#*}" ] && continue ;;
    esac
    echo "package: the guide links to $target, which is not in the package" >&2
    dead=$((dead + 1))
  done <<< "$targets"
  [ $dead -eq 0 ] || fail "$dead link(s) in docs/guide.md lead nowhere in the zip: point them inside it or remove them"
}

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

# --- The read-me, the plug-in's licence and changelog.
title="Zyki Tessaglide $version for Windows (64-bit)"
cat > "$stage/README.txt" << EOF
$title
${title//?/=}

A video effect for live-video hosts that load FFGL 2 plug-ins. It cuts the picture into
square blocks, throws some of them about on a rhythmic clock, and keys the result to black
and white. What every knob does, with pictures, and a few looks to start from: open
guide.html (keep the guide folder beside it).


Requirements
------------
- Windows on x86-64 (64-bit), and a host that loads FFGL 2.1 plug-ins (see Hosts).
- A graphics card and driver with OpenGL 4.1 (see Without OpenGL 4.1).
Nothing else: the C++ runtime and GLEW are inside the DLL.


Loading the plug-in in a host
-----------------------------
1. Copy Zyki_Tessaglide.dll into the folder your host scans for FFGL plug-ins (set in the
   host's preferences).
2. Restart the host, or let it scan its plug-in folders again.
3. The effect appears as "Zyki Tessaglide", version $major.$minor (hosts are told two numbers;
   the third, in this package's name, counts the downloads).


Hosts
-----
Any 64-bit Windows host that loads FFGL 2.1 plug-ins speaks the interface this plug-in
uses; Resolume Avenue and Resolume Arena 7, which load FFGL 2 plug-ins, are such hosts.
None of them has been tested with this plug-in: it was tested with the project's own host,
which calls the DLL as an FFGL 2.1 host does (under wine, on a software OpenGL renderer).


Without OpenGL 4.1
------------------
Where the graphics driver offers no OpenGL 4.1, or the host draws in an older OpenGL, the
host still lists "Zyki Tessaglide" and its knobs (describing itself needs no graphics), but
the effect does not start: when it is added, its OpenGL 4.1 programs cannot be built, it
refuses that call, and the host shows its own message or leaves the clip without the
effect. Nothing is drawn and nothing else in the host is touched, however often it is
tried. The reason (the driver's message on the plug-in's programs) goes to Windows' debug
output, which Microsoft's DebugView shows.
Updating the graphics driver is the usual cure.


Uninstalling
------------
1. Quit the host.
2. Delete Zyki_Tessaglide.dll from the host's FFGL plug-in folder.
The plug-in writes no settings and no registry entries. The only files it ever writes are
the performance log's, and only if you made the folder Documents\\ZykFX with a file named
perf_on in it: delete that folder too.


Checking the download
---------------------
SHA256SUMS holds the SHA-256 checksum of every file here; the .sha256 file published
beside the zip holds the zip's. With Windows' own tools, in the unpacked folder:
- Command Prompt, one file:
    certutil -hashfile Zyki_Tessaglide.dll SHA256
  and compare the line it prints with the file's line in SHA256SUMS.
- PowerShell, every file at once (prints OK or MISMATCH for each):
    Get-Content SHA256SUMS | ForEach-Object { \$h, \$f = \$_ -split '  ', 2;
      if ((Get-FileHash -Algorithm SHA256 -LiteralPath \$f).Hash -eq \$h) { "OK \$f" } else { "MISMATCH \$f" } }
- The zip itself, against $name.zip.sha256:
    Get-FileHash -Algorithm SHA256 $name.zip
  or certutil -hashfile $name.zip SHA256
On Linux or macOS: sha256sum -c SHA256SUMS (or shasum -a 256 -c SHA256SUMS).


Try it live
-----------
The guide's "Try it" links open each setting on a web page that runs the effect in a
browser. That page is a feature of the project's source repository (it is built and served
from there), not of this download, so the guide here leaves those links out, and its Looks
list (web/looks.json in the repository) is the guide's Recipes and the demo's presets.


The machinery
-------------
How the effect is built, tested and measured lives in the project's source repository, not
in this download: the guide's pictures and frame-time figures were made by its scripts
(scripts/guide-pictures.sh, scripts/guide-costs.sh, scripts/demo.sh, which writes out/),
the live page by scripts/build-web.sh (into build-web/) from web/. Nothing there is needed
to perform with the plug-in.

Linux: the same plug-in builds as a Linux library (Zyki_Tessaglide.so), but it is only for
the project's own tools and tests; no public FFGL 2 host runs on Linux, so it is not in this
package.


In this package
---------------
- Zyki_Tessaglide.dll   the plug-in (its debug symbols are published beside the zip, as
                        $symbols; a performer does not need them)
- guide.html, guide/    the performer's guide and its pictures
- README.txt            this file
- CHANGELOG.txt         what each version brought
- LICENSE.txt           the plug-in's licence (MIT)
- licences/             the licences of what the DLL contains: GLEW, the GCC C++ runtime,
                        the MinGW-w64 C runtime
- SHA256SUMS            checksums of every file here (see Checking the download)


Version $version, built from commit $commit.
EOF
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$root/CHANGELOG.md" "$stage/CHANGELOG.txt"
grep -q "^## $version\$" "$stage/CHANGELOG.txt" || fail "CHANGELOG.md has no section for $version"

# Every README section the guide sends its reader to ("the README's "X"", "README, "X"").
named=$(tr '\n' ' ' < "$root/docs/guide.md" | grep -o -E "README('s)?,? \"[^\"]+\"" | sed -E 's/^[^"]*"//; s/"$//' | sort -u || true)
while read -r section; do
  [ -n "$section" ] || continue
  grep -q -x -F "$section" "$stage/README.txt" || fail "the guide names the read-me's \"$section\", which README.txt lacks"
done <<< "$named"
# Every repository folder the guide names a file in is one the read-me says is not here.
folders=$(grep -o -E '`[A-Za-z0-9_.-]+/[^` ]*`' "$root/docs/guide.md" | grep -v '://' | sed -E 's/^`//; s#/.*##' | sort -u || true)
while read -r folder; do
  [ -n "$folder" ] || continue
  [ -e "$stage/$folder" ] || grep -q -F "$folder/" "$stage/README.txt" ||
    fail "the guide names files in $folder/, which neither the zip holds nor README.txt explains"
done <<< "$folders"
guide_links_lead_inside

# Windows line endings in every text file (the guide page is HTML and reads either way).
while read -r text; do
  sed -i 's/\r*$/\r/' "$text"
done < <(find "$stage" -type f \( -name '*.txt' -o -name '*.md' \))

# --- Checksums, then the zip. Times and attributes are fixed, so the same inputs give
# the same zip.
(cd "$stage" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
  xargs -d '\n' sha256sum | sed 's/$/\r/' > SHA256SUMS)
stamp=$(git -C "$root" log -1 --format=%ct 2> /dev/null || date +%s)
find "$stage" -exec touch -h -d "@$stamp" {} +
mkdir -p "$out"
out=$(cd "$out" && pwd)
zip_path=$out/$name.zip
rm -f "$zip_path" "$zip_path.sha256"
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q -@ "$zip_path")
rm -f "$out/$symbols"
cp "$work/$symbols" "$out/$symbols"
(cd "$out" && sha256sum "$name.zip" | sed 's/$/\r/' > "$name.zip.sha256")
echo "package: $zip_path ($(stat -c %s "$zip_path") bytes, $(wc -l <<< "$pictures") pictures, commit $commit)"
echo "package: $out/$symbols (the DLL's debug information)"
