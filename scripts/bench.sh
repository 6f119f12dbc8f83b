#!/usr/bin/env bash
# Builds and runs the benchmarks.
#
#   scripts/bench.sh [benchmark options]   every benchmark program, in build/
#                                          (or $ORVEL_BUILD_DIR)
#   scripts/bench.sh --ratios              builds an optimised tree (build-release/,
#                                          or $ORVEL_BENCH_BUILD_DIR), runs the pairs
#                                          behind the foundation's speed goals in one
#                                          process (medians of 3 repetitions) and
#                                          prints one line per goal: <goal> <ratio>
#                                          pass|short, then "N of M speed goals met".
#   scripts/bench.sh --game [options]      builds the same optimised tree and runs the
#                                          player on the sample game with 1, 100,
#                                          10,000 and 100,000 spinners (batch mode, no
#                                          graphics device): per-frame cost, launch to
#                                          first frame, exit after the last frame and
#                                          peak memory, one line each with the peer
#                                          engine's anchor and the ratio. Options:
#                                          --spinners 1,100 --runs 3 --timeout 900.
#                                          ORVEL_BENCH_CPUS=2,3 pins the runs to those
#                                          processors (taskset -c).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${ORVEL_DEPS_INSTALLED:-}" ] || bash scripts/install-deps.sh

if [ "${1:-}" = "--ratios" ]; then
  shift
  BUILD_DIR="${ORVEL_BENCH_BUILD_DIR:-build-release}"
  ORVEL_BUILD_DIR="$BUILD_DIR" ORVEL_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release ${ORVEL_CMAKE_ARGS:-}" \
    bash scripts/build.sh --target FoundationBenchmarks
  pairs='^BM_(DefaultLabel|SystemMalloc|DefaultLabelLiveSet|SystemMallocLiveSet|TempAllocPushPop|SystemMallocPushPop|TempJobAllocLabel)/'
  pairs+='|^BM_(JSONRead|JSONWrite|RapidJSONDocumentParse|RapidJSONDocumentParseReaderFlags|RapidJSONDocumentBuildAndWrite)_PointsAndCurve'
  pairs+='|^BM_(JobQueue_SeparateJobs|JobQueue_ScheduleJobsForEachAndWait|MutexQueue_ForEachAndWait|JobQueue_ParallelFor|StdThread_ParallelFor)'
  pairs+='|^BM_(CRC32|ZlibCRC32)/'
  pairs+='|^BM_(StreamedRead|Memcpy)_(FloatArray|Record64)'
  out="$(mktemp)"
  trap 'rm -f "$out"' EXIT
  "$BUILD_DIR/Benchmarks/FoundationBenchmarks" --benchmark_filter="$pairs" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json \
    "$@" >&2
  python3 scripts/bench_ratios.py "$out"
  exit 0
fi

if [ "${1:-}" = "--game" ]; then
  shift
  BUILD_DIR="${ORVEL_BENCH_BUILD_DIR:-build-release}"
  ORVEL_BUILD_DIR="$BUILD_DIR" ORVEL_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release ${ORVEL_CMAKE_ARGS:-}" \
    bash scripts/build.sh --target SampleGameBenchmark
  pin=()
  [ -z "${ORVEL_BENCH_CPUS:-}" ] || pin=(taskset -c "$ORVEL_BENCH_CPUS")
  exec "${pin[@]}" "$BUILD_DIR/Benchmarks/SampleGameBenchmark" "$@"
fi

bash scripts/build.sh
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
for b in "$BUILD_DIR"/Benchmarks/*Benchmarks; do
  [ -x "$b" ] && "$b" "$@"
done
