#!/usr/bin/env bash
# Installs what is missing (the test tools and servers too), checks that the
# lines the change touches follow .clang-format and that shellcheck finds
# nothing in the shell scripts (beside the build), builds everything and
# runs every test: first the unit and window tests (each program whole, and
# every test under CTest beside the longest of them), then the Debian
# package is made from the build, checked and its program started, with the
# benchmarks run once (short) beside the first tests, then each fuzz target
# for a few seconds on its seeds (built with clang). The fuzz targets, and a
# check that compiles alone each file the change can keep from compiling
# alone, are built beside the tests, on what processor time the tests leave
# (the tests mostly wait). A stage that fails does not keep the later ones
# from running (only a failed main build ends the run at once); the run
# fails when any stage failed, and names those stages at the end. Its last
# line also counts the tests it had to run a second time (named in
# build/artifacts/retried-tests.txt), so a green run that needed one says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$(date +%s)
export start
failed_stages=""
stage_failed() {
  failed_stages="$failed_stages $1"
  echo "== $1 failed after $(( $(date +%s) - start )) s"
}
bash scripts/install-deps.sh test

# Every file and folder the run makes for itself (logs, the runtime folder,
# the fuzzers' corpora) and every temp folder its tests and stages make
# (TMPDIR) lie in one folder of the run, removed as it ends, also when it
# fails or is interrupted: a test program that crashed leaves nothing in
# /tmp either. Other users may pass through it (some tests run programs as
# another user); its temp folder is as /tmp is.
run_folder=$(mktemp -d "${TMPDIR:-/tmp}/brexovant-test.XXXXXX")
chmod 0711 "$run_folder"
mkdir "$run_folder/tmp"
chmod 1777 "$run_folder/tmp"
export TMPDIR="$run_folder/tmp"
# What the fuzz targets and benchmarks keep in memory goes to a folder of the
# run in /dev/shm (BREXOVANT_MEMORY_DIR), removed with it.
memory_folder=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  memory_folder=$(mktemp -d /dev/shm/brexovant-test.XXXXXX)
  export BREXOVANT_MEMORY_DIR="$memory_folder"
fi
fuzz_pid=""
end_run() {
  if [ -n "$fuzz_pid" ]; then kill -- -"$fuzz_pid" 2>/dev/null || true; fi
  rm -rf "$run_folder"
  if [ -n "$memory_folder" ]; then rm -rf "$memory_folder"; fi
}
trap end_run EXIT
trap 'exit 130' INT TERM HUP

# The tests the run had to run a second time (a CTest test, or a test of a
# program run whole) are named, one a line, in build/artifacts/, where the
# windows' pictures are; the run's last line gives their count.
retried_file=build/artifacts/retried-tests.txt

# The checks that need no build run beside the build: run first, alone, they
# kept a processor of two idle for up to a minute, while the build keeps
# both busy from start to end. What they print is shown once the build is
# done (or has failed); a check that failed fails the run as before. The
# format check looks at the lines of the change only (its opening comment
# says which change: BREXOVANT_FORMAT_BASE chooses the base).
checks_log=$(mktemp)
checks_failed=$(mktemp)
{
  bash scripts/check-format.sh || echo "format check" >>"$checks_failed"
  bash scripts/check-shell.sh || echo shellcheck >>"$checks_failed"
  echo "== checks done after $(( $(date +%s) - start )) s (beside the build)"
} </dev/null >"$checks_log" 2>&1 &
checks_pid=$!
show_checks() {
  wait "$checks_pid" || true
  cat "$checks_log"
  local stage
  while IFS= read -r stage; do stage_failed "$stage"; done <"$checks_failed"
  rm -f "$checks_log" "$checks_failed"
}

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
JOBS=$(nproc)

# The test build is optimised lightly and carries no debug information: on a
# two-core machine that halves the time the compiler takes, and the tests do
# not need more; the tests' own code is not optimised at all. The units of
# eight files hide an include line a file lacks: the files a change can keep
# from compiling alone are compiled alone in the fuzz build's job below.
QUICK_FLAGS=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG")
build_status=0
BUILD_DIR=build bash scripts/build.sh -DBREXOVANT_TESTS=ON -DBREXOVANT_BENCH=ON "${QUICK_FLAGS[@]}" \
  -DBREXOVANT_TEST_CODE_FLAGS="-O0 -U_FORTIFY_SOURCE" || build_status=$?
show_checks
if [ "$build_status" -ne 0 ]; then
  stage_failed build
  echo "== failed:$failed_stages after $(( $(date +%s) - start )) s; tests run a second time: 0"
  exit "$build_status"
fi
echo "== build done after $(( $(date +%s) - start )) s"
mkdir -p build/artifacts
: >"$retried_file"

