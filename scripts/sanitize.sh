#!/usr/bin/env bash
# Builds the Qt-free core tests under ThreadSanitizer or AddressSanitizer
# (with UndefinedBehaviorSanitizer) and runs them (optionally only those
# matching a gtest filter, with more of gtest's options after it).
#   scripts/sanitize.sh thread  [FILTER [OPTION...]]
#   scripts/sanitize.sh address [FILTER [OPTION...]]
# --build-only builds them, --run-only runs what was built (the test command
# builds them beside its other tests and runs them later).
set -euo pipefail
cd "$(dirname "$0")/.."
steps=both
case "${1:-}" in
  --build-only) steps=build; shift ;;
  --run-only) steps=run; shift ;;
esac
kind="${1:-thread}"
filter="${2:-*}"
dir="build-$kind"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
if [ "$steps" != run ]; then
  # The program's code optimised as the sanitizers advise (-O1), the tests'
  # own not at all, both with the line tables only: about half the compile
  # time of -O2 with full debug information, and the reports still name
  # every frame's function, file and line.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREXOVANT_GUI=OFF \
    -DBREXOVANT_BENCH=OFF -DBREXOVANT_SANITIZE="$kind" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
    -DBREXOVANT_TEST_CODE_FLAGS="-O0"
  cmake --build "$dir" --target core_tests
fi
[ "$steps" != build ] || exit 0
# die_after_fork=0: two tests kill a forked copy of the program in the middle
# of its file writes (a crash at a chosen moment); the copy starts threads,
# which ThreadSanitizer would otherwise end at once. Only the parent's side is
# checked for races; the copies are killed anyway.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0"
# Sound plays to ALSA's "null" device, as under CTest.
export BREXOVANT_SOUND_DEVICE="${BREXOVANT_SOUND_DEVICE:-null}"
# The leak check fails the run for any leak but those the test programs name
# themselves (their environment writes, tests/support/EnvironmentWrites.cpp);
# undefined behaviour fails it as a crash does (by default it is only printed).
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
# A sanitizer that finds a fault ends the program at once, without its
# destructors: the run's temp folder (where the program makes its own) is
# made and removed here, from outside.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/bxsan-XXXXXX")
chmod 1777 "$run_tmp"
trap 'rm -rf "$run_tmp"' EXIT
trap 'exit 130' INT TERM HUP
status=0
TMPDIR="$run_tmp" "$dir/tests/core_tests" --gtest_filter="$filter" --gtest_death_test_style=threadsafe "${@:3}" ||
  status=$?
exit "$status"
