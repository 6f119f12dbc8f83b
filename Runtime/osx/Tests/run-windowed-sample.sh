#!/bin/sh
# The windowed player on the sample game under a private Xvfb: one window
# titled from the bundle's name, frames until the sample's script quits
# (status 0), captures of the window's frames that show the scene, the
# anti-aliasing chosen for the window's quality level (halved in a window too
# large for the video memory's budget), a termination signal ends it with
# status 0, and the close box asks first: "Cancel" keeps it running, "Quit"
# ends it after the frame.
# Skips (status 77) without Xvfb.
set -u
player="$1"
tool="$2"
[ -x /usr/bin/Xvfb ] || { echo "no Xvfb"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvel-windowed-XXXXXX")
xvfb_pid=""
big_xvfb_pid=""
player_pid=""
cleanup() {
    [ -n "$player_pid" ] && kill -KILL "$player_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$big_xvfb_pid" ] && kill "$big_xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$scratch/player.log" ] && grep -v "GL_" "$scratch/player.log" | tail -n 20; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb_pid=$!
i=0
while [ ! -s "$scratch/display" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; exit 77; }
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY
export HOME="$scratch" TMPDIR="$scratch"

# Starts the player in the background with the sample quitting after $1 frames.
start() {
    ORVEL_SAMPLE_FRAMES="$1" timeout 120 "$player" -logFile "$scratch/player.log" >/dev/null 2>&1 &
    player_pid=$!
}
finish() {
    wait "$player_pid"
    status=$?
    player_pid=""
    return $status
}

# 1. The sample's script quits after 30 frames.
start 30
finish || fail "the player ended with status $? after the sample's quit"
grep -q "Sample done after 30 frames" "$scratch/player.log" || fail "the sample did not play 30 frames"

# 1b. In a 640x480 window the sample captures its first and last frame as the
#     window shows them (factor 1): the sky at the top, the lit ground at the
#     bottom and the lit cube in the middle.
#     The sample asks its quality level for 2 samples (no level of the sample
#     multisamples the window by itself), which a window of this size affords.
export ORVEL_SAMPLE_CAPTURE_FACTOR=1 ORVEL_SAMPLE_CAPTURES="$scratch"
ORVEL_SAMPLE_FRAMES=30 ORVEL_SAMPLE_ANTIALIASING=2 timeout 120 "$player" -screen-fullscreen 0 -screen-width 640 \
    -screen-height 480 -logFile "$scratch/player.log" >/dev/null 2>&1 || fail "the windowed capture run ended with status $?"
