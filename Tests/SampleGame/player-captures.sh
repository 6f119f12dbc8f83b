#!/bin/sh
# Runs the built player on the sample game in batch mode and checks the two
# captures its driver takes (the first frame and the last, at twice the batch
# screen size of 640x480): both files are written, and their pixels show the
# scene. A capture folder that does not exist gives the write error in the log
# and the game plays on.
set -u
samples="$1"
here="$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
player="$samples/Sample.app/Contents/MacOS/OrvelPlayer"

# Colours within a few levels (software rasterisation differs by rounding only).
near() { # expected "r g b", actual "r g b"
  python3 - "$1" "$2" <<'PY'
import sys
a = [int(v) for v in sys.argv[1].split()]
b = [int(v) for v in sys.argv[2].split()]
sys.exit(0 if len(a) == len(b) and all(abs(x - y) <= 4 for x, y in zip(a, b)) else 1)
PY
}

captures="$scratch/captures"
mkdir -p "$captures"
log="$scratch/sample.log"
HOME="$scratch" TMPDIR="$scratch" ORVEL_SAMPLE_FRAMES=40 ORVEL_SAMPLE_CAPTURES="$captures" timeout 120 \
  "$player" -batchmode -logFile "$log" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
clear="51 77 128" # the camera's background colour (0.2, 0.3, 0.5)
for frame in 1 40; do
  file="$captures/orvel-sample-frame-$frame.png"
  grep -q "^Capture of frame $frame: $file$" "$log" || fail "no log line for the capture of frame $frame"
  if [ ! -f "$file" ]; then
    fail "no capture of frame $frame"
    continue
  fi
  pixels=$(python3 "$here/png_pixels.py" "$file" 0,0 1279,0 0,959 1279,959) || { fail "frame $frame: not a PNG"; continue; }
  size=$(echo "$pixels" | sed -n 1p)
  [ "$size" = "1280 960" ] || fail "frame $frame: size $size"
  for line in 2 3 4 5; do
    corner=$(echo "$pixels" | sed -n ${line}p)
    near "$clear" "$corner" || fail "frame $frame: corner $((line - 1)) is $corner, not the clear colour"
  done
done

# A capture folder that does not exist.
log="$scratch/missing.log"
HOME="$scratch" TMPDIR="$scratch" ORVEL_SAMPLE_FRAMES=20 ORVEL_SAMPLE_CAPTURES="$scratch/no/such/folder" timeout 120 \
  "$player" -batchmode -logFile "$log" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || fail "missing folder: exit status $status"
[ "$(grep -c '^Failed to store screen shot' "$log")" -eq 2 ] || fail "missing folder: not two write errors"
grep -q "^Sample done after 20 frames" "$log" || fail "missing folder: the game did not play on"

[ "$failures" -eq 0 ] && echo "the sample captures its scene" || cat "$log"
exit "$failures"
