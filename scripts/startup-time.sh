#!/bin/bash
# Time from starting the program to its main window being viewable, under a
# private Xvfb display, on a fresh data folder with no lap timer ("(None)":
# the simulator). Needs Xvfb and xwininfo (packages xvfb, x11-utils).
#   scripts/startup-time.sh [PROGRAM] [RUNS]
set -u
BIN=${1:-build/brexovant}
RUNS=${2:-5}
DISPLAY_NUMBER=:$((90 + RANDOM % 9))
Xvfb "$DISPLAY_NUMBER" -screen 0 1280x800x24 >/dev/null 2>&1 &
XVFB_PID=$!
trap 'kill $XVFB_PID 2>/dev/null' EXIT
sleep 1
export DISPLAY=$DISPLAY_NUMBER
RUNTIME=$(mktemp -d)
export XDG_RUNTIME_DIR=$RUNTIME
TITLE_PATTERN='"Brexovant Version [^"]* - [^"]*"'
for i in $(seq 1 "$RUNS"); do
  DATA=$(mktemp -d)
  printf '[PgmSetup]\r\nCOM_A=(None)\r\n' > "$DATA/Brexovant.ini"
  T0=$(date +%s%N)
  "$BIN" "path=$DATA/" >/dev/null 2>&1 &
  PID=$!
  TITLE=""
  until [ -n "$TITLE" ]; do
    TITLE=$(xwininfo -root -tree 2>/dev/null | grep -o "$TITLE_PATTERN" | head -1 | tr -d '"')
    [ -z "$TITLE" ] && sleep 0.005
  done
  until xwininfo -name "$TITLE" 2>/dev/null | grep -q IsViewable; do sleep 0.005; done
  T1=$(date +%s%N)
  echo "run $i: $(( (T1 - T0) / 1000000 )) ms"
  kill "$PID"
  wait "$PID" 2>/dev/null
  rm -rf "$DATA"
done
rm -rf "$RUNTIME"
