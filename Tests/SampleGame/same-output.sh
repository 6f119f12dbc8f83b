#!/bin/sh
# Runs the sample game generator twice into fresh folders and compares every
# file; a run that writes its data prints nothing (a build shows no line of it).
set -eu
generator="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/a" "$scratch/b" "$scratch/a/packed" "$scratch/b/packed"
"$generator" "$scratch/a" "$scratch/a/packed" >"$scratch/printed" 2>&1
if [ -s "$scratch/printed" ]; then
  echo "the generator printed:"
  cat "$scratch/printed"
  exit 1
fi
"$generator" "$scratch/b" "$scratch/b/packed"
cmp "$scratch/a/packed/data.orvel3d" "$scratch/b/packed/data.orvel3d"
[ "$(ls "$scratch/a")" = "$(ls "$scratch/b")" ] || { echo "the runs wrote different files"; exit 1; }
count=0
for file in "$scratch/a"/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  cmp "$file" "$scratch/b/$name"
  count=$((count + 1))
done
# The managers, a level and its shared assets per build scene (and its
# resource file when it has one), the game's named resources and the file
# its scripts download ("greeting.bin") and the bundle they load, and the
# built-in resources that the archive's run writes beside its data folder
# ("packed").
rows=$(grep -c '^SAMPLE_SCENE(' "$(dirname "$0")/Scenes/SceneTable.inc" || true)
scenes=$((1 + rows))
# Scenes whose assets read bytes from a resource file have one more each.
resources=$(ls "$scratch/a" | grep -c '\.resource$' || true)
# Bundle files that scenes load from the data folder.
bundles=$(ls "$scratch/a" | grep -c '\.orvel$' || true)
# The fake headset's track the VR scene's headset runs follow.
tracks=$(ls "$scratch/a" | grep -c '^vr-track\.txt$' || true)
expected=$((6 + 2 * scenes + resources + bundles + tracks))
for name in globalgamemanagers globalgamemanagers.assets level0 sharedassets0.assets "orvel default resources"; do
  [ -f "$scratch/a/$name" ] || { echo "no $name"; exit 1; }
done
[ "$count" -eq "$expected" ] || { echo "expected $expected files, found $count"; exit 1; }
echo "identical: $count files"
