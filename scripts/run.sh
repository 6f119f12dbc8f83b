#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on the sample game
# (generated at build time into the build tree) in batch mode. The sample's
# scripts quit the player after 300 frames (ORVEL_SAMPLE_FRAMES sets another
# count), capturing the first and the last frame to PNG files in
# ORVEL_SAMPLE_CAPTURES (default: ${TMPDIR:-/tmp}/orvel-sample-captures); then
# the log's path, its last lines and the paths of the pictures are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target OrvelPlayer SampleGame
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
APP="$BUILD_DIR/SampleGame/Sample.app"
LOG="${TMPDIR:-/tmp}/orvel-sample-player.log"
export ORVEL_SAMPLE_CAPTURES="${ORVEL_SAMPLE_CAPTURES:-${TMPDIR:-/tmp}/orvel-sample-captures}"
mkdir -p "$ORVEL_SAMPLE_CAPTURES"
status=0
"$APP/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$LOG" "$@" || status=$?
echo "Player log: $LOG"
tail -n 20 "$LOG"
echo "Captured pictures:"
sed -n 's/^Capture of frame [0-9]*: //p' "$LOG"
# 0: the game quit by itself; 1: the player could not start it (the log names
# the file and what is wrong) or the sample found its scene unusable.
echo "Player exit status: $status"
exit "$status"
