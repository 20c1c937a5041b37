#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing NuoVault needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-webengine-dev qt6-multimedia-dev libqt6svg6
  libsqlite3-dev sqlite3
  zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libssl-dev openssl
  libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 zip unzip p7zip-full libarchive-tools
  xvfb xauth
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
