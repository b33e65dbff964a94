#!/usr/bin/env bash
# Installs what the Windows cross-build and its wine tests need on a Debian machine:
# the MinGW-w64 x86-64 toolchain, wine (64-bit), Xvfb, CMake, pandoc and zip for the release
# package, and a deb-src entry so that GLEW's and libspng's source packages can be fetched.
# Safe to run again; quiet when nothing is missing.
set -euo pipefail

packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 xvfb xauth dpkg-dev cmake make)
# The Windows renderer: zlib for Windows, and CLI11's headers (header-only, so the
# Linux package serves); libspng is built from its source package like GLEW.
packages+=(libz-mingw-w64-dev libcli11-dev)
# The release package (scripts/package.sh): the guide as one HTML page, the zip, and
# GLEW's licence text from its Debian package.
packages+=(pandoc zip unzip libglew-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# GLEW is built from Debian's source package. Add deb-src entries that mirror the
# binary archives this machine already uses, once.
src_list=/etc/apt/sources.list.d/zyki-deb-src.sources
need_update=0
if ! apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" > /dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      as_root tee /etc/apt/sources.list.d/zyki-deb-src.list > /dev/null
  else
    echo "setup-windows: no Debian archive configured" >&2
    exit 1
  fi
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-windows: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
