#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# concurrency stress tests under ThreadSanitizer, then the whole suite, then
# every test executable whole in one process, its tests twice
# (scripts/run-whole-binaries.py --gtest-repeat 2).
# Prints the time each phase took. Extra arguments go to the final ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
run_phase() {
  local name="$1"
  shift
  local start=$SECONDS
  "$@"
  phases+=("$(printf '%-22s %5d s' "$name" $((SECONDS - start)))")
  echo "== phase ${phases[-1]}"
}

run_phase "dependencies" bash scripts/install-deps.sh
export ORVEL_DEPS_INSTALLED=1
# Every tree builds with warnings as errors (ORVEL_WARNINGS_AS_ERRORS=0 builds without).
export ORVEL_WARNINGS_AS_ERRORS="${ORVEL_WARNINGS_AS_ERRORS:-1}"
# CI's trees carry line tables only (-DORVEL_DEBUG_INFO=lines): enough for
# stack traces and sanitizer reports, far less to compile and link.
case "${CI:-}" in
  true | 1) export ORVEL_CMAKE_ARGS="-DORVEL_DEBUG_INFO=lines ${ORVEL_CMAKE_ARGS:-}" ;;
esac
# Every include and dependency points down the layer table (cmake/Layers.cmake).
run_phase "layer check" python3 scripts/check-layers.py
run_phase "sanitizer tree (tsan)" bash scripts/tsan.sh
run_phase "build" bash scripts/build.sh

BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
# The long tests start first, so that on a few processors no long test is
# left to run alone at the end: a tree that has not run its tests yet starts
# from the costs in scripts/ctest-costs.txt (CTest's own cost data, in
# seconds; ctest keeps it up to date after every run).
bash scripts/seed-ctest-costs.sh "$BUILD_DIR"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
start=$SECONDS
set +e
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)" "$@") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
phases+=("$(printf '%-22s %5d s' "tests" $((SECONDS - start)))")

# CTest starts a process per test; every test executable must also pass whole,
# in one process, shuffled (one fixed seed, printed; override it to try others),
# and with its tests run twice in that process: a test leaves nothing behind
# for the next one, itself run again included.
start=$SECONDS
set +e
python3 scripts/run-whole-binaries.py --build "$BUILD_DIR" --seed "${ORVEL_WHOLE_BINARY_SEED:-1}" --gtest-repeat 2 \
  --jobs "$(nproc)"
whole_status=$?
set -e
phases+=("$(printf '%-22s %5d s' "whole test executables" $((SECONDS - start)))")
if [ "$status" -eq 0 ] && [ "$whole_status" -ne 0 ]; then
  status=$whole_status
fi

echo
echo "== phase times on $(nproc) processor(s):"
printf '   %s\n' "${phases[@]}"
# ctest's own summary closes the output.
grep -E "tests passed|tests failed|Total Test time" "$log" | tail -n 2
exit "$status"