# The fuzz targets (clang, core only) are built beside the tests and the
# benchmarks, at the lowest priority the system has (an idle-class process
# runs only on a processor nothing else wants), so the tests keep their
# timing. Then, in the same job, the files the change can keep from
# compiling alone are compiled alone, for their syntax only, in a build of
# their own (build-alone): a file of the core, the phone server or the
# windows that the change touched or that includes a header it touched, and
# the check of such a header without a .cpp of its own
# (scripts/alone-files.py; a change to the build's own files, or a file
# moved, counts as it says). The change is measured from the format check's
# base (scripts/change-base.sh), which the run names with how it was found;
# where that base is only a guess (a shallow clone, no branch to compare
# with) every file is compiled alone, and the run says why.
# BREXOVANT_ALONE_BASE chooses another base, and BREXOVANT_ALONE_BASE=all
# compiles every file alone. The fuzzing waits for
# the targets only; the check is waited for at the end. The job stays in the
# run's session: a new session would be a scheduling group of its own on
# kernels that group by session, with a full share beside the tests whatever
# its priority. It has a process group of its own (job control, for this one
# job), ended with the run if the run ends early; what it printed is shown
# before the fuzzing and at the end.
fuzz_log=$(mktemp)
alone_log=$(mktemp)
fuzz_status=$(mktemp)
fuzz_configure=(cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBREXOVANT_GUI=OFF -DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF -DBREXOVANT_FUZZ=ON "${QUICK_FLAGS[@]}")
alone_configure=(cmake -S . -B build-alone -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF -DBREXOVANT_CHECK_ALONE=ON "${QUICK_FLAGS[@]}")
alone_base=${BREXOVANT_ALONE_BASE:-}
if [ "$alone_base" = all ]; then
  echo "== files alone: every file (BREXOVANT_ALONE_BASE=all)"
else
  # shellcheck source=scripts/change-base.sh
  . scripts/change-base.sh
  if ! change_base "$alone_base"; then
    echo "== files alone: every file: no change to measure from (${BREXOVANT_ALONE_BASE:-no upstream and no previous commit})"
    alone_base=all
  elif [ -n "$change_base_doubt" ]; then
    echo "== files alone: every file: no base to trust ($change_base_doubt; a guess would be $(git rev-parse --short "$change_base"), $change_base_how)"
    alone_base=all
  else
    echo "== files alone: the change since $(git rev-parse --short "$change_base") ($change_base_how)"
    alone_base=$change_base
  fi
fi
lowest_priority=(nice -n 19)
if chrt --idle 0 true 2>/dev/null; then lowest_priority=(chrt --idle 0 "${lowest_priority[@]}"); fi
set -m
# shellcheck disable=SC2016 # expanded by the inner shell
"${lowest_priority[@]}" bash -c \
  'fuzz_log=$1 alone_log=$2 fuzz_status=$3 alone_base=$4 fuzz_words=$5
   shift 5
   fuzz_configure=("${@:1:fuzz_words}")
   alone_configure=("${@:fuzz_words+1}")
   { CC=clang CXX=clang++ "${fuzz_configure[@]}" && cmake --build build-fuzz; } >"$fuzz_log" 2>&1
   status=$?
   echo "== fuzz build ended after $(( $(date +%s) - start )) s (beside the tests)" >>"$fuzz_log"
   echo "$status" >"$fuzz_status"
   {
     "${alone_configure[@]}" >/dev/null &&
       python3 scripts/alone-files.py --compile build-alone "$alone_base"
   } >"$alone_log" 2>&1
   status=$?
   echo "== files compiled alone after $(( $(date +%s) - start )) s (beside the tests)" >>"$alone_log"
   exit "$status"' \
  fuzz-build "$fuzz_log" "$alone_log" "$fuzz_status" "$alone_base" "${#fuzz_configure[@]}" \
  "${fuzz_configure[@]}" "${alone_configure[@]}" </dev/null &
fuzz_pid=$!
set +m

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$run_folder/runtime"
  mkdir "$XDG_RUNTIME_DIR"
fi
chmod 700 "$XDG_RUNTIME_DIR"

