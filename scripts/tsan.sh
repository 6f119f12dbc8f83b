#!/usr/bin/env bash
# Builds a ThreadSanitizer tree (build-tsan/, or $ORVEL_TSAN_BUILD_DIR) and runs
# the tests labelled "tsan": the concurrency stress tests of the lock-free
# containers, the job queue, the threaded stream buffer, the asynchronous
# read manager, the threaded graphics client, the audio kit's mixer, the
# persistent manager's loading thread, the QNET queues and reactor thread, and
# the Director's deferral stacks and connection pool, the dynamic vertex
# buffer's handle allocation, and the navigation agents' crowd update with its
# transform jobs and the obstacle carving jobs.
# Extra arguments go to ctest. Build and test parallelism follow $ORVEL_JOBS
# (default: all processors).
# Warnings are errors (ORVEL_WARNINGS_AS_ERRORS=0 builds without).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${ORVEL_DEPS_INSTALLED:-}" ] || bash scripts/install-deps.sh
BUILD_DIR="${ORVEL_TSAN_BUILD_DIR:-build-tsan}"
jobs="${ORVEL_JOBS:-$(nproc)}"
ORVEL_BUILD_DIR="$BUILD_DIR" ORVEL_CMAKE_ARGS="-DORVEL_SANITIZE=thread ${ORVEL_CMAKE_ARGS:-}" \
  ORVEL_WARNINGS_AS_ERRORS="${ORVEL_WARNINGS_AS_ERRORS:-1}" bash scripts/build.sh \
  -j "$jobs" --target CoreStressTests FMODStressTests FileIOStressTests FilesStressTests GfxDeviceStressTests SerializeStressTests \
  NetworkingStressTests DirectorStressTests AnimatorStressTests AIStressTests
# The longest stress tests first (see scripts/seed-ctest-costs.sh).
bash scripts/seed-ctest-costs.sh "$BUILD_DIR"
cd "$BUILD_DIR"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --output-on-failure -L tsan -j"$jobs" "$@"
