#!/bin/sh
# Starts the built player from the sample bundles as a new user would (a home
# and temporary folder of its own) and reads its log: each bundle chooses its
# own data folder and starts the engine; copies without data, with an archive
# lacking the global managers or with a scene cut in half fail as they should.
# Usage: player-start.sh <SampleGame build folder> <sample generator>
set -u
# The first scene alone, whatever the calling shell asks the sample to play.
unset ORVEL_SAMPLE_SCENE
samples="$1"
generator="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for app in Sample SampleArchive; do
  home="$scratch/home-$app"
  mkdir -p "$home"
  log="$scratch/$app.log"
  HOME="$home" TMPDIR="$home" timeout 20 "$samples/$app.app/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$log" >/dev/null 2>&1
  grep -q "Mono path\[0\] = '$samples/$app.app/Contents/Resources/Data/Managed'" "$log" || fail "$app: data folder not chosen"
  grep -q "^Initialize engine version: " "$log" || fail "$app: engine not started"
  if grep -q "Segmentation\|Aborted\|Native Crash" "$log"; then fail "$app: crashed"; fi
done

# A bundle whose data folder holds neither the managers nor the archive.
mkdir -p "$scratch/Empty.app/Contents/MacOS" "$scratch/Empty.app/Contents/Resources/Data" "$scratch/home-empty"
ln -s "$(readlink -f "$samples/Sample.app/Contents/MacOS/OrvelPlayer")" "$scratch/Empty.app/Contents/MacOS/OrvelPlayer"
cp "$samples/Sample.app/Contents/Info.plist" "$scratch/Empty.app/Contents/Info.plist"
HOME="$scratch/home-empty" TMPDIR="$scratch/home-empty" timeout 60 "$scratch/Empty.app/Contents/MacOS/OrvelPlayer" \
  -batchmode -logFile "$scratch/empty.log" >/dev/null 2>&1
status=$?
[ "$status" -eq 1 ] || fail "empty data folder: exit status $status"
grep -q "Failed to locate data folder" "$scratch/empty.log" || fail "empty data folder: no message"

# copy_sample <name>: a copy of the sample bundle in the scratch folder whose
# data the caller then spoils; prints the copy's data folder.
copy_sample() {
  copy="$scratch/$1.app"
  mkdir -p "$copy/Contents/MacOS" "$scratch/home-$1"
  cp "$samples/Sample.app/Contents/Info.plist" "$copy/Contents/Info.plist"
  cp -r "$samples/Sample.app/Contents/Resources" "$copy/Contents/Resources"
  ln -s "$(readlink -f "$samples/Sample.app/Contents/MacOS/OrvelPlayer")" "$copy/Contents/MacOS/OrvelPlayer"
  echo "$copy/Contents/Resources/Data"
}
run_copy() {
  HOME="$scratch/home-$1" TMPDIR="$scratch/home-$1" timeout "$2" "$scratch/$1.app/Contents/MacOS/OrvelPlayer" \
    -batchmode -logFile "$scratch/$1.log" >/dev/null 2>&1
}

# An archive without the global managers: the player says so and quits with
# status 1.
data=$(copy_sample NoManagers)
rm -f "$data/globalgamemanagers" "$data/globalgamemanagers.assets" "$data/level0" "$data/sharedassets0.assets"
mkdir -p "$scratch/generated"
"$generator" "$scratch/generated" "$scratch/generated" "$data" >/dev/null 2>&1 || fail "no managers: generator failed"
run_copy NoManagers 60
status=$?
[ "$status" -eq 1 ] || fail "no managers: exit status $status"
grep -q "^No GlobalGameManagers file was found, quitting player!$" "$scratch/NoManagers.log" ||
  fail "no managers: no message"

# A scene cut to half its length: the load error, no crash, and the player
# quits with status 1 naming the scene's file instead of running without it.
data=$(copy_sample Truncated)
size=$(wc -c < "$data/level0")
head -c $((size / 2)) "$data/level0" > "$data/level0.half" && mv "$data/level0.half" "$data/level0"
run_copy Truncated 60
status=$?
[ "$status" -eq 1 ] || fail "truncated scene: exit status $status"
grep -q "^Unknown error occurred while loading 'level0'.$" "$scratch/Truncated.log" || fail "truncated scene: no load error"
grep -q '^The first scene "Assets/Scenes/Main.orvel" (file "level0") could not be loaded: ' "$scratch/Truncated.log" ||
  fail "truncated scene: the file is not named"
if grep -q "Segmentation\|Aborted\|Native Crash" "$scratch/Truncated.log"; then fail "truncated scene: crashed"; fi

[ "$failures" -eq 0 ] && echo "the sample bundles start"
exit "$failures"
