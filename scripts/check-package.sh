#!/usr/bin/env bash
# Makes the Debian package from a built build folder (CPack, from the same
# install as `cmake --install`) and checks it as a club would meet it:
# its name and fields; its dependencies (the libraries the program links,
# worked out from the binary, and no development or test package); Debian's
# policy as lintian reads it (no error or warning), the hardening flags
# among it; no file naming the folders the package was built from and in;
# the files it installs (desktop entry validated, metainfo validated
# pedantically with its screenshots made by the window tests, icons at every
# size from 16 to 256 and scalable, the manual page, the copyright file and
# the version history); then it unpacks the package into a scratch
# folder and starts the program from there: --version without a display, a
# start on the offscreen platform that opens the main window from the
# package's own shipped files and closes on SIGTERM as a confirmed exit
# does, and, where an X server can be started, the window class the desktop
# entry names.
#
#   check-package.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

problems=0
bad() {
  echo "package: $*"
  problems=$((problems + 1))
}
scratch=$(mktemp -d)
cleanup() {
  local pid
  for pid in $(jobs -p); do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package: no version in $build/CMakeCache.txt"; exit 1; }
# The package's version: the program's with the revision of the version
# history's newest entry.
package_version=$(sed -n '1s/^brexovant (\([^)]*\)).*/\1/p' dist/changelog)
case "$package_version" in
  "$version"-[0-9]*) ;;
  *) echo "package: the changelog's newest entry is '$package_version', not $version-<revision>"; exit 1 ;;
esac
deb=$build/brexovant_${package_version}_amd64.deb

