#!/bin/sh
# Runs the sample game generator twice into fresh folders and compares every file.
set -eu
generator="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/a" "$scratch/b" "$scratch/a/packed" "$scratch/b/packed"
"$generator" "$scratch/a" "$scratch/a/packed"
"$generator" "$scratch/b" "$scratch/b/packed"
cmp "$scratch/a/packed/data.orvel3d" "$scratch/b/packed/data.orvel3d"
count=0
for file in "$scratch/a"/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  cmp "$file" "$scratch/b/$name"
  count=$((count + 1))
done
# The four data files, and the built-in resources that the archive's run
# writes beside its data folder ("packed").
[ "$count" -eq 5 ] || { echo "expected 5 files, found $count"; exit 1; }
echo "identical: $count files"
