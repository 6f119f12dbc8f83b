#!/usr/bin/env python3
"""Reads the mix the audio kit wrote for the "Audio" scene (its `wav:`
output: 32-bit float, one 1024-frame block per kit update) and checks its
levels, counted in blocks from S, the block holding the file's first sample
above 1e-4 in magnitude, where the source starts:

- the file is 32-bit float, 48000 Hz, 2 channels, and ends within 8 blocks
  of S + 350 (the scene ends on its frame 350);
- blocks S+20 to S+50 (snapshot "Open") have an RMS of 0.354 (a sine of
  amplitude 0.5) within 5 % on each channel;
- blocks S+95 to S+170 (snapshot "Muffled", after the transition's 25
  blocks from frame 60) have 0.354 x 0.31684 (-10 dB) x the kit low-pass's
  gain at 440 Hz for a 220 Hz cutoff and resonance 1 (about 0.242), within
  10 %;
- every sample of blocks S+182 to S+195 (the scene stops the source on its
  frame 180) is below 1e-4, and the DSP clock the scene logged at the stop
  (given as <file.wav>@<blocks>) is S+180 within 2 blocks;
- the 5.1 clip "Surround" plays from frame 200 (about block S+198) for 60
  blocks: over blocks S+202 to S+224 (its centre channel alone) both sides
  have the RMS of the tone at 1/sqrt(2), 0.25 within 5 %, equal within 1 %;
  over blocks S+232 to S+254 (its front right alone) the right side has
  0.354 within 5 % and the left less than 1 % of it;
- every sample of blocks S+262 to S+266 is below 1e-4;
- the 3D source at the listener's right plays the tone from frame 270 (about
  block S+268): with spread 0, over blocks S+272 to S+296, the right side has
  0.354 within 5 % and the left nothing (below 1e-4); with spread 180 (from
  frame 300), over blocks S+302 to S+326, both sides have 0.354 within 5 %,
  equal within 1 %;
- every sample from block S+332 on (it stops on frame 330) is below 1e-4.

With two files it checks both, and that they give the same levels to 1e-6.

  wav_levels.py <first.wav>[@<dsp blocks>] [<second.wav>[@<dsp blocks>]]
"""

import math
import struct
import sys

BLOCK = 1024
RATE = 48000
CHANNELS = 2
SILENCE = 1e-4
END_BLOCK = 350
END_SLACK = 8
OPEN_BLOCKS = (20, 50)
MUFFLED_BLOCKS = (95, 170)
TAIL_BLOCK = 182
# The 5.1 clip starts where the tone's clock puts frame 200: block S+198 (as
# the stop of frame 180 comes at about S+178), 2 blocks either way.
SURROUND_START = 196  # the first block (from S) that may hold the 5.1 clip
SURROUND_CENTRE_BLOCKS = (202, 225)
SURROUND_RIGHT_BLOCKS = (232, 255)
SURROUND_END = 262  # silence again from here
SPREAD_START = 266  # the first block (from S) that may hold the 3D source
SPREAD_NARROW_BLOCKS = (272, 297)
SPREAD_WIDE_BLOCKS = (302, 327)
SPREAD_END = 332  # silence again from here
HALF_POWER = 1.0 / math.sqrt(2.0)
STOP_BLOCK = 180
STOP_SLACK = 2
TONE_RMS = 0.5 / math.sqrt(2.0)
MUFFLED_GAIN = 0.31684
LOW_PASS_GAIN = 0.242
SAME = 1e-6


