#!/bin/sh
# Compiler launcher of the checks that compile each file alone
# (BREXOVANT_CHECK_ALONE): runs the compile command it is given for the
# syntax only, then leaves the object file the command names empty, so that
# the build takes the step as done.
set -e
"$@" -fsyntax-only
out=""
next=""
for arg in "$@"; do
  if [ -n "$next" ]; then
    out=$arg
    next=""
  elif [ "$arg" = "-o" ]; then
    next=1
  fi
done
if [ -n "$out" ]; then : >"$out"; fi
