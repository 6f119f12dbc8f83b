#!/usr/bin/env bash
# Builds a ThreadSanitizer tree (build-tsan/, or $ORVEL_TSAN_BUILD_DIR) and runs
# the tests labelled "tsan": the concurrency stress tests of the lock-free
# containers, the job queue, the threaded stream buffer, the asynchronous
# read manager, the threaded graphics client, the audio kit's mixer and the
# persistent manager's loading thread. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${ORVEL_DEPS_INSTALLED:-}" ] || bash scripts/install-deps.sh
BUILD_DIR="${ORVEL_TSAN_BUILD_DIR:-build-tsan}"
# As in scripts/build.sh: checkouts side by side share compiled objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DORVEL_SANITIZE=thread ${ORVEL_CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" --target CoreStressTests FMODStressTests FilesStressTests GfxDeviceStressTests SerializeStressTests
# The longest stress tests first (see scripts/seed-ctest-costs.sh).
bash scripts/seed-ctest-costs.sh "$BUILD_DIR"
cd "$BUILD_DIR"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --output-on-failure -L tsan -j"$(nproc)" "$@"
