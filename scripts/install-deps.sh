#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test, skipping
# those already present. Runs apt-get as root, through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  libssl-dev ca-certificates libxml2-dev
  libdbd-xbase-perl python3-dbfread
  nginx-light tinyproxy openssl xdg-utils curl
  cron chromium
  libqt6svg6
  xvfb xdotool imagemagick xclip poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
