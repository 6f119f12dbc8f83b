#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $ORVEL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja ${ORVEL_CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" "$@"
