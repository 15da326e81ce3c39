#!/usr/bin/env bash
# Installs the Debian 12 packages Brexovant needs, only those that are
# missing; safe to run again. Needs root or sudo.
#
#   install-deps.sh           what the program needs to build and run
#   install-deps.sh package   that, and what makes its Debian package
#   install-deps.sh test      all that, and what the test command needs: test
#                             tools and the servers the tests start
#
# The test servers (an SSH and an FTP server) are started by the tests
# themselves, on loopback ports they hold, with configurations of their own.
# Debian starts and enables a server when it installs it, so a server this
# script installs is kept from starting while it is installed and is
# disabled afterwards: nothing is left listening on the network. A server
# that was installed before is left exactly as it was.
set -euo pipefail

want_package=0
want_tests=0
for set in "$@"; do
  case "$set" in
    package) want_package=1 ;;
    test) want_package=1; want_tests=1 ;;
    *) echo "install-deps.sh: unknown set '$set' (package or test)" >&2; exit 2 ;;
  esac
done

PACKAGES=(
  # toolchain and build speed
  g++ cmake ninja-build pkg-config ccache
  # libraries
  qt6-base-dev libasio-dev libwebsocketpp-dev nlohmann-json3-dev
  libqrcodegencpp-dev libssh2-1-dev libcurl4-openssl-dev libespeak-ng-dev
  libasound2-dev libsndfile1-dev
  # what the windows tell the X window manager beyond Qt
  libxcb1-dev
  # fonts
  fonts-liberation2 fonts-dejavu-core
  # the desktop launcher the program hands files and pages to
  xdg-utils
  # the icon's sizes, made by the build from its drawing
  librsvg2-bin
)
PACKAGE_TOOLS=(
  # CPack's Debian package: the run-time dependencies read from the binary
  dpkg-dev file
)
TEST_TOOLS=(
  git clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  # the test command's first checks: the changed lines' format, the shell scripts
  clang-format shellcheck
  # the INI benchmark times GKeyFile beside our layer
  libglib2.0-dev
  # the formatting tests run once more under a German locale
  locales
  # test peers and tools
  python3 python3-pyftpdlib socat sox poppler-utils
  chromium chromium-driver xvfb xauth x11-utils zbar-tools curl
  # the window tests that need a window manager (they read the screen through
  # libxcb), and trying the windows by hand
  openbox xdotool qt6-qpa-plugins scrot
  # the package's checks: the desktop entry, the metainfo, Debian's policy
  desktop-file-utils appstream lintian
)
# package:services:SysV script of each test server
TEST_SERVERS=(
  "openssh-server:ssh.service ssh.socket:ssh"
  "vsftpd:vsftpd.service:vsftpd"
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing_of() {
  local p
  for p in "$@"; do installed "$p" || echo "$p"; done
}

updated=0
apt_install() {
  [ "$#" -gt 0 ] || return 0
  echo "Installing: $*"
  if [ "$updated" -eq 0 ]; then
    $SUDO apt-get update
    updated=1
  fi
  $SUDO apt-get install -y --no-install-recommends "$@"
}

wanted=("${PACKAGES[@]}")
[ "$want_package" -eq 0 ] || wanted+=("${PACKAGE_TOOLS[@]}")
[ "$want_tests" -eq 0 ] || wanted+=("${TEST_TOOLS[@]}")
mapfile -t missing < <(missing_of "${wanted[@]}")

new_servers=()
if [ "$want_tests" -eq 1 ]; then
  for server in "${TEST_SERVERS[@]}"; do
    installed "${server%%:*}" || new_servers+=("$server")
  done
fi

if [ "${#new_servers[@]}" -eq 0 ]; then
  apt_install "${missing[@]}"
else
  # While apt installs, a policy that forbids every service start (what
  # invoke-rc.d and deb-systemd-invoke ask before starting one), unless the
  # system has a policy of its own, which is then left in charge.
  policy=/usr/sbin/policy-rc.d
  made_policy=0
  if ! $SUDO test -e "$policy"; then
    printf '#!/bin/sh\n# Left by Brexovant'"'"'s install-deps.sh while it installs test servers.\nexit 101\n' |
      $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    made_policy=1
    trap '$SUDO rm -f "$policy"' EXIT
    trap '$SUDO rm -f "$policy"; exit 130' INT TERM HUP
  fi
  server_packages=()
  for server in "${new_servers[@]}"; do server_packages+=("${server%%:*}"); done
  status=0
  apt_install "${missing[@]}" "${server_packages[@]}" || status=$?
  if [ "$made_policy" -eq 1 ]; then
    $SUDO rm -f "$policy"
    trap - EXIT INT TERM HUP
  fi
  [ "$status" -eq 0 ] || exit "$status"
  # The servers installed here: stopped, should a policy of the system's own
  # have let them start, and never started again at boot or by an upgrade.
  for server in "${new_servers[@]}"; do
    IFS=: read -r package units script <<<"$server"
    installed "$package" || continue
    echo "Stopping and disabling the test server $package (the tests start their own)"
    $SUDO invoke-rc.d --quiet "$script" stop >/dev/null 2>&1 || true
    if [ -d /run/systemd/system ]; then
      # shellcheck disable=SC2086
      $SUDO systemctl stop $units >/dev/null 2>&1 || true
    fi
    if command -v systemctl >/dev/null; then
      # shellcheck disable=SC2086
      $SUDO systemctl disable --quiet $units >/dev/null 2>&1 || true
    fi
    $SUDO update-rc.d "$script" disable >/dev/null 2>&1 || true
  done
fi
[ "${#missing[@]}" -gt 0 ] || [ "${#new_servers[@]}" -gt 0 ] || echo "All packages present."

if [ "$want_tests" -eq 1 ]; then
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "Generating de_DE.UTF-8"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
  # vsftpd wants its empty secure folder, which its service makes at boot
  # (or at its start): the tests run it without the service.
  if installed vsftpd && [ ! -d /run/vsftpd/empty ]; then
    $SUDO mkdir -p -m 0755 /run/vsftpd/empty
  fi
fi