def read_wav(path):
    """(format tag, rate, channels, bits, samples as floats); raises ValueError."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF/WAVE file")
    offset = 12
    fmt = None
    samples = None
    while offset + 8 <= len(data):
        kind = data[offset:offset + 4]
        size = struct.unpack_from("<I", data, offset + 4)[0]
        body = data[offset + 8:offset + 8 + size]
        if kind == b"fmt ":
            if len(body) < 16:
                raise ValueError("short fmt chunk")
            fmt = struct.unpack_from("<HHIIHH", body, 0)
        elif kind == b"data":
            samples = body
        offset += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError("no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag != 3 or bits != 32:
        return tag, rate, channels, bits, []
    count = len(samples) // 4
    return tag, rate, channels, bits, list(struct.unpack("<%df" % count, samples[:count * 4]))


def block_rms(samples, first, last, channel):
    """RMS of one channel over blocks first..last - 1."""
    values = samples[first * BLOCK * CHANNELS:last * BLOCK * CHANNELS][channel::CHANNELS]
    if not values:
        return 0.0
    return math.sqrt(sum(v * v for v in values) / len(values))


def levels(path, dsp=None):
    """(problems, levels): levels maps a name to an RMS value. dsp: the DSP
    clock in blocks that the scene logged when it stopped the source."""
    try:
        tag, rate, channels, bits, samples = read_wav(path)
    except (OSError, ValueError, struct.error) as error:
        return ["%s: %s" % (path, error)], {}
    if (tag, rate, channels, bits) != (3, RATE, CHANNELS, 32):
        return ["%s: format %d, %d Hz, %d channels, %d bits; not 32-bit float, %d Hz, %d channels" %
                (path, tag, rate, channels, bits, RATE, CHANNELS)], {}
    first = next((i for i, v in enumerate(samples) if abs(v) > SILENCE), None)
    if first is None:
        return ["%s: silent throughout" % path], {}
    start = first // (BLOCK * CHANNELS)
    blocks = len(samples) // (BLOCK * CHANNELS)
    problems = []
    if abs(blocks - (start + END_BLOCK)) > END_SLACK:
        problems.append("%s: %d blocks, the source starting in block %d: not within %d blocks of %d" %
                        (path, blocks, start, END_SLACK, start + END_BLOCK))
    print("%s: the source starts in block %d of %d" % (path, start, blocks))
    found = {}
    for name, span, expected, tolerance in (("open", OPEN_BLOCKS, TONE_RMS, 0.05),
                                            ("muffled", MUFFLED_BLOCKS, TONE_RMS * MUFFLED_GAIN * LOW_PASS_GAIN, 0.10)):
        for channel in range(CHANNELS):
            value = block_rms(samples, start + span[0], start + span[1], channel)
            found["%s %d" % (name, channel)] = value
            if abs(value - expected) > tolerance * expected:
                problems.append("%s: RMS of blocks S+%d to S+%d on channel %d is %.6f, not %.6f within %d %%" %
                                (path, span[0], span[1], channel, value, expected, round(tolerance * 100)))
    for first_block, last_block, when in ((TAIL_BLOCK, SURROUND_START, "after the source stopped"),
                                          (SURROUND_END, SPREAD_START, "after the 5.1 clip ended"),
                                          (SPREAD_END, None, "after the 3D source stopped")):
        begin = (start + first_block) * BLOCK * CHANNELS
        end = None if last_block is None else (start + last_block) * BLOCK * CHANNELS
        quiet = samples[begin:end]
        loud = next((i for i, v in enumerate(quiet) if abs(v) >= SILENCE), None)
        if loud is not None:
            problems.append("%s: sample %.6f in block S+%d, %s" %
                            (path, quiet[loud], first_block + loud // (BLOCK * CHANNELS), when))
    problems += surround_problems(path, samples, start, found)
    problems += spread_problems(path, samples, start, found)
    if dsp is not None and abs(dsp - (start + STOP_BLOCK)) > STOP_SLACK:
        problems.append("%s: the DSP clock at the stop was block %d, not within %d of S+%d = %d" %
                        (path, dsp, STOP_SLACK, STOP_BLOCK, start + STOP_BLOCK))
    return problems, found


def surround_problems(path, samples, start, found):
    """The 5.1 clip: its centre equal on both sides, its front right on the right only."""
    problems = []
    centre = [block_rms(samples, start + SURROUND_CENTRE_BLOCKS[0], start + SURROUND_CENTRE_BLOCKS[1], c)
              for c in range(CHANNELS)]
    right = [block_rms(samples, start + SURROUND_RIGHT_BLOCKS[0], start + SURROUND_RIGHT_BLOCKS[1], c)
             for c in range(CHANNELS)]
    found["surround centre 0"], found["surround centre 1"] = centre
    found["surround right 0"], found["surround right 1"] = right
    expected = TONE_RMS * HALF_POWER
    for channel in range(CHANNELS):
        if abs(centre[channel] - expected) > 0.05 * expected:
            problems.append("%s: the 5.1 centre gives RMS %.6f on channel %d, not %.6f within 5 %%" %
                            (path, centre[channel], channel, expected))
    if centre[1] <= 0.0 or abs(centre[0] / centre[1] - 1.0) > 0.01:
        problems.append("%s: the 5.1 centre is not heard equally on both sides: %.6f and %.6f" %
                        (path, centre[0], centre[1]))
    if abs(right[1] - TONE_RMS) > 0.05 * TONE_RMS:
        problems.append("%s: the 5.1 front right gives RMS %.6f on the right, not %.6f within 5 %%" %
                        (path, right[1], TONE_RMS))
    if right[0] > 0.01 * max(right[1], 1e-9):
        problems.append("%s: the 5.1 front right is heard on the left: RMS %.6f against %.6f" %
                        (path, right[0], right[1]))
    return problems


def spread_problems(path, samples, start, found):
    """The 3D source at the right: on the right only with spread 0, on both sides alike with 180."""
    problems = []
    narrow = [block_rms(samples, start + SPREAD_NARROW_BLOCKS[0], start + SPREAD_NARROW_BLOCKS[1], c) for c in range(CHANNELS)]
    wide = [block_rms(samples, start + SPREAD_WIDE_BLOCKS[0], start + SPREAD_WIDE_BLOCKS[1], c) for c in range(CHANNELS)]
    found["spread 0 left"], found["spread 0 right"] = narrow
    found["spread 180 left"], found["spread 180 right"] = wide
    if abs(narrow[1] - TONE_RMS) > 0.05 * TONE_RMS:
        problems.append("%s: the 3D source with spread 0 gives RMS %.6f on the right, not %.6f within 5 %%" %
                        (path, narrow[1], TONE_RMS))
    begin = (start + SPREAD_NARROW_BLOCKS[0]) * BLOCK * CHANNELS
    end = (start + SPREAD_NARROW_BLOCKS[1]) * BLOCK * CHANNELS
    left = max((abs(v) for v in samples[begin:end:CHANNELS]), default=0.0)
    if left >= SILENCE:
        problems.append("%s: the 3D source at the right with spread 0 is heard on the left: sample %.6f" % (path, left))
    for channel in range(CHANNELS):
        if abs(wide[channel] - TONE_RMS) > 0.05 * TONE_RMS:
            problems.append("%s: the 3D source with spread 180 gives RMS %.6f on channel %d, not %.6f within 5 %%" %
                            (path, wide[channel], channel, TONE_RMS))
    if wide[1] <= 0.0 or abs(wide[0] / wide[1] - 1.0) > 0.01:
        problems.append("%s: the 3D source with spread 180 is not heard alike on both sides: %.6f and %.6f" %
                        (path, wide[0], wide[1]))
    return problems


def file_and_clock(argument):
    """"<file.wav>" or "<file.wav>@<dsp blocks>"."""
    path, _, dsp = argument.partition("@")
    return path, int(dsp) if dsp else None


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    path, dsp = file_and_clock(sys.argv[1])
    problems, first = levels(path, dsp)
    for name in sorted(first):
        print("%s: RMS %s %.7f" % (path, name, first[name]))
    if len(sys.argv) == 3:
        second_problems, second = levels(*file_and_clock(sys.argv[2]))
        problems += second_problems
        for name in sorted(first):
            if name in second and abs(first[name] - second[name]) > SAME:
                problems.append("RMS %s differs between the runs: %.7f and %.7f" % (name, first[name], second[name]))
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