# Benchmarks run briefly so they never rot unbuilt (each as short as it
# allows), side by side, and beside the test programs run whole below
# (which use a fifth of the processors): they mostly wait on clocks,
# sockets and the disk (about a third of their time on the processor), and
# their figures are not kept here; they are waited for after the package.
# The link flood, which waits longest (its honest tracks sign on one after
# another in every phase), runs in a process of its own; the core's other
# benchmarks run in two halves (every other family of its list in each),
# beside the windows' benchmarks, which make a runtime folder of their own
# so that their sockets there never meet the others'. Every family runs
# once.
bench_pids=()
bench_names=()
bench_core() {
  local name=$1
  shift
  [ "$#" -gt 0 ] || return 0
  local filter
  filter="^($(IFS='|'; echo "$*"))(/|\$)"
  BREXOVANT_FROZEN_SECONDS=5 build/bench/brexovant_bench --benchmark_min_time=0.01 \
    --benchmark_filter="$filter" >/dev/null &
  bench_pids+=("$!")
  bench_names+=("brexovant_bench ($name)")
}
if [ -x build/bench/brexovant_bench ]; then
  mapfile -t families < <(build/bench/brexovant_bench --benchmark_list_tests | sed 's|/.*||' | uniq)
  alone=(BM_LinkFloodDuringARace)
  first=() second=()
  for family in "${families[@]}"; do
    if [[ " ${alone[*]} " == *" $family "* ]]; then
      bench_core "$family" "$family"
    elif [ "${#first[@]}" -le "${#second[@]}" ]; then
      first+=("$family")
    else
      second+=("$family")
    fi
  done
  bench_core "half 1" "${first[@]}"
  bench_core "half 2" "${second[@]}"
fi
if [ -x build/bench/brexovant_gui_bench ]; then
  env -u XDG_RUNTIME_DIR build/bench/brexovant_gui_bench --benchmark_min_time=0.01 >/dev/null &
  bench_pids+=("$!")
  bench_names+=(brexovant_gui_bench)
fi

cd build

# Each test program once more as one process, its tests in a shuffled order,
# so that state one test leaves behind for another cannot hide. The seed is
# fixed, so every run meets the same order, and printed;
# BREXOVANT_SHUFFLE_SEED=N tries another order. The three programs run side
# by side (their tests mostly wait). A program that fails runs once more,
# alone, in the same order: state left behind fails it again, while a test
# that only lost a race against a loaded machine passes; its name goes to
# the run's list of tests run a second time.
seed="${BREXOVANT_SHUFFLE_SEED:-2026}"
echo "== each test program whole, shuffled with seed $seed"
run_whole() {
  BREXOVANT_TEST_SOURCE="$(cd .. && pwd)" BREXOVANT_SOUND_DEVICE=null QT_QPA_PLATFORM=offscreen \
    "$1" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$2" 2>&1
}
programs=()
pids=()
logs=()
for program in tests/core_tests tests/gui_tests tests/gui_wm_tests; do
  [ -x "$program" ] || continue
  log=$(mktemp)
  run_whole "$program" "$log" &
  programs+=("$program")
  pids+=("$!")
  logs+=("$log")
done
statuses=()
wait_whole() {
  local status=0
  wait "${pids[$1]}" || status=$?
  statuses[$1]=$status
}
# The windows' programs end long before the core's, which spends most of
# its time waiting (a fifth of the processors for the three, with the
# benchmarks): CTest starts once they have ended, beside it.
for i in "${!programs[@]}"; do
  [ "${programs[$i]}" = tests/core_tests ] || wait_whole "$i"
done

# Every test in its own process, twice as many at a time as there are
# processors: the tests mostly wait (on two processors a run takes about two
# thirds of their time). A few tests run against real time on a shared
# machine, so a failed test runs once more; the run fails when it fails
# again, and every test that needed the second run goes to the run's list.
status=0
ctest -j"$((JOBS * 2))" --output-on-failure --timeout 300 || status=$?
if [ "$status" -ne 0 ] && [ -s Testing/Temporary/LastTestsFailed.log ]; then
  rerun=$(cut -d: -f2- Testing/Temporary/LastTestsFailed.log)
  echo "== running again: ${rerun//$'\n'/ }"
  printf '%s\n' "$rerun" >>"$root/$retried_file"
  status=0
  ctest --output-on-failure --timeout 300 --rerun-failed || status=$?
fi
[ "$status" -eq 0 ] || stage_failed ctest
echo "== ctest done after $(( $(date +%s) - start )) s"

for i in "${!programs[@]}"; do
  [ "${programs[$i]}" != tests/core_tests ] || wait_whole "$i"
done
for i in "${!programs[@]}"; do
  program=${programs[$i]}
  log=${logs[$i]}
  if [ "${statuses[$i]}" -ne 0 ]; then
    failed=$(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sed -E 's/^\[  FAILED  \] ([^ ,]+).*/\1/' | sort -u || true)
    grep -v 'This plugin does not support' "$log" | tail -n 60 || true
    echo "== $program failed as one process (seed $seed): ${failed//$'\n'/ }; running it again"
    printf '%s\n' "${failed:-(no test named)}" | sed "s|\$| (${program#tests/} whole, seed $seed)|" \
      >>"$root/$retried_file"
    if ! run_whole "$program" "$log"; then
      grep -v 'This plugin does not support' "$log" | tail -n 80 || true
      echo "== $program failed again as one process (seed $seed)"
      stage_failed "$program (whole, seed $seed)"
      rm -f "$log"
      continue
    fi
  fi
  echo "== $program as one process:"
  grep -E '^\[==========\] |^\[  PASSED  \] ' "$log" || tail -n 3 "$log"
  rm -f "$log"