# ---- making it
rm -f "$build"/brexovant_*.deb
if ! (cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1; then
  tail -n 40 "$scratch/cpack.log"
  echo "package: cpack failed"
  exit 1
fi
[ -f "$deb" ] || { ls "$build"/*.deb 2>/dev/null; echo "package: $deb was not made"; exit 1; }
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

# ---- its fields and dependencies
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brexovant ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$package_version" ] || bad "Version is '$(field Version)', not $package_version"
[ "$(field Architecture)" = amd64 ] || bad "Architecture is '$(field Architecture)'"
for name in Maintainer Section Description; do
  [ -n "$(field "$name")" ] || bad "no $name"
done
depends=$(field Depends)
echo "package: Depends: $depends"
# The package names alone, alternatives included.
mapfile -t depended < <(echo "$depends" | tr ',|' '\n' | sed -E 's/^ *//; s/[ (].*//' | grep -v '^$')
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libssh2-1 libcurl4 \
  libespeak-ng1 libsndfile1 libasound2 libqrcodegencpp1 fonts-liberation2 xdg-utils; do
  printf '%s\n' "${depended[@]}" | grep -qx -- "$needed" || bad "Depends lacks $needed"
done
for name in "${depended[@]}"; do
  case "$name" in
    libqt6test6 | libgtest* | libgmock* | libbenchmark* | libglib2.0* | openssh-server | vsftpd | python3* | \
      chromium* | xvfb | openbox | xdotool | socat | qt6-qpa-plugins | dpkg-dev)
      bad "Depends names $name, which only the tests or the build use" ;;
    *-dev) bad "Depends names the development package $name" ;;
  esac
done

# ---- Debian's policy: lintian finds no error and no warning (its remarks,
# pedantic ones too, are counted by tag). Its hardening checks are remarks
# only, so the flags are checked below as well: relocations read-only and
# bound at start, fortified functions, the stack protector, a
# position-independent program.
if command -v lintian >/dev/null; then
  status=0
  remarks=$(lintian --fail-on error,warning --display-level '>=pedantic' "$deb" 2>&1) || status=$?
  remarks=$(grep -v '^running with root privileges' <<<"$remarks") || true
  if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' <<<"$remarks"; then
    bad "lintian found errors or warnings:"
    grep -vE '^[IPOX]: ' <<<"$remarks" || true
  fi
  counted=$(grep -E '^[IPOX]: ' <<<"$remarks" | awk '{print $1, $3}' | sort | uniq -c |
    awk '{printf "%s %s (%d) ", $2, $3, $1}') || true
  echo "package: lintian: no error, no warning; remarks: ${counted:-none}"
else
  bad "lintian is not installed (bash scripts/install-deps.sh test)"
fi

# ---- the files it installs
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || bad "files outside /usr: $outside"
program=$root/usr/bin/brexovant
desktop=$root/usr/share/applications/brexovant.desktop
metainfo=$root/usr/share/metainfo/example.brexovant.brexovant.metainfo.xml
manual=$root/usr/share/man/man1/brexovant.1.gz
for file in "$program" "$desktop" "$metainfo" "$manual" "$root/usr/share/brexovant/Icons/128.png"; do
  [ -f "$file" ] || bad "${file#"$root"} is missing"
done
[ -x "$program" ] || bad "/usr/bin/brexovant is not executable"
if [ -f "$program" ]; then
  dynamic=$(readelf --dynamic --wide "$program")
  grep -q 'BIND_NOW' <<<"$dynamic" || bad "the program is not linked with -z now"
  readelf --program-headers --wide "$program" | grep -q GNU_RELRO || bad "the program is not linked with -z relro"
  [ "$(readelf --file-header "$program" | sed -nE 's/^ *Type: *([A-Z]+).*/\1/p')" = DYN ] ||
    bad "the program is not position-independent"
  symbols=$(readelf --dyn-syms --wide "$program")
  grep -q '__[a-z_]*_chk' <<<"$symbols" || bad "the program calls no fortified function (-D_FORTIFY_SOURCE=2)"
  grep -q '__stack_chk_fail' <<<"$symbols" || bad "the program has no stack protector"
fi
# No installed file names the folders the package was built from and in
# (a path of the machine that built it).
source_folder=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
build_folder=$(cd "$build" && pwd -P)
for folder in "$source_folder" "$(cd "$source_folder" && pwd -P)" "$build_folder"; do
  holders=$(grep -rlF -- "$folder" "$root" | sed "s|^$root||" | head -n 5) || true
  [ -z "$holders" ] || bad "these files name the folder $folder of the machine that built them: $holders"
done
echo "package: no installed file names the source folder $source_folder or the build folder $build_folder"
# The modules the program opens on first use, in its own folder.
for module in publishing speech sound; do
  [ -f "$root/usr/lib/brexovant/modules/libbrexovant_$module.so" ] || bad "/usr/lib/brexovant/modules/libbrexovant_$module.so is missing"
done
unreadable=$(find "$root" ! -perm -o+r -printf '%P\n' | head -n 5)
[ -z "$unreadable" ] || bad "not readable by every user: $unreadable"
echo "package: $(find "$root" -type f | wc -l) files, $(find "$root/usr/share/brexovant" -type f | wc -l) of them shipped files under /usr/share/brexovant"

if [ -f "$desktop" ]; then
  for line in Exec=brexovant Icon=brexovant StartupWMClass=brexovant; do
    grep -qx -- "$line" "$desktop" || bad "the desktop entry lacks $line"
  done
  if command -v desktop-file-validate >/dev/null; then
    result=$(desktop-file-validate "$desktop" 2>&1) || bad "desktop-file-validate failed"
    [ -z "$result" ] || bad "desktop-file-validate: $result"
    echo "package: desktop-file-validate: ${result:-no remarks}"
  fi
fi
if [ -f "$metainfo" ]; then
  grep -q "<release version=\"$version\"" "$metainfo" || bad "the metainfo has no release $version"
  grep -q "<developer_name>[^<]" "$metainfo" || bad "the metainfo names no developer"
  # Pedantic: errors and warnings fail, its remarks are shown.
  if command -v appstreamcli >/dev/null; then
    result=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || bad "appstreamcli validate failed"
    ! grep -qE '^[EW]: ' <<<"$result" || bad "appstreamcli validate warns"
    echo "package: appstreamcli validate --pedantic: $(echo "$result" | grep -v '^$' | tr '\n' ' ')"
  else
    bad "appstreamcli is not installed (bash scripts/install-deps.sh test)"
  fi
  # Its screenshots are pictures the window tests make, at their size.
  shots=0
  while IFS=' ' read -r width height name; do
    shots=$((shots + 1))
    size=$(file -b "$build/artifacts/$name" 2>/dev/null | sed -nE 's/^PNG image data, ([0-9]+) x ([0-9]+),.*/\1x\2/p')
    [ "$size" = "${width}x$height" ] ||
      bad "the screenshot $name is ${size:-not in $build/artifacts}, not ${width}x$height (the window tests make it)"
  done < <(sed -nE 's|.*<image type="source" width="([0-9]+)" height="([0-9]+)">[^<]*/([^/<]+)</image>.*|\1 \2 \3|p' "$metainfo")
  [ "$shots" -ge 2 ] || bad "the metainfo shows $shots screenshots, not the main window and the result window"
fi
# The icon at every size menus, panels and software centres ask for, each in
# the folder of its real size, and scalable.
while IFS= read -r icon; do
  folder=$(basename "$(dirname "$(dirname "$icon")")")
  size=$(file -b "$icon" | sed -nE 's/^PNG image data, ([0-9]+) x ([0-9]+),.*/\1x\2/p')
  [ "$size" = "$folder" ] || bad "${icon#"$root"} is ${size:-not a PNG}, not $folder"
done < <(find "$root/usr/share/icons/hicolor" -name '*.png' 2>/dev/null)
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/brexovant.png" ] || bad "no ${size}x$size brexovant icon"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/brexovant.svg
[ "$(file -b "$svg" 2>/dev/null | cut -d' ' -f1)" = SVG ] || bad "no scalable brexovant icon"
echo "package: icons: $(cd "$root/usr/share/icons/hicolor" && find . -name 'brexovant.*' | sed 's|^\./||; s|/apps/.*||' | sort -V | tr '\n' ' ')"
# The copyright file in the machine-readable form, the version history as
# Debian keeps it.
doc=$root/usr/share/doc/brexovant
head -n 1 "$doc/copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  bad "no machine-readable /usr/share/doc/brexovant/copyright"
zcat "$doc/changelog.Debian.gz" 2>/dev/null | head -n 1 | grep -qF "brexovant ($package_version)" ||
  bad "/usr/share/doc/brexovant/changelog.Debian.gz does not open with $package_version"
if [ -f "$manual" ]; then
  zcat "$manual" | grep -q 'path=' || bad "the manual page does not give path="
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null) || bad "man could not show the manual page"
    [ -z "$warnings" ] || bad "the manual page: $warnings"
  fi
