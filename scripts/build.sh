#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $ORVEL_BUILD_DIR).
# ORVEL_WARNINGS_AS_ERRORS=1 (set by the CI scripts) builds with warnings as
# errors, also in a tree configured before without them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
# Checkouts side by side (worktrees) share compiled objects: paths below the
# folder holding the checkout are hashed relative, and the build directory is
# left out of the hash.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
werror=()
if [ "${ORVEL_WARNINGS_AS_ERRORS:-0}" = 1 ]; then
  werror=(-DORVEL_WARNINGS_AS_ERRORS=ON)
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "${werror[@]}" ${ORVEL_CMAKE_ARGS:-}
elif [ ${#werror[@]} -gt 0 ] && ! grep -q '^ORVEL_WARNINGS_AS_ERRORS:BOOL=ON$' "$BUILD_DIR/CMakeCache.txt"; then
  cmake -S . -B "$BUILD_DIR" "${werror[@]}"
fi
cmake --build "$BUILD_DIR" "$@"
