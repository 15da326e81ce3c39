#!/usr/bin/env bash
# Installs what is missing (the test tools and servers too), checks that the
# lines the change touches follow .clang-format and that shellcheck finds
# nothing in the shell scripts (beside the build), builds everything and
# runs every test: first the unit and window tests (each program whole, and
# every test under CTest beside the longest of them), then the Debian
# package is made from the build, checked and its program started, with the
# benchmarks run once (short) beside the first tests, then each fuzz target
# for a few seconds on its seeds (built with clang), then the core's tests
# whole under ThreadSanitizer and under AddressSanitizer with
# UndefinedBehaviorSanitizer. The fuzz targets, the sanitizers' builds and a
# check that compiles alone each file the change can keep from compiling
# alone are built beside the tests, on what processor time the tests leave
# (the tests mostly wait). A stage that fails does not keep the later ones
# from running (only a failed main build ends the run at once); the run
# fails when any stage failed, and names those stages at the end. Its last
# line also counts the tests it had to run a second time and the tests that
# skipped (named in build/artifacts/retried-tests.txt and skipped-tests.txt,
# with why), so a green run that needed one, or did not run one, says so.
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
# The tests' tools (the servers, the browser and its driver, the X server,
# the locales) are installed now: a test that finds one missing or not
# starting fails instead of skipping (tests/support/TestSupport.h).
export BREXOVANT_TOOLS_REQUIRED=1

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
job_pid=""
end_run() {
  if [ -n "$job_pid" ]; then kill -- -"$job_pid" 2>/dev/null || true; fi
  rm -rf "$run_folder"
  if [ -n "$memory_folder" ]; then rm -rf "$memory_folder"; fi
}
trap end_run EXIT
trap 'exit 130' INT TERM HUP

# The tests the run had to run a second time (a CTest test, or a test of a
# program run whole) are named, one a line, in build/artifacts/, where the
# windows' pictures are, and so are the tests that skipped (in the programs
# run whole and under the sanitizers, with why); the run's last line gives
# both counts.
retried_file=build/artifacts/retried-tests.txt
skipped_file=build/artifacts/skipped-tests.txt
# Adds the tests that skipped in a program's XML report (gtest's) to the
# run's list, one a line: the test, where it ran, and why it skipped.
note_skipped() {
  python3 - "$1" "$2" >>"$root/$skipped_file" <<'EOF'
import sys
import xml.etree.ElementTree as ET
try:
    cases = ET.parse(sys.argv[1]).iter('testcase')
except (OSError, ET.ParseError):
    sys.exit(0)
for case in cases:
    skipped = case.find('skipped')
    if skipped is not None:
        # "FILE:LINE", "Skipped", then the test's own words (and the
        # trace of where it was, left out).
        message = (skipped.get('message') or '').split('\nGoogle Test trace:')[0]
        lines = [line for line in message.split('\n')[1:] if line and line != 'Skipped']
        print('%s.%s (%s): %s' % (case.get('classname'), case.get('name'), sys.argv[2], ' '.join(lines) or '-'))
EOF
}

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
  echo "== failed:$failed_stages after $(( $(date +%s) - start )) s; tests run a second time: 0; tests skipped: 0"
  exit "$build_status"
fi
echo "== build done after $(( $(date +%s) - start )) s"
mkdir -p build/artifacts
: >"$retried_file"
: >"$skipped_file"

