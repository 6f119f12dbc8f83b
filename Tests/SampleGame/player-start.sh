#!/bin/sh
# Starts the built player from the sample bundles as a new user would (a home
# and temporary folder of its own) and reads its log: each bundle chooses its
# own data folder and starts the engine; a copy without data fails as it should.
set -u
samples="$1"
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

[ "$failures" -eq 0 ] && echo "the sample bundles start"
exit "$failures"
