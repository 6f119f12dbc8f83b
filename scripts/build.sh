#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $ORVEL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
# Checkouts side by side (worktrees) share compiled objects: paths below the
# folder holding the checkout are hashed relative, and the build directory is
# left out of the hash.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja ${ORVEL_CMAKE_ARGS:-}
fi
cmake --build "$BUILD_DIR" "$@"