# The fuzz targets (clang, core only) are built beside the tests and the
# benchmarks, at the lowest priority the system has (an idle-class process
# runs only on a processor nothing else wants), so the tests keep their
# timing. Then, in the same job, the files the change can keep from
# compiling alone are compiled alone, for their syntax only, in a build of
# their own (build-alone): a file of the core, the phone server or the
# windows that the change touched or that includes a header it touched, and
# the check of such a header without a .cpp of its own; where the change
# touched a build file that build reads, the files whose compile command it
# changed (the build is configured at the base too and the two compared)
# and the includers of a generated header it changed (scripts/alone-files.py
# says which in the run's line). The change is measured from the format
# check's base (scripts/change-base.sh), which the run names with how it was
# found; where that base is only a guess (a shallow clone, no branch to
# compare with) every file is compiled alone, and the run says why.
# BREXOVANT_ALONE_BASE chooses another base, and BREXOVANT_ALONE_BASE=all
# compiles every file alone. Last, the core's tests are built under
# ThreadSanitizer and under AddressSanitizer (scripts/sanitize.sh, in
# build-thread and build-address). Each step leaves its status in a file of
# the job's folder, which the later stages wait for; the job is waited for
# at the end. The job stays in the run's session: a new session would be a
# scheduling group of its own on kernels that group by session, with a full
# share beside the tests whatever its priority. It has a process group of
# its own (job control, for this one job), ended with the run if the run
# ends early; what it printed is shown before the stage that waited for it.
job_folder="$run_folder/job"
mkdir "$job_folder"
fuzz_configure=(cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DBREXOVANT_GUI=OFF -DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF -DBREXOVANT_FUZZ=ON "${QUICK_FLAGS[@]}")
alone_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREXOVANT_TESTS=OFF -DBREXOVANT_BENCH=OFF
  -DBREXOVANT_CHECK_ALONE=ON "${QUICK_FLAGS[@]}")
alone_base=${BREXOVANT_ALONE_BASE:-}
if [ "$alone_base" = all ]; then
  echo "== files alone: every file (BREXOVANT_ALONE_BASE=all)"
else
  # shellcheck source=scripts/change-base.sh
  . scripts/change-base.sh
  base_status=0
  change_base "$alone_base" || base_status=$?
  if [ "$base_status" -eq 1 ]; then
    echo "== files alone: every file: BREXOVANT_ALONE_BASE=$alone_base names no commit"
    alone_base=all
  elif [ "$base_status" -ne 0 ]; then
    echo "== files alone: every file: no change to measure from ($change_base_doubt)"
    alone_base=all
  elif [ -n "$change_base_doubt" ]; then
    echo "== files alone: every file: no base to trust ($change_base_doubt; a guess would be $(git rev-parse --short "$change_base"), $change_base_how)"
    alone_base=all
  else
    echo "== files alone: the change since $(git rev-parse --short "$change_base") ($change_base_how)"
    alone_base=$change_base
  fi
fi
# The job's steps, each with its log and, once it has ended, its exit status
# in the job's folder (STEP.log, STEP.status).
background_job() {
  step() {
    local name=$1 status=0
    shift
    "$@" >"$job_folder/$name.log" 2>&1 || status=$?
    echo "== $name ended after $(( $(date +%s) - start )) s (beside the tests)" >>"$job_folder/$name.log"
    echo "$status" >"$job_folder/$name.status.new"
    mv "$job_folder/$name.status.new" "$job_folder/$name.status"
  }
  # shellcheck disable=SC2317 # called through step
  fuzz_build() { CC=clang CXX=clang++ "${fuzz_configure[@]}" && cmake --build build-fuzz; }
  # shellcheck disable=SC2317 # called through step
  alone_check() {
    cmake -S . -B build-alone -G Ninja "${alone_options[@]}" >/dev/null &&
      python3 scripts/alone-files.py --compile build-alone "$alone_base" -- "${alone_options[@]}"
  }
  step "fuzz build" fuzz_build
  step "files alone" alone_check
  step "thread build" bash scripts/sanitize.sh --build-only thread
  step "address build" bash scripts/sanitize.sh --build-only address
}
set -m
(
  # The lowest priority, for this job and all it starts.
  renice -n 19 -p "$BASHPID" >/dev/null 2>&1 || true
  chrt --idle -p 0 "$BASHPID" 2>/dev/null || true
  background_job
) </dev/null &
job_pid=$!
set +m
# Waits until the job's step has ended; shows what it printed (its last
# lines when it failed, else the lines matching $2) and returns its status.
wait_step() {
  local name=$1 shown=${2:-} status
  while [ ! -s "$job_folder/$name.status" ] && kill -0 "$job_pid" 2>/dev/null; do sleep 1; done
  status=$(cat "$job_folder/$name.status" 2>/dev/null || echo 1)
  if [ "$status" != 0 ]; then
    tail -n 60 "$job_folder/$name.log" 2>/dev/null || true
  else
    grep -E "${shown:+$shown|}^== " "$job_folder/$name.log" || true
  fi
  [ "$status" = 0 ]
}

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
    "$1" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 --gtest_output="xml:$2.xml" >"$2" 2>&1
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
      note_skipped "$log.xml" "${program#tests/} whole"
      rm -f "$log" "$log.xml"
      continue
    fi
  fi
  echo "== $program as one process:"
  grep -E '^\[==========\] |^\[  (PASSED|SKIPPED) \] ' "$log" || tail -n 3 "$log"
  note_skipped "$log.xml" "${program#tests/} whole"
  rm -f "$log" "$log.xml"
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
# (the job goes on with its other steps).
fuzz_built=0
wait_step "fuzz build" && fuzz_built=1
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

