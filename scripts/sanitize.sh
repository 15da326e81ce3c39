#!/usr/bin/env bash
# Builds the Qt-free core tests under ThreadSanitizer or AddressSanitizer and
# runs them (optionally only those matching a gtest filter).
#   scripts/sanitize.sh thread  [FILTER]
#   scripts/sanitize.sh address [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-thread}"
filter="${2:-*}"
dir="build-$kind"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREXOVANT_GUI=OFF \
  -DBREXOVANT_BENCH=OFF -DBREXOVANT_SANITIZE="$kind"
cmake --build "$dir" --target core_tests
# die_after_fork=0: two tests kill a forked copy of the program in the middle
# of its file writes (a crash at a chosen moment); the copy starts threads,
# which ThreadSanitizer would otherwise end at once. Only the parent's side is
# checked for races; the copies are killed anyway.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0"
# Sound plays to ALSA's "null" device, as under CTest.
export BREXOVANT_SOUND_DEVICE="${BREXOVANT_SOUND_DEVICE:-null}"
# The leak check fails the run for any leak but those the test programs name
# themselves (their environment writes, tests/support/EnvironmentWrites.cpp).
export ASAN_OPTIONS="detect_leaks=1"
"$dir/tests/core_tests" --gtest_filter="$filter" --gtest_death_test_style=threadsafe
