#!/usr/bin/env bash
# Installs what building and testing on Linux need, from Debian's packages.
# Idempotent; silent when everything is there.
set -euo pipefail

packages=(cmake g++ make pkg-config libglew-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
          libgtest-dev zlib1g-dev
          clang libclang-rt-14-dev)  # the sanitizer build and the libFuzzer target
# The compiler cache: every build of the project compiles through it (scripts/lib/compiler-cache.sh).
packages+=(ccache)
# The reference GLSL compiler: every program text is checked in both dialects.
packages+=(glslang-tools)
# The GL census of a steady frame (scripts/gl-census.sh) records the calls.
packages+=(apitrace)
# The offline renderer: PNG files, the command line, video through the ffmpeg
# program, and the contact sheet's labels.
packages+=(libspng-dev libcli11-dev ffmpeg libfreetype-dev libfontconfig-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