# The files the change can keep from compiling alone, checked in the job.
wait_step "files alone" '^files alone: ' || stage_failed "files alone"

# The core's tests whole under ThreadSanitizer, then under AddressSanitizer
# with UndefinedBehaviorSanitizer, each once its build in the job is done,
# in the shuffled order of the programs run whole. A fault a sanitizer finds
# ends the program and fails the run at once; a test that failed otherwise
# runs once more under the same sanitizer (named in the run's list of tests
# run a second time), as in the programs run whole.
sanitizer_finding='(WARNING|ERROR): (ThreadSanitizer|AddressSanitizer|LeakSanitizer)|: runtime error: '
run_sanitized() {
  local kind=$1 label="core_tests under $2" log status=0 failed
  if ! wait_step "$kind build"; then
    stage_failed "$kind build"
    return
  fi
  log=$(mktemp)
  BREXOVANT_TEST_SOURCE="$root" bash scripts/sanitize.sh --run-only "$kind" '*' --gtest_shuffle \
    --gtest_random_seed="$seed" --gtest_brief=1 --gtest_output="xml:$log.xml" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    failed=$(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sed -E 's/^\[  FAILED  \] ([^ ,]+).*/\1/' | sort -u || true)
    tail -n 80 "$log"
    if grep -qE "$sanitizer_finding" "$log" || [ -z "$failed" ]; then
      echo "== $label failed (seed $seed)"
      stage_failed "$label"
      note_skipped "$log.xml" "$label"
      rm -f "$log" "$log.xml"
      return
    fi
    echo "== $label failed (seed $seed): ${failed//$'\n'/ }; running those again"
    printf '%s\n' "$failed" | sed "s|\$| ($label, seed $seed)|" >>"$retried_file"
    if BREXOVANT_TEST_SOURCE="$root" bash scripts/sanitize.sh --run-only "$kind" "${failed//$'\n'/:}" \
      --gtest_brief=1 >"$log.again" 2>&1; then
      mv "$log.again" "$log"
    else
      tail -n 80 "$log.again"
      echo "== $label failed again"
      stage_failed "$label"
      rm -f "$log.again"
    fi
  fi
  echo "== $label:"
  grep -E '^\[==========\] |^\[  (PASSED|SKIPPED) \] ' "$log" || tail -n 3 "$log"
  note_skipped "$log.xml" "$label"
  rm -f "$log" "$log.xml"
  echo "== $label done after $(( $(date +%s) - start )) s"
}
run_sanitized thread ThreadSanitizer
run_sanitized address "AddressSanitizer and UndefinedBehaviorSanitizer"
wait "$job_pid" || true
job_pid=""

retried=$(grep -c . "$retried_file" || true)
if [ "$retried" -gt 0 ]; then
  echo "== tests that needed a second run (also in $retried_file):"
  sed 's/^/   /' "$retried_file"
fi
verdict="all done"
[ -z "$failed_stages" ] || verdict="failed:$failed_stages"
skipped=$(grep -c . "$skipped_file" || true)
if [ "$skipped" -gt 0 ]; then
  echo "== tests that skipped (also in $skipped_file):"
  sed 's/^/   /' "$skipped_file"
fi
echo "== $verdict after $(( $(date +%s) - start )) s; tests run a second time: $retried; tests skipped: $skipped"
[ -z "$failed_stages" ] || exit 1
