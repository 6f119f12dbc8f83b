#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on the sample game
# (generated at build time into the build tree) in batch mode, playing its
# tour: every scene of the game in build order, each until its scripts end it,
# the last frame of each captured to a PNG file in ORVEL_SAMPLE_CAPTURES
# (default: ${TMPDIR:-/tmp}/orvel-sample-captures). Then the log's path, its
# last 20 messages (without the file-and-line lines of the scripts' own) and
# one line per picture with its path are printed.
# ORVEL_SAMPLE_SCENE=<scene> plays that scene alone ("Main" or an empty value
# the first scene as the sample always did: 300 frames, ORVEL_SAMPLE_FRAMES
# sets another count, with captures of its first and last frames).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target OrvelPlayer SampleGame
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
APP="$BUILD_DIR/SampleGame/Sample.app"
LOG="${TMPDIR:-/tmp}/orvel-sample-player.log"
export ORVEL_SAMPLE_SCENE="${ORVEL_SAMPLE_SCENE-Tour}"
export ORVEL_SAMPLE_CAPTURES="${ORVEL_SAMPLE_CAPTURES:-${TMPDIR:-/tmp}/orvel-sample-captures}"
mkdir -p "$ORVEL_SAMPLE_CAPTURES"
status=0
"$APP/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$LOG" "$@" || status=$?
echo "Player log: $LOG"
# A script's message is followed by a blank line and "(Filename:  Line: 0)":
# the messages alone say more in 20 lines.
grep -v -x -e '' -e ' ' -e '(Filename:  Line: 0)' "$LOG" | tail -n 20
echo "Captured pictures:"
# One per scene ("Capture of scene <name>: <path>") and each further picture
# a scene takes ("Capture of scene <name> <suffix>: <path>"), or the first
# scene's first and last frames when it plays alone.
sed -n -e 's/^Capture of scene \([^:]*\): /\1: /p' -e 's/^Capture of frame \([0-9]*\): /frame \1: /p' "$LOG"
# 0: the game quit by itself; 1: the player could not start it (the log names
# the file and what is wrong), a scene could not be loaded, or the sample
# found its scene unusable.
echo "Player exit status: $status"
exit "$status"
