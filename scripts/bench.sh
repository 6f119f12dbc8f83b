#!/usr/bin/env bash
# Builds and runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
for b in "$BUILD_DIR"/Benchmarks/*Benchmarks; do
  [ -x "$b" ] && "$b" "$@"
done
