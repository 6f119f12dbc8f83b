#!/bin/sh
# Runs the player from a bundle that holds no data: it must print the data
# folder failure, exit with status 1 and not start the scripting runtime.
set -u
player="$1"
root=$(mktemp -d "${TMPDIR:-/tmp}/orvel-nodata-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/Game.app/Contents/MacOS"
ln -s "$player" "$root/Game.app/Contents/MacOS/Game"
# A data folder beside another bundle must not be found from this one.
cd /
output=$("$root/Game.app/Contents/MacOS/Game" -batchmode 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 1 ]; then
    echo "expected exit status 1, got $status"
    exit 1
fi
# The failure, then each folder tried and what it lacks.
expected="Failed to locate data folder
Failed to find \"globalgamemanagers\" or \"data.orvel3d\" in a data folder; looked in:
  $root/Game.app/Contents/Resources/Data (no such folder)
  $root/Game.app/Contents/Data (no such folder)
  $root/Data (no such folder)"
if [ "$output" != "$expected" ]; then
    echo "unexpected output"
    exit 1
fi
