#!/bin/sh
# Plays the scene "Audio" with the built player in batch mode, twice, with the
# audio kit writing the mix into a WAV file (ORVEL_AUDIO_OUTPUT=wav:<path>,
# which mixes one block per kit update, not in real time), and checks each
# run's status and log, then the two files with wav_levels.py: the tone's
# level through snapshot "Open", through "Muffled" after the transition, the
# silence after the source stops (at the DSP clock the scene logs), the 5.1
# clip played after it (its centre on both sides, its front right on the right
# only), the 3D source at the listener's right with spread 0 and 180, and the
# same levels in both runs. The microphone is the kit's WAV-file record driver
# (ORVEL_AUDIO_INPUT=wav:<path>) playing a 1000 Hz sine of amplitude 0.25,
# whose two seconds the scene records: the level it logs is that sine's.
# Each run's engine reports and its scripts' errors (the driver's message
# record) go through the scenes' report check (check-reports.py).
set -u
samples="$1"
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
microphone="$scratch/microphone.wav"
python3 -c '
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(48000)
    out.writeframes(b"".join(struct.pack("<h", round(0.25 * 32767 * math.sin(2 * math.pi * 1000 * i / 48000)))
                             for i in range(24000)))
' "$microphone" || fail "no microphone file"

for run in 1 2; do
  home="$scratch/home-$run"
  mkdir -p "$home/captures"
  log="$home/player.log"
  HOME="$home" TMPDIR="$home" ORVEL_SAMPLE_CAPTURES="$home/captures" ORVEL_SAMPLE_SCENE=Audio \
    ORVEL_SAMPLE_MESSAGE_TYPES="$home/player.messages" \
    ORVEL_AUDIO_OUTPUT="wav:$scratch/audio-$run.wav" ORVEL_AUDIO_INPUT="wav:$microphone" timeout 180 \
    "$samples/Sample.app/Contents/MacOS/OrvelPlayer" -batchmode -logFile "$log" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "run $run: exit status $status"
  python3 "$here/check-reports.py" Audio "$log" "$home/player.messages" || fail "run $run: reports or script errors"
  grep -q '^Audio: transition at frame 60$' "$log" || fail "run $run: no transition line"
  grep -q '^Sample done: played 1 scene' "$log" || fail "run $run: no end line"
  grep -q '^Audio: microphones 1$' "$log" || fail "run $run: the file's record driver is not listed"
  grep -q '^Audio: recorded 2.0 s, rms 0.177$' "$log" || fail "run $run: no recording of the file's sine at its level"
  [ -s "$scratch/audio-$run.wav" ] || fail "run $run: no WAV file"
  dsp=$(sed -n 's/^Audio: dsp \([0-9]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$dsp" ] || fail "run $run: no DSP clock line"
  eval "dsp_$run=\$dsp"
  [ "$failures" -eq 0 ] || { tail -n 30 "$log"; exit 1; }
done
python3 "$here/wav_levels.py" "$scratch/audio-1.wav@$dsp_1" "$scratch/audio-2.wav@$dsp_2" || failures=$((failures + 1))
[ "$failures" -eq 0 ] && echo "the scene Audio mixes as it should"
exit "$failures"
