#!/usr/bin/env bash
# Installs the Debian packages Quilvane needs to build and test, only those missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libqt6dbus6
  libpugixml-dev libssl-dev libjpeg-dev libraw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgphoto2-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
