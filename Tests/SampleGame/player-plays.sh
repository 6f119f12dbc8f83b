#!/bin/sh
# Runs the built player on the sample game in batch mode to its own end: the
# sample's driver script quits after the frames given in ORVEL_SAMPLE_FRAMES.
# The log must hold the start line, the reports in order, the report of the
# exception thrown on frame 10, and the last line, and no look-up error lines;
# the exit status must be 0.
set -u
# The first scene alone, whatever the calling shell asks the sample to play.
unset ORVEL_SAMPLE_SCENE
samples="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

log="$scratch/sample.log"
HOME="$scratch" TMPDIR="$scratch" ORVEL_SAMPLE_FRAMES=130 timeout 120 \
  "$samples/Sample.app/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$log" >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q '^Sample started: product "Sample Game", scene "Main"$' "$log" || fail "no start line"
grep -q "^InvalidOperationException: The sample throws on frame 10$" "$log" || fail "no exception report"
# The report names the script's file, as the project's "Assets" folder holds
# it, and the line of the throw, from the symbol file next to the assembly.
script="$(dirname "$0")/Scripts/FrameTenThrower.cs"
throw_line=$(grep -n "throw new" "$script" | cut -d: -f1)
grep -q "^FrameTenThrower.Throw (Int32) (at Assets/Scripts/FrameTenThrower.cs:$throw_line)$" "$log" ||
  fail "no frame of the throw in the exception report"
grep -q "^FrameTenThrower.Update () (at Assets/Scripts/FrameTenThrower.cs:[0-9]*)$" "$log" ||
  fail "no frame of Update in the exception report"
grep -q "^(Filename: Assets/Scripts/FrameTenThrower.cs Line: $throw_line)$" "$log" ||
  fail "the exception report does not name the script's file and line $throw_line"
reports=$(grep "^Frame [0-9]* (frame count" "$log" | cut -d' ' -f2 | tr '\n' ' ')
[ "$reports" = "60 120 " ] || fail "reports: $reports"
# The driver fixes the frame step at 1/50 s: 45 degrees a second turn the
# spinner by 54 degrees between two reports 60 frames apart.
angles=$(grep "^Frame [0-9]* (frame count" "$log" | sed 's/.*spinner at \([0-9.]*\) degrees$/\1/' | tr '\n' ' ')
[ "$angles" = "54.0 108.0 " ] || fail "spinner angles: $angles"
grep -q "^Sample done after 130 frames in 2.6 s$" "$log" || fail "no last line"
# The shipped engine assembly holds every class and method native code looks up.
if grep -q "^Unable to find" "$log"; then fail "error lines: $(grep '^Unable to find' "$log")"; fi
[ "$failures" -eq 0 ] || cat "$log"

# A copy whose script assembly is not an assembly: the load error with its
# reason, and the player quits with status 1 before the scene, whose scripts
# would have no code (script components reported missing are the unit tests').
broken="$scratch/Broken.app"
mkdir -p "$broken/Contents/MacOS"
cp "$samples/Sample.app/Contents/Info.plist" "$broken/Contents/Info.plist"
cp -r "$samples/Sample.app/Contents/Resources" "$broken/Contents/Resources"
ln -s "$(readlink -f "$samples/Sample.app/Contents/MacOS/OrvelPlayer")" "$broken/Contents/MacOS/OrvelPlayer"
rm -f "$broken/Contents/Resources/Data/Managed/Assembly-CSharp.dll"
echo "not an assembly" > "$broken/Contents/Resources/Data/Managed/Assembly-CSharp.dll"
log="$scratch/broken.log"
HOME="$scratch" TMPDIR="$scratch" timeout 60 "$broken/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$log" >/dev/null 2>&1
status=$?
[ "$status" -eq 1 ] || fail "broken assembly: exit status $status"
grep -q '^Loading script assembly "Managed/Assembly-CSharp.dll" failed!$' "$log" || fail "broken assembly: no load error"
grep -q '^The game.s script assembly "Managed/Assembly-CSharp.dll" could not be loaded: the file is damaged: it is not an executable image (no DOS header).$' "$log" ||
  fail "broken assembly: no reason"
if grep -q "Segmentation\|Aborted\|Native Crash\|^Sample started" "$log"; then fail "broken assembly: crashed or ran scripts"; fi
[ "$failures" -eq 0 ] && echo "the sample plays and quits on its own"
exit "$failures"
