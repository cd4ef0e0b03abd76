#!/usr/bin/env bash
# Installs every Debian package that building, running and testing 晏衡 needs.
# Safe to run again: apt-get install skips what is already there.
set -euo pipefail
PKGS=(
  cmake g++ ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6core5compat6-dev
  libarchive-dev libcurl4-openssl-dev libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk
  python3 python3-dbfread python3-dbf shapelib python3-xlrd python3-aiosmtpd
  poppler-utils libreoffice-calc-nogui unzip openssl
  xvfb xauth
  qt6-translations-l10n xdg-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
