#!/usr/bin/env bash
# Installs the Debian packages Quilvane needs to build and test, only those missing, and
# generates the comma-decimal locale the number tests run under.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev libqt6dbus6
  libpugixml-dev libssl-dev libjpeg-dev libraw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  argyll  # spotread, run (never linked) for the i1Pro and Spyder meters
  clang-14 libclang-rt-14-dev
  locales
  libgphoto2-dev
  gphoto2  # its debug log of the loopback camera is what the fixture tool reads (tests)
  xvfb libx11-dev  # the installed program started on a virtual X display (tests/install)
)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating locale de_DE.UTF-8"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
