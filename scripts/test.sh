#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first the
# concurrency stress tests under ThreadSanitizer, then the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/tsan.sh
bash scripts/build.sh
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
