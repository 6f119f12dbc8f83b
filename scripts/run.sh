#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on the sample game
# (generated at build time into the build tree) in batch mode. Batch mode has
# no end of its own until the sample game has a script that quits, so the
# player is stopped after a few seconds of frames; then its log is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target OrvelPlayer SampleGame
BUILD_DIR="${ORVEL_BUILD_DIR:-build}"
APP="$BUILD_DIR/SampleGame/Sample.app"
LOG="${TMPDIR:-/tmp}/orvel-sample-player.log"
"$APP/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$LOG" "$@" &
pid=$!
for _ in 1 2 3 4 5; do
  sleep 1
  kill -0 "$pid" 2>/dev/null || break
done
kill -TERM "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
echo "Player log ($LOG):"
cat "$LOG"
# Stopped by us (SIGTERM) is the expected end of a batch run.
[ "$status" -eq 143 ] && status=0
exit "$status"