fi

# ---- the unpacked program
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch")
printed=$("${no_display[@]}" "$program" --version 2>&1) || bad "--version exited with $?"
[ "$printed" = "Brexovant $version" ] || bad "--version printed '$printed'"

# A data folder that starts on the simulator, past the first start's help
# page. The package's copy of the waving flag is marked (a GIF reader stops
# at its end), so the copy the program makes of it into the data folder
# shows which shipped files it read.
data=$scratch/data/
runtime=$scratch/runtime
mkdir -p "$data" "$runtime"
chmod 700 "$runtime"
printf '[PgmSetup]\r\nFirstTime=1\r\nAutoConvertStep=2\r\nCOM_A=(None)\r\n' >"$data/Brexovant.ini"
flag=$root/usr/share/brexovant/MultiMedia/WavingFlag.gif
printf 'unpacked package' >>"$flag"

# Starts the unpacked program with the data folder; its pid in $started.
start_program() {
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch" XDG_RUNTIME_DIR="$runtime" BREXOVANT_SOUND_DEVICE=null \
    "$@" "$program" "path=$data" >>"$scratch/program.log" 2>&1 &
  started=$!
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
history_has() { cat "$data"History/*/*.txt 2>/dev/null | grep -qF -- "$1"; }
main_window_up() { history_has '*** Start ***' && cmp -s "$flag" "$data/MultiMedia/WavingFlag.gif"; }
# Ends the program as a desktop's log-out does; false unless it ends with 0.
end_program() {
  local pid=$1 status=0
  kill -TERM "$pid"
  wait_for 30 eval "! kill -0 $pid 2>/dev/null" || { bad "the program did not end on SIGTERM"; return 1; }
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { bad "the program ended with $status on SIGTERM"; return 1; }
}

# Offscreen: the main window is made from the package's files and the
# program runs on with it. (A signal in the start-up ends the program as it
# always did, so the close is judged on X below, where the shown window
# says the start-up is over.)
start_program env QT_QPA_PLATFORM=offscreen
if wait_for 60 main_window_up; then
  sleep 3
  if kill -0 "$started" 2>/dev/null; then
    echo "package: the unpacked program made its main window offscreen from the package's files and ran on"
  else
    bad "the unpacked program ended after making its main window offscreen"
    tail -n 20 "$scratch/program.log"
  fi
  kill -TERM "$started" 2>/dev/null || true
  wait "$started" 2>/dev/null || true
else
  bad "the unpacked program did not make its main window from the package's files within 60 s offscreen"
  tail -n 20 "$scratch/program.log"
fi
rm -rf "$data"/History "$data/MultiMedia/WavingFlag.gif"

# The window class under a real X server (the desktop entry's StartupWMClass).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  if wait_for 20 test -s "$scratch/display"; then
    display=:$(head -n 1 "$scratch/display")
    start_program env DISPLAY="$display" QT_QPA_PLATFORM=xcb
    window=$(DISPLAY=$display timeout 60 xdotool search --sync --onlyvisible --class '^brexovant$' 2>/dev/null | head -n 1) || true
    if [ -n "$window" ]; then
      wm_class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
      echo "package: on X: $wm_class"
      [ "$wm_class" = 'WM_CLASS(STRING) = "brexovant", "brexovant"' ] || bad "the window class is not brexovant: $wm_class"
      main_window_up || bad "the window on X was not made from the package's files"
      # The close a desktop's log-out gives: the exit's placement stored, the
      # history's end line written.
      if end_program "$started"; then
        grep -q '^\[BrexovantDlg\]' "$data/Brexovant.ini" || bad "the close on SIGTERM stored no window placement"
        history_has '*** End ***' || bad "the close on SIGTERM wrote no end to the history"
        echo "package: on X the unpacked program showed its main window and closed on SIGTERM"
      fi
    else
      bad "no window of class brexovant appeared on X within 60 s"
      tail -n 20 "$scratch/program.log"
      kill -KILL "$started" 2>/dev/null || true
    fi
  else
    echo "package: no X server could be started here; the window class is not checked"
  fi
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
fi
# The unpacked program found its modules (a module it cannot load is told
# on standard error).
if grep -q "could not be loaded" "$scratch/program.log"; then
  bad "the unpacked program did not find its modules: $(grep -m 1 "could not be loaded" "$scratch/program.log")"
fi

if [ "$problems" -gt 0 ]; then
  echo "package: $problems problem(s)"
  exit 1
fi
echo "package: all checks passed"
