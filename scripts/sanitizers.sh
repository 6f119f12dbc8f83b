#!/usr/bin/env bash
# Builds the whole tree with the sanitizers and runs the full test suite in it
# (not part of scripts/test.sh: each tree takes as long as the normal build).
#
#   scripts/sanitizers.sh [address|thread|all|fuzz] [ctest arguments...]
#
#   address: clang, the address and undefined-behaviour sanitizers, engine
#            blocks from the system heap (build-asan/, or $ORVEL_ASAN_BUILD_DIR)
#   thread:  gcc, ThreadSanitizer (build-tsan-all/, or $ORVEL_TSAN_ALL_BUILD_DIR)
#   all:     both, one after the other (the default)
#   fuzz:    clang, the libFuzzer targets beside the tree, which is built with
#            coverage and both sanitizers (build-fuzz/, or $ORVEL_FUZZ_BUILD_DIR);
#            runs the seed replays only (ctest -R SeedReplay)
#
# Build and test parallelism follow $ORVEL_JOBS (default: all processors).
# Warnings are errors (ORVEL_WARNINGS_AS_ERRORS=0 builds without). Every tree
# runs its fuzz targets' seed replays among its tests (...SeedReplay).
#
# Each tree's result goes to sanitizers-result.txt in the tree
# (scripts/sanitizer-result.py): the commit, the tree, passed/failed/skipped
# and the first line of each sanitizer report of each failed test. "all" runs
# the thread tree after the address tree whatever the address tree gave; the
# script fails when a tree did not build or a test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
which="${1:-all}"
if [ -z "${ORVEL_DEPS_INSTALLED:-}" ]; then
  case "$which" in
    address | all | fuzz) bash scripts/install-deps.sh clang ;;
    *) bash scripts/install-deps.sh ;;
  esac
fi
export ORVEL_DEPS_INSTALLED=1
export ORVEL_WARNINGS_AS_ERRORS="${ORVEL_WARNINGS_AS_ERRORS:-1}"

[ $# -gt 0 ] && shift
jobs="${ORVEL_JOBS:-$(nproc)}"

status=0
run_tree() {
  local kind="$1" dir="$2" args="$3"
  shift 3
  mkdir -p "$dir"
  local junit
  junit="$(cd "$dir" && pwd)/sanitizers-junit.xml"
  rm -f "$junit"
  local built=()
  if ORVEL_BUILD_DIR="$dir" ORVEL_CMAKE_ARGS="$args" bash scripts/build.sh -j"$jobs"; then
    (cd "$dir" && ctest --output-on-failure --output-junit "$junit" -j"$jobs" "$@") || status=1
  else
    built=(--build-failed)
    status=1
  fi
  python3 scripts/sanitizer-result.py --tree "$dir" --kind "$kind" --junit "$junit" "${built[@]}" >"$dir/sanitizers-result.txt"
  echo "== $dir/sanitizers-result.txt"
  head -n 3 "$dir/sanitizers-result.txt"
}

case "$which" in
  address | all)
    # Undefined behaviour fails the test that shows it (but for third-party code, see the file).
    export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/scripts/ubsan.supp ${UBSAN_OPTIONS:-}"
    # Leaks inside third-party libraries only (see the file); engine leaks still fail.
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
    run_tree address,undefined "${ORVEL_ASAN_BUILD_DIR:-build-asan}" \
      "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEL_SANITIZE=address,undefined -DORVEL_SYSTEM_HEAP=ON" "$@"
    ;;&
  thread | all)
    export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
    # The sample game's tour runs several times slower here than in the plain
    # tree (some 500 s of processor time): its run's time limit stretches
    # threefold (sample-tour.py keeps it below the test's own limit).
    # The sample players here preload Tests/SampleGame/tsan_mono_locks.c
    # (sample_run.py builds and sets it), without which the Mono runtime's
    # collector can wait forever for a thread's answer (see the file).
    export ORVEL_RUN_TIME_SCALE="${ORVEL_RUN_TIME_SCALE:-3}"
    run_tree thread "${ORVEL_TSAN_ALL_BUILD_DIR:-build-tsan-all}" \
      "-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DORVEL_SANITIZE=thread" "$@"
    ;;
  fuzz)
    export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/scripts/ubsan.supp ${UBSAN_OPTIONS:-}"
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp print_suppressions=0 ${LSAN_OPTIONS:-}"
    run_tree fuzz "${ORVEL_FUZZ_BUILD_DIR:-build-fuzz}" \
      "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORVEL_FUZZ=ON" -R SeedReplay "$@"
    ;;
  address | thread | all) ;;
  *)
    echo "usage: scripts/sanitizers.sh [address|thread|all|fuzz] [ctest arguments...]" >&2
    exit 2
    ;;
esac
exit "$status"
