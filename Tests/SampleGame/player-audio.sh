#!/bin/sh
# Plays the scene "Audio" with the built player in batch mode, twice, with the
# audio kit writing the mix into a WAV file (ORVEL_AUDIO_OUTPUT=wav:<path>,
# which mixes one block per kit update, not in real time), and checks each
# run's status and log, then the two files with wav_levels.py: the tone's
# level through snapshot "Open", through "Muffled" after the transition, the
# silence after the source stops (at the DSP clock the scene logs), the 5.1
# clip played after it (its centre on both sides, its front right on the right
# only), and the same levels in both runs.
set -u
samples="$1"
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for run in 1 2; do
  home="$scratch/home-$run"
  mkdir -p "$home/captures"
  log="$home/player.log"
  HOME="$home" TMPDIR="$home" ORVEL_SAMPLE_CAPTURES="$home/captures" ORVEL_SAMPLE_SCENE=Audio \
    ORVEL_AUDIO_OUTPUT="wav:$scratch/audio-$run.wav" timeout 180 \
    "$samples/Sample.app/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$log" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "run $run: exit status $status"
  grep -q '^Audio: transition at frame 60$' "$log" || fail "run $run: no transition line"
  grep -q '^Sample done: played 1 scene' "$log" || fail "run $run: no end line"
  [ -s "$scratch/audio-$run.wav" ] || fail "run $run: no WAV file"
  dsp=$(sed -n 's/^Audio: dsp \([0-9]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$dsp" ] || fail "run $run: no DSP clock line"
  eval "dsp_$run=\$dsp"
  [ "$failures" -eq 0 ] || { tail -n 30 "$log"; exit 1; }
done
python3 "$here/wav_levels.py" "$scratch/audio-1.wav@$dsp_1" "$scratch/audio-2.wav@$dsp_2" || failures=$((failures + 1))
[ "$failures" -eq 0 ] && echo "the scene Audio mixes as it should"
exit "$failures"
