#!/usr/bin/env bash
# Installs the editors bench/peers.mjs compares korvane with (Debian packages), if missing.
# Only run on request: INSTALL_PEERS=1 make bench, or this script on its own.
set -euo pipefail

peers=(mousepad kate)
missing=()
for package in "${peers[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing the peer editors: ${missing[*]}"
sudo=()
if ((EUID != 0)); then sudo=(sudo); fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
