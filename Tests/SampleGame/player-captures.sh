#!/bin/sh
# Runs the built player on the sample game in batch mode and checks the two
# captures its driver takes (the first frame and the last, at twice the batch
# screen size of 640x480): both files are written, and their pixels show the
# scene: the camera's clear colour above the horizon, the ground lit by the sun
# below it, the spinning cube in the middle, turned between the two captures.
# A capture folder that does not exist gives the write error in the log and
# the game plays on.
set -u
# The first scene alone, whatever the calling shell asks the sample to play.
unset ORVEL_SAMPLE_SCENE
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
clear="51 77 128"   # the camera's background colour (0.2, 0.3, 0.5)
ground="59 137 59"  # the ground (0.3, 0.7, 0.3) lit at sin 50 degrees by the white sun
front="148 49 33"   # the cube's front face (0.9, 0.3, 0.2) lit at cos 50 degrees
for frame in 1 40; do
  file="$captures/orvel-sample-frame-$frame.png"
  grep -q "^Capture of frame $frame: $file$" "$log" || fail "no log line for the capture of frame $frame"
  if [ ! -f "$file" ]; then
    fail "no capture of frame $frame"
    continue
  fi
  pixels=$(python3 "$here/png_pixels.py" "$file" 0,959 1279,959 0,0 1279,0 640,500) || { fail "frame $frame: not a PNG"; continue; }
  size=$(echo "$pixels" | sed -n 1p)
  [ "$size" = "1280 960" ] || fail "frame $frame: size $size"
  for line in 2 3; do
    corner=$(echo "$pixels" | sed -n ${line}p)
    near "$clear" "$corner" || fail "frame $frame: top corner is $corner, not the clear colour"
  done
  for line in 4 5; do
    corner=$(echo "$pixels" | sed -n ${line}p)
    near "$ground" "$corner" || fail "frame $frame: bottom corner is $corner, not the lit ground"
  done
  if [ "$frame" = 1 ]; then
    centre=$(echo "$pixels" | sed -n 6p)
    near "$front" "$centre" || fail "frame 1: the spinner's centre is $centre, not its lit front face"
  fi
done
# The spinner turned 35 degrees between the captures: its outline moved.
moved=$(python3 - "$captures/orvel-sample-frame-1.png" "$captures/orvel-sample-frame-40.png" "$here" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
import png_pixels
def cube(path):
    width, height, channels, rows = png_pixels.read_png(path)
    return {(x, y) for y, row in enumerate(rows) for x in range(width)
            if row[x * channels] > row[x * channels + 1] + 40 and row[x * channels] > row[x * channels + 2] + 40}
print(len(cube(sys.argv[1]) ^ cube(sys.argv[2])))
PY
) || moved=0
[ "$moved" -gt 1000 ] || fail "the spinner's outline did not change between the captures ($moved pixels)"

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
