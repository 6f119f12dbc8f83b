#!/bin/sh
# Runs the built player on the sample game in batch mode and checks the two
# captures its driver takes (the first frame and the last, at twice the batch
# screen size of 640x480): both files are written, and their pixels show the
# scene: the gradient sky above the horizon, the grass lit by the sun below it
# with the ball's shadow on it, the spinning cube in the middle, turned between
# the two captures.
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

captures="$scratch/captures"
mkdir -p "$captures"
log="$scratch/sample.log"
HOME="$scratch" TMPDIR="$scratch" ORVEL_SAMPLE_FRAMES=40 ORVEL_SAMPLE_CAPTURES="$captures" timeout 120 \
  "$player" -batchmode -logFile "$log" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
# What each capture shows (Scenes/check_main.py): the gradient sky's tone of
# each probe's direction above the horizon, the lit grass below it, the ball's
# shadow on the grass, and the red painted spinner in the middle.
for frame in 1 40; do
  file="$captures/orvel-sample-frame-$frame.png"
  grep -q "^Capture of frame $frame: $file$" "$log" || fail "no log line for the capture of frame $frame"
  if [ ! -f "$file" ]; then
    fail "no capture of frame $frame"
    continue
  fi
  problems=$(python3 - "$file" "$here" <<'PY'
import sys
sys.path[:0] = [sys.argv[2], sys.argv[2] + "/Scenes"]
import check_main
import sample_run
problems = []
size, (centre,) = sample_run.pixels(sys.argv[1], [(640, 500)])
if size != (1280, 960):
    problems.append("size %dx%d" % size)
else:
    problems += check_main.check_sky_and_grass(sys.argv[1]) + check_main.check_shadow(sys.argv[1])
    if not (centre[0] > centre[1] + 40 and centre[0] > centre[2] + 40):
        problems.append("the spinner's centre is %s, not its red front face" % (centre,))
print("; ".join(problems))
PY
) || problems="not a PNG"
  [ -z "$problems" ] || fail "frame $frame: $problems"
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
