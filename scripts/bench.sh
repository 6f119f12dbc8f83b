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
#   scripts/bench.sh --game [--baseline <commit>] [options]
#                                          builds the same optimised tree and runs the
#                                          player on the sample game with 1, 100,
#                                          10,000 and 100,000 spinners (batch mode,
#                                          without and with a graphics device):
#                                          per-frame cost, launch to first frame, exit
#                                          after the last frame, given apart as the
#                                          sample's last capture (rendered there with
#                                          the device) and the quit, and peak memory,
#                                          one line each. With --baseline, the player of
#                                          that commit is built beside this tree (a
#                                          worktree of its own, /tmp/orvel-baseline-
#                                          <commit>, or $ORVEL_BASELINE_DIR; kept for
#                                          the next run) and played in alternation
#                                          with this one: each line gives the
#                                          baseline's figure from the same run and the
#                                          ratio against its goal. Options:
#                                          --spinners 1,100 --runs 3 --timeout 900
#                                          --device no. ORVEL_BENCH_CPUS=2,3 pins the
#                                          runs to those processors (taskset -c).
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
  baseline=""
  args=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--baseline" ]; then
      [ $# -ge 2 ] || { echo "bench.sh: --baseline needs a commit" >&2; exit 2; }
      baseline="$2"
      shift 2
    else
      args+=("$1")
      shift
    fi
  done
  BUILD_DIR="${ORVEL_BENCH_BUILD_DIR:-build-release}"
  ORVEL_BUILD_DIR="$BUILD_DIR" ORVEL_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release ${ORVEL_CMAKE_ARGS:-}" \
    bash scripts/build.sh --target SampleGameBenchmark
  if [ -n "$baseline" ]; then
    commit="$(git rev-parse --verify --quiet "$baseline^{commit}")" ||
      { echo "bench.sh: '$baseline' names no commit" >&2; exit 2; }
    short="$(git rev-parse --short=8 "$commit")"
    base_dir="${ORVEL_BASELINE_DIR:-/tmp/orvel-baseline-$short}"
    if [ ! -e "$base_dir/.git" ]; then
      git worktree add --detach "$base_dir" "$commit" >&2
    elif [ "$(git -C "$base_dir" rev-parse HEAD)" != "$commit" ]; then
      echo "bench.sh: $base_dir holds another commit; remove it (git worktree remove $base_dir) or set ORVEL_BASELINE_DIR" >&2
      exit 2
    fi
    # Only the player and the sample game, optimised, without debug information.
    (cd "$base_dir" && ORVEL_DEPS_INSTALLED=1 ORVEL_BUILD_DIR=build-release \
      ORVEL_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Release -DORVEL_DEBUG_INFO=lines" \
      bash scripts/build.sh --target SampleGame) >&2
    args+=(--baseline "$base_dir/build-release/SampleGame/Sample.app/Contents/MacOS/OrvelPlayer")
    echo "bench.sh: baseline $short in $base_dir (git worktree remove --force $base_dir when done)" >&2
  fi
  pin=()
  [ -z "${ORVEL_BENCH_CPUS:-}" ] || pin=(taskset -c "$ORVEL_BENCH_CPUS")
  exec "${pin[@]}" "$BUILD_DIR/Benchmarks/SampleGameBenchmark" "${args[@]}"
fi

bash scripts/build.sh
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
for b in "$BUILD_DIR"/Benchmarks/*Benchmarks; do
  [ -x "$b" ] && "$b" "$@"
done
