#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless, the window
# tests under X, and the screens' tests once more with every core kept busy.
# Then runs the tests again built with AddressSanitizer and UndefinedBehaviorSanitizer, the
# tests of reading on several threads with ThreadSanitizer, twenty times over,
# and each fuzz target for a fixed time (ILVOR_FUZZ_SECONDS, 30 by default). A
# failing test, a sanitizer report or a fuzz finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs="$(nproc)"
fuzz_seconds="${ILVOR_FUZZ_SECONDS:-30}"
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
export QT_QPA_PLATFORM=offscreen

section() { echo; echo "== $1 ($(date +%H:%M:%S))"; }

# Runs a test program (the arguments after the first two) with its output in
# the log $2, bounded by $1 seconds: prints the program's summary; on a failure
# the end of the log; when the bound is reached, the test that was running.
run_bounded() {
  local bound="$1" log="$2" status=0
  shift 2
  timeout --kill-after=30 "$bound" "$@" >"$log" 2>&1 || status=$?
  grep -E '^\[==========\] [0-9]+ tests? from .* ran|^\[  (PASSED|SKIPPED|FAILED) *\]' "$log" || true
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    local running
    running="$(awk '/^\[ RUN      \]/ { t = $4 } /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ { t = "" } END { print t }' "$log")"
    echo "$(basename "$1"): stopped after $bound s; the test running then: ${running:-none}"
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$log"
    echo "$(basename "$1"): failed (exit status $status)"
    return 1
  fi
}

# One busy loop per core, kept running while the tests run under load, and
# stopped on the way out however the script ends.
busy_pids=()
start_busy() {
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    busy_pids+=("$!")
  done
}
stop_busy() {
  for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy_pids=()
}

section "build and tests"
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs"
# Every test of the test programs carries a timeout of its own
# (tests/CMakeLists.txt), and each program a watchdog that stops a test just
# before it: a test that hangs fails within minutes, named, also in the runs
# below that run a program whole.
(cd build && ctest --output-on-failure --timeout 600 -j "$jobs")

section "window tests on a virtual display with a window manager"
# Which window has the keyboard after a dialog closes is decided by the window
# system and its manager, which the offscreen platform has not: these tests
# (skipped in the runs above) run again under X, on a display of their own,
# and with them the tables of every dialog's keys (Return, Space, Escape and
# Tab on each button, the question before typing is dropped, the keyboard
# back in the tab after a dialog, the print previews), as a window manager
# hands the keyboard from window to window.
# ILVOR_REAL_DISPLAY makes a test that finds no X display fail, not skip.
x_dir="$(mktemp -d)"
x_pids=()
stop_x() {
  for pid in "${x_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${x_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$x_dir"
}
trap 'stop_busy; stop_x' EXIT
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$x_dir/display" 2>"$x_dir/xvfb.log" &
x_pids+=("$!")
for _ in $(seq 100); do [ -s "$x_dir/display" ] && break; sleep 0.1; done
[ -s "$x_dir/display" ] || { cat "$x_dir/xvfb.log"; echo "Xvfb did not start"; exit 1; }
display=":$(head -n 1 "$x_dir/display")"
DISPLAY="$display" openbox --startup "touch $x_dir/wm-ready" >"$x_dir/openbox.log" 2>&1 &
x_pids+=("$!")
for _ in $(seq 100); do [ -e "$x_dir/wm-ready" ] && break; sleep 0.1; done
[ -e "$x_dir/wm-ready" ] || { cat "$x_dir/openbox.log"; echo "openbox did not start"; exit 1; }
x_tests='RealWindows.*:UnsavedWork.*:ReturnKey.*:FocusAfterDialogs.*:TabOrder.*:PreviewKeys.*'
# Runs the window tests under X with their output in the log $1.
x_window_tests() {
  DISPLAY="$display" QT_QPA_PLATFORM=xcb ILVOR_REAL_DISPLAY=1 \
    run_bounded 1200 "$1" build/tests/ilvor_ui_tests --gtest_filter="$x_tests"
  grep -q '^\[  PASSED  \] [1-9]' "$1" || { echo "no window test ran under X"; return 1; }
  if grep -q '^\[  SKIPPED \]' "$1"; then echo "window tests skipped under X"; return 1; fi
}
x_window_tests "$x_dir/tests.log"

section "the tests of screens again, with every core busy"
# No test may lean on how quickly the machine runs it (a family's netbook, a
# school's shared computer busy with other work): the screens' test program
# runs once more, and the window tests under X with it, beside one busy loop
# per core (nproc of them), which are stopped however this ends.
start_busy
run_bounded 3600 build/ui-tests-loaded.log build/tests/ilvor_ui_tests
x_window_tests "$x_dir/tests-loaded.log"
stop_busy
stop_x
trap - EXIT

