#!/bin/bash
# Time from starting the program to its main window being viewable, under a
# private Xvfb display, on a fresh data folder with no lap timer ("(None)":
# the simulator). Needs Xvfb, xdpyinfo and xwininfo (packages xvfb,
# x11-utils).
#   scripts/startup-time.sh [PROGRAM] [RUNS]
# A run that shows no main window within START_LIMIT seconds (default 60)
# ends the script with an error.
set -u
BIN=${1:-build/brexovant}
RUNS=${2:-5}
START_LIMIT=${START_LIMIT:-60}
X_LIMIT=10

fail() {
  echo "startup-time: $*" >&2
  exit 1
}
[ -x "$BIN" ] || fail "no program at $BIN"
for tool in Xvfb xdpyinfo xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (packages xvfb, x11-utils)"
done

XVFB_PID=""
PID=""
RUNTIME=""
DATA=""
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "$DATA" ] && rm -rf "$DATA"
  [ -n "$RUNTIME" ] && rm -rf "$RUNTIME"
}
trap cleanup EXIT

# Deadlines on the shell's own clock of whole seconds (no process started
# to read it, so the polls stay quick).
deadline_in() { echo $(( SECONDS + $1 + 1 )); }
before() { [ "$SECONDS" -lt "$1" ]; }

# A free display: no lock file and no socket of another X server. Another
# server may take the same number between the look and the start; then this
# Xvfb ends at once and the next number is tried.
DISPLAY_NUMBER=""
for n in $(seq 90 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  LIMIT=$(deadline_in "$X_LIMIT")
  while kill -0 "$XVFB_PID" 2>/dev/null && before "$LIMIT"; do
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      DISPLAY_NUMBER=":$n"
      break 2
    fi
    sleep 0.05
  done
  if kill -0 "$XVFB_PID" 2>/dev/null; then
    fail "Xvfb on :$n did not answer within $X_LIMIT s"
  fi
  wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
done
[ -n "$DISPLAY_NUMBER" ] || fail "no free display between :90 and :199 where Xvfb would start"
export DISPLAY=$DISPLAY_NUMBER
RUNTIME=$(mktemp -d)
export XDG_RUNTIME_DIR=$RUNTIME
# A first start opens its help page with the desktop's launcher: the timed
# starts open nothing on the desktop this runs on.
mkdir "$RUNTIME/bin"
printf '#!/bin/sh\nexit 0\n' > "$RUNTIME/bin/xdg-open"
chmod 755 "$RUNTIME/bin/xdg-open"
export PATH="$RUNTIME/bin:$PATH"
TITLE_PATTERN='"Brexovant Version [^"]* - [^"]*"'
for i in $(seq 1 "$RUNS"); do
  DATA=$(mktemp -d)
  printf '[PgmSetup]\r\nCOM_A=(None)\r\n' > "$DATA/Brexovant.ini"
  T0=$(date +%s%N)
  "$BIN" "path=$DATA/" >/dev/null 2>&1 &
  PID=$!
  LIMIT=$(deadline_in "$START_LIMIT")
  TITLE=""
  while [ -z "$TITLE" ]; do
    kill -0 "$PID" 2>/dev/null || fail "run $i: the program ended before its main window showed"
    before "$LIMIT" || fail "run $i: no main window within $START_LIMIT s"
    TITLE=$(xwininfo -root -tree 2>/dev/null | grep -o "$TITLE_PATTERN" | head -1 | tr -d '"')
    [ -z "$TITLE" ] && sleep 0.005
  done
  until xwininfo -name "$TITLE" 2>/dev/null | grep -q IsViewable; do
    before "$LIMIT" || fail "run $i: the main window was not viewable within $START_LIMIT s"
    sleep 0.005
  done
  T1=$(date +%s%N)
  echo "run $i: $(( (T1 - T0) / 1000000 )) ms"
  kill "$PID"
  LIMIT=$(deadline_in 10)
  while kill -0 "$PID" 2>/dev/null && before "$LIMIT"; do sleep 0.05; done
  if kill -0 "$PID" 2>/dev/null; then
    echo "run $i: the program did not end within 10 s of SIGTERM: killed" >&2
    kill -9 "$PID"
  fi
  wait "$PID" 2>/dev/null
  PID=""
  rm -rf "$DATA"
  DATA=""
done
