#!/usr/bin/env bash
# Installs every Debian 12 package Brexovant needs to build, test and run.
# Installs only what is missing; safe to run again. Needs root or sudo.
set -euo pipefail

PACKAGES=(
  # toolchain and build speed
  g++ cmake ninja-build pkg-config ccache git clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  qt6-base-dev libasio-dev libwebsocketpp-dev nlohmann-json3-dev
  libqrcodegencpp-dev libssh2-1-dev libcurl4-openssl-dev libespeak-ng-dev
  libasound2-dev libsndfile1-dev
  # the INI benchmark times GKeyFile beside our layer
  libglib2.0-dev
  # fonts, locales
  fonts-liberation2 fonts-dejavu-core locales
  # the desktop launcher the program hands files and pages to
  xdg-utils
  # test peers and tools
  openssh-server python3 python3-pyftpdlib vsftpd socat sox poppler-utils
  chromium chromium-driver xvfb xauth x11-utils x11-apps zbar-tools curl
  # the window tests that need a window manager, and trying the windows by hand
  openbox xdotool qt6-qpa-plugins
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "All packages present."
fi

# The formatting tests run once more under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