# Sanitized builds are lightly optimised with line tables only: quicker to build,
# still readable reports.
light=(-DCMAKE_BUILD_TYPE= "-DCMAKE_CXX_FLAGS=-O1 -g1")

section "tests with AddressSanitizer and UndefinedBehaviorSanitizer"
# Set before the build too: listing the tests runs the test program.
# Leaks fail the run too; tests/lsan.supp lists what libraries lose themselves.
# The leak checker does not follow __tls_get_addr: this compiler's sanitizer
# runtime guesses an old C library's header in front of each block of thread
# storage a library opened later allocates (the printer support's libcups), and
# when that block happens to start 16 bytes into a memory page it reads heap
# words as an address and the leak check at exit crashes. Those blocks are
# allocated by the C library and stay reachable through its own tables.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cmake -S . -B build-sanitize "${generator[@]}" "${light[@]}" -DILVOR_SANITIZE=ON
cmake --build build-sanitize --parallel "$jobs" --target ilvor_tests
# The sweep that prints every sample paper on every page size and reads the
# PDFs back checks what is printed, not memory: it runs with the tests above,
# and here only the other printing tests, which go through the same printer
# code (under the sanitizers the sweep alone takes some twenty minutes).
# Each test is bounded by its program's watchdog (tests/support/test_watchdog.h;
# four times as long in this build), which names a test that hangs and stops
# the program, and each program as a whole by run_bounded.
for layer in core printing ui app; do
  echo "-- ilvor_${layer}_tests"
  skip=()
  if [ "$layer" = printing ]; then skip=(--gtest_filter='-EveryPageSize/*'); fi
  run_bounded 2400 "build-sanitize/ilvor_${layer}_tests.log" "build-sanitize/tests/ilvor_${layer}_tests" "${skip[@]}"
done

section "tests of reading on several threads with ThreadSanitizer"
# Only the core and the few tests of what reads on several threads are built.
# They run many times over in a shuffled order: a race shows only in some
# interleavings, and a test that leans on what an earlier one left fails on
# its second run.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake -S . -B build-tsan "${generator[@]}" "${light[@]}" -DILVOR_TSAN=ON
cmake --build build-tsan --parallel "$jobs" --target ilvor_thread_tests
run_bounded 1800 build-tsan/thread-tests.log build-tsan/tests/ilvor_thread_tests --gtest_repeat=20 --gtest_shuffle

section "fuzz targets, ${fuzz_seconds} s each"
# The fuzz targets run as before, without leak detection: they have not yet
# been checked with it.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0"
cmake -S . -B build-fuzz "${generator[@]}" "${light[@]}" -DCMAKE_CXX_COMPILER=clang++ \
  -DILVOR_BUILD_FUZZ=ON -DILVOR_BUILD_TESTS=OFF
cmake --build build-fuzz --parallel "$jobs" --target fuzz_all
rm -rf build-fuzz/seeds build-fuzz/findings
mkdir -p build-fuzz/findings
build-fuzz/fuzz/fuzz_make_seeds build-fuzz/seeds
# The papers that once crashed the exam page's target (fuzz/inputs/), each run
# alone as a file, must end clean: the whole run, its exit too, where a worker
# still running as the application went crashed it.
for paper in fuzz/inputs/*.json; do
  echo "-- fuzz_exam_page $paper"
  if ! build-fuzz/fuzz/fuzz_exam_page "$paper" >build-fuzz/findings/input.log 2>&1; then
    tail -n 80 build-fuzz/findings/input.log
    echo "fuzz_exam_page: $paper does not end clean"
    exit 1
  fi
done
# The exam page grows its own corpus from the paper seeds, with room for whole
# papers: larger inputs than the readers' targets take.
for pair in paper:fuzz_paper_reader package:fuzz_package_reader answer:fuzz_typed_answer backup:fuzz_backup_check \
  exam:fuzz_exam_page:65536; do
  corpus="${pair%%:*}"
  rest="${pair#*:}"
  target="${rest%%:*}"
  seeds="$corpus"
  max_len=()
  if [[ "$target" == fuzz_exam_page ]]; then seeds=paper; fi
  if [[ "$rest" == *:* ]]; then max_len=(-max_len="${rest#*:}"); fi
  mkdir -p "build-fuzz/corpus/$corpus"
  log="build-fuzz/findings/$target.log"
  echo "-- $target"
  if ! "build-fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=25 -rss_limit_mb=2048 \
    "${max_len[@]}" -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
    "build-fuzz/corpus/$corpus" "build-fuzz/seeds/$seeds" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "$target: a finding; the input is kept in build-fuzz/findings/"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
section "done"