unset ORVEL_SAMPLE_CAPTURE_FACTOR ORVEL_SAMPLE_CAPTURES
samples="$(dirname "$0")/../../../Tests/SampleGame"
# shows_scene <png> <width> <height>: the capture has that size and shows the
# gradient sky's tone at the top (the sample scene's check predicts it), lit
# grass at the bottom and the red lit cube in the middle.
shows_scene() {
    python3 - "$samples" "$1" "$2" "$3" <<'PY'
import sys
sys.path[:0] = [sys.argv[1], sys.argv[1] + "/Scenes"]
import check_main
import png_pixels
width, height, channels, rows = png_pixels.read_png(sys.argv[2])
def at(x, y):
    row = rows[height - 1 - y]
    return tuple(row[x * channels:x * channels + 3])
near = lambda a, b: all(abs(x - y) <= 4 for x, y in zip(a, b))
if (width, height) != (int(sys.argv[3]), int(sys.argv[4])):
    sys.exit(1)
# The scene's check speaks of a 1280x960 capture: the same view at another size.
sky = check_main.sky_colour(2 * check_main.WIDTH // width, (height - 3) * check_main.HEIGHT // height)
ok = near(at(2, height - 3), sky) and check_main.is_grass(at(2, 2))
cube = at(width // 2, height * 250 // 480)
ok = ok and cube[0] > cube[1] + 40 and cube[0] > cube[2] + 40
sys.exit(0 if ok else 1)
PY
}
for frame in 1 30; do
    shot="$scratch/orvel-sample-frame-$frame.png"
    [ -f "$shot" ] || fail "no capture of frame $frame"
    shows_scene "$shot" 640 480 || fail "capture of frame $frame does not show the scene"
done

# chosen_for_quality <buffer> <width> <height> [<request>]: the log's
# anti-aliasing line for that buffer (the one of that request, when given)
# names the samples its quality level asks for, which a buffer of this size
# affords whatever the request (one sample or none is no multisampling: 0).
chosen_for_quality() {
    aa_line=$(grep -o "Anti-aliasing: [0-9]* samples for $1 of $2 x $3 at the quality level \"[^\"]*\", which asks for ${4:-[0-9]*}\$" \
              "$scratch/player.log" | head -n 1)
    [ -n "$aa_line" ] || return 1
    aa_samples=${aa_line#Anti-aliasing: }
    aa_samples=${aa_samples%% *}
    aa_asked=${aa_line##* }
    [ "$aa_asked" -le 1 ] && aa_asked=0
    [ "$aa_samples" = "$aa_asked" ]
}
chosen_for_quality "the window's back buffer" 640 480 2 ||
    fail "no anti-aliasing line of the 640x480 window's quality level: $(grep 'Anti-aliasing' "$scratch/player.log")"

# 1b'. A 2048x2048 window on a larger display of its own whose sample asks
#      its quality level for 8 samples (as a game's options would; the window
#      is made again): 8 would need 278528 KB of the back buffer's colour,
#      depth and resolve, not below the 256 MB budget the device's 1024 MB of
#      video memory gives, so the choice halves to 4.
Xvfb -displayfd 3 -screen 0 2560x2560x24 -nolisten tcp 3>"$scratch/big-display" >/dev/null 2>&1 &
big_xvfb_pid=$!
i=0
while [ ! -s "$scratch/big-display" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$scratch/big-display" ] || fail "the large display's Xvfb did not start"
mkdir -p "$scratch/big-home"
DISPLAY=":$(head -n 1 "$scratch/big-display")" HOME="$scratch/big-home" ORVEL_SAMPLE_FRAMES=5 ORVEL_SAMPLE_ANTIALIASING=8 \
    timeout 120 "$player" -screen-fullscreen 0 -screen-width 2048 -screen-height 2048 -logFile "$scratch/player.log" \
    >/dev/null 2>&1 || fail "the 2048x2048 window's run ended with status $?"
kill "$big_xvfb_pid" 2>/dev/null
big_xvfb_pid=""
chosen_for_quality "the window's back buffer" 2048 2048 ||
    fail "the 2048x2048 window did not start with its quality level's request: $(grep 'Anti-aliasing' "$scratch/player.log")"
grep -q 'Anti-aliasing: 4 samples for the window.s back buffer of 2048 x 2048 at the quality level "[^"]*", which asks for 8$' \
    "$scratch/player.log" ||
    fail "the 2048x2048 window did not halve 8 samples to 4: $(grep 'Anti-aliasing' "$scratch/player.log")"
grep -q "Sample done after 5 frames" "$scratch/player.log" || fail "the 2048x2048 window did not play 5 frames"

# 1c. By its own settings the sample starts in full screen at 1024x768 on this
#     1280x1024 display: it draws offscreen at its own size and the frame is
#     scaled over the display. The capture has the sample's size and shows the
#     scene; the window covers the display and shows the scene too.
#     A home of its own: the runs above stored their window size as preferences.
rm -f "$scratch"/orvel-sample-frame-*.png
mkdir -p "$scratch/fullscreen-home"
export ORVEL_SAMPLE_CAPTURE_FACTOR=1 ORVEL_SAMPLE_CAPTURES="$scratch" HOME="$scratch/fullscreen-home"
export ORVEL_SAMPLE_ANTIALIASING=2
start 1000000
unset ORVEL_SAMPLE_CAPTURE_FACTOR ORVEL_SAMPLE_CAPTURES ORVEL_SAMPLE_ANTIALIASING
export HOME="$scratch"
"$tool" find "Sample Game" 60 >/dev/null || fail "no full-screen window"
i=0
while [ ! -s "$scratch/orvel-sample-frame-1.png" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done
sleep 0.5
shows_scene "$scratch/orvel-sample-frame-1.png" 1024 768 || fail "the full-screen capture does not show the scene"
# The buffer is made again for the sample's request after its first frames:
# a slow player (a sanitizer tree's) logs it later.
i=0
while ! chosen_for_quality "the downscaled full-screen buffer" 1024 768 2 && [ $i -lt 300 ]; do
    sleep 0.1
    i=$((i + 1))
done
chosen_for_quality "the downscaled full-screen buffer" 1024 768 2 ||
    fail "no anti-aliasing line of the downscaled buffer's quality level: $(grep 'Anti-aliasing' "$scratch/player.log")"
[ "$("$tool" size "Sample Game")" = "1280 1024" ] || fail "the full-screen window does not cover the display"
# window_shows <r g b at the top left> <r g b at the bottom left>: the sky's
# tone of the frame's top left corner (within 6 levels) and lit grass.
window_shows() {
    python3 - "$samples" "$1" "$2" <<'PY'
import sys
sys.path[:0] = [sys.argv[1], sys.argv[1] + "/Scenes"]
import check_main
top, bottom = (tuple(int(v) for v in a.split()) for a in sys.argv[2:4])
sky = check_main.sky_colour(0, check_main.HEIGHT - 1)
ok = len(top) == 3 and len(bottom) == 3 and all(abs(a - b) <= 6 for a, b in zip(top, sky))
sys.exit(0 if ok and check_main.is_grass(bottom) else 1)
PY
}
# The window is drawn every frame: wait (bounded) for the scaled frame.
i=0
until window_shows "$("$tool" pixel "Sample Game" 5 5)" "$("$tool" pixel "Sample Game" 5 1018)"; do
    i=$((i + 1))
    [ $i -lt 100 ] || fail "the full-screen window does not show the scene ($("$tool" pixel "Sample Game" 5 5) / $("$tool" pixel "Sample Game" 5 1018))"
    sleep 0.2
done
kill -TERM "$player_pid"
finish || fail "status $? after SIGTERM in full screen"

# 2. One window titled from CFBundleName; a termination signal ends the player with 0.
start 1000000
"$tool" find "Sample Game" 60 >/dev/null || fail "no window titled \"Sample Game\""
kill -TERM "$player_pid"
finish || fail "status $? after SIGTERM"

# 3. The close box asks; "Cancel" keeps the player running, "Quit" ends it.
start 1000000
"$tool" find "Sample Game" 60 >/dev/null || fail "no window for the close box (tool status $?)"
"$tool" close "Sample Game" || fail "could not send the close request"
"$tool" find "Do you really want to quit?" 30 >/dev/null || fail "no sheet asking to quit"
"$tool" key "Do you really want to quit?" Escape || fail "could not cancel"
sleep 1
kill -0 "$player_pid" 2>/dev/null || fail "the player ended after Cancel"
"$tool" find "Sample Game" 10 >/dev/null || fail "the window closed after Cancel"
"$tool" close "Sample Game" || fail "could not send the second close request"
"$tool" find "Do you really want to quit?" 30 >/dev/null || fail "no second sheet"
"$tool" key "Do you really want to quit?" Return || fail "could not choose Quit"
finish || fail "status $? after Quit"
echo "windowed sample: ok"
