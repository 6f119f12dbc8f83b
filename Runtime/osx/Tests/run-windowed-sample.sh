#!/bin/sh
# The windowed player on the sample game under a private Xvfb: one window
# titled from the bundle's name, frames until the sample's script quits
# (status 0), a termination signal ends it with status 0, and the close box
# asks first: "Cancel" keeps it running, "Quit" ends it after the frame.
# Skips (status 77) without Xvfb.
set -u
player="$1"
tool="$2"
[ -x /usr/bin/Xvfb ] || { echo "no Xvfb"; exit 77; }
scratch=$(mktemp -d /tmp/orvel-windowed-XXXXXX)
xvfb_pid=""
player_pid=""
cleanup() {
    [ -n "$player_pid" ] && kill -KILL "$player_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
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

# 2. One window titled from CFBundleName; a termination signal ends the player with 0.
start 1000000
"$tool" find "Sample Game" 60 >/dev/null || fail "no window titled \"Sample Game\""
kill -TERM "$player_pid"
finish || fail "status $? after SIGTERM"

# 3. The close box asks; "Cancel" keeps the player running, "Quit" ends it.
start 1000000
"$tool" find "Sample Game" 60 >/dev/null || fail "no window for the close box"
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
