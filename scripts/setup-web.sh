#!/usr/bin/env bash
# Installs what the web page needs from Debian's packages: Emscripten (with the
# node modules its tools load) and Chromium for the browser test.
# Idempotent; silent when everything is there.
set -euo pipefail

packages=(emscripten nodejs chromium python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-web: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