done
echo "== whole programs done after $(( $(date +%s) - start )) s"
cd "$root"

# The Debian package, made from this build's install (the program the tests
# above ran), its dependencies and files checked, and its program started
# from the unpacked files.
bash scripts/check-package.sh build || stage_failed package
echo "== package done after $(( $(date +%s) - start )) s"

# The benchmarks, begun beside the test programs, are waited for here.
for i in "${!bench_pids[@]}"; do
  wait "${bench_pids[$i]}" || stage_failed "${bench_names[$i]}"
done
echo "== benchmarks done after $(( $(date +%s) - start )) s"

# The fuzz targets' build, begun after the main build, is waited for here
# (the check of the files alone goes on in its job).
while [ ! -s "$fuzz_status" ] && kill -0 "$fuzz_pid" 2>/dev/null; do sleep 1; done
fuzz_built=0
[ "$(cat "$fuzz_status")" = 0 ] && fuzz_built=1
cat "$fuzz_log"
rm -f "$fuzz_log"
[ "$fuzz_built" -eq 1 ] || stage_failed "fuzz build"
echo "== fuzz build done after $(( $(date +%s) - start )) s"

# Every fuzz target for a few seconds on a copy of its seeds, one per core
# at a time (each runs on one core).
fuzz_one() {
  local target=$1 name corpus
  name=$(basename "$target")
  corpus=$(mktemp -d)
  cp -r "tests/fuzz/seeds/$name/." "$corpus/" 2>/dev/null || true
  echo "== fuzzing $name"
  # A leak inside a library we cannot mend is named in the target's own
  # suppression file; stacks are then taken the slow way so they reach into
  # libraries built without frame pointers, where the suppressed frame is.
  local sanitizer_env=()
  if [ -f "tests/fuzz/suppressions/$name.lsan" ]; then
    sanitizer_env=(LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/suppressions/$name.lsan"
                   ASAN_OPTIONS="fast_unwind_on_malloc=0")
  fi
  # Undefined behaviour fails the run as a crash does (by default it is only printed).
  if ! env UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "${sanitizer_env[@]}" \
    "$target" -max_total_time="${FUZZ_SECONDS:-5}" -timeout=10 -rss_limit_mb=2048 "$corpus" >"$corpus.log" 2>&1; then
    echo "== $name failed:"
    tail -n 40 "$corpus.log"
    return 1
  fi
  rm -rf "$corpus" "$corpus.log"
}
# Only the targets' own processes are waited for here: the alone check's job
# is still running beside them, and its end is not a target's.
fuzz_pids=()
fuzz_failed=0
fuzz_wait_one() {
  local finished="" status=0 pid kept=()
  wait -n -p finished "${fuzz_pids[@]}" || status=$?
  [ "$status" -eq 0 ] || fuzz_failed=1
  if [ -z "$finished" ]; then
    fuzz_pids=()
    return
  fi
  for pid in "${fuzz_pids[@]}"; do [ "$pid" = "$finished" ] || kept+=("$pid"); done
  fuzz_pids=("${kept[@]}")
}
for target in build-fuzz/tests/fuzz/fuzz_*; do
  if [ "$fuzz_built" -ne 1 ] || [ ! -x "$target" ]; then continue; fi
  if [ "${#fuzz_pids[@]}" -ge "$JOBS" ]; then fuzz_wait_one; fi
  fuzz_one "$target" &
  fuzz_pids+=("$!")
done
while [ "${#fuzz_pids[@]}" -gt 0 ]; do fuzz_wait_one; done
[ "$fuzz_failed" -eq 0 ] || stage_failed fuzzing
echo "== fuzzing done after $(( $(date +%s) - start )) s"

# The files the change can keep from compiling alone, checked in the fuzz
# build's job.
alone_status=0
wait "$fuzz_pid" || alone_status=$?
fuzz_pid=""
grep -E '^files alone: ' "$alone_log" || true
if [ "$alone_status" -ne 0 ]; then
  tail -n 60 "$alone_log"
  stage_failed "files alone"
else
  tail -n 1 "$alone_log"
fi
rm -f "$alone_log" "$fuzz_status"

retried=$(grep -c . "$retried_file" || true)
if [ "$retried" -gt 0 ]; then
  echo "== tests that needed a second run (also in $retried_file):"
  sed 's/^/   /' "$retried_file"
fi
verdict="all done"
[ -z "$failed_stages" ] || verdict="failed:$failed_stages"
echo "== $verdict after $(( $(date +%s) - start )) s; tests run a second time: $retried"
[ -z "$failed_stages" ] || exit 1
