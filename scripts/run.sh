#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on the bundled sample game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target OrvelPlayer
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
# Batch mode until the windowed application exists.
exec "$BUILD_DIR/Runtime/osx/OrvelPlayer" -batchmode "$@"
