#pragma once

// Where each channel of a sound is meant to be heard, and how a sound's
// channels reach the output's channels: every source channel goes to the
// output speaker at its own position, or, when the output has none there, to
// its nearest neighbours at the gains README.md gives (the centre into both
// front sides at 1/sqrt(2), a surround into its side, ...). Codecs store their
// channels in orders of their own; each decoder names its order here.

#include "Platform/FMOD/FMOD.h"

#include <cstdint>

namespace kit
{
const int kMaxSoundChannels = 8;

enum Speaker : uint8_t
{
    kSpeakerFrontLeft,
    kSpeakerFrontRight,
    kSpeakerFrontCenter,
    kSpeakerLowFrequency,
    kSpeakerBackLeft,
    kSpeakerBackRight,
    kSpeakerSideLeft,
    kSpeakerSideRight,
    kSpeakerBackCenter,
    kSpeakerCount
};

/// The speaker of each channel of a sound, in the order its frames hold them.
struct SpeakerLayout
{
    int channels = 0;
    Speaker speakers[kMaxSoundChannels] = {};
};

/// The order of WAV files without a channel mask (and of raw and caller-made
/// PCM), the speakers tools name for each count: 1 centre; 2 front left and
/// right; 3 and the centre; 4 the fronts and backs; 5 the fronts, centre and
/// backs; 6 adds the low frequency after the centre; 7 fronts, centre, low
/// frequency, back centre, sides; 8 fronts, centre, low frequency, backs, sides.
SpeakerLayout WaveDefaultLayout(int channels);
/// A WAVE_FORMAT_EXTENSIBLE channel mask: one channel per set bit, in bit
/// order. A mask that does not name exactly channels speakers gives the
/// default order.
SpeakerLayout WaveMaskLayout(uint32_t mask, int channels);
/// Vorbis's order: 3 channels left, centre, right; 5 and up front left,
/// centre, front right, then the surrounds, the low frequency last.
SpeakerLayout VorbisLayout(int channels);

/// How the channels of one sound are mixed into the output's channels.
struct Downmix
{
    int inputs = 0;
    int outputs = 0;
    float gain[kMaxSoundChannels][kMaxSoundChannels] = {};  // [output][input]
    /// Each output channel takes one input channel at gain 1 (or none, -1):
    /// the mix is a copy, source[output] names the channel.
    bool direct = false;
    int source[kMaxSoundChannels] = {};
};

/// The mix of a sound of layout into an output of outputs channels in mode.
/// A mono sound feeds every output channel; an output whose channel count is
/// not its speaker mode's (or FMOD_SPEAKERMODE_RAW) has no speaker positions:
/// channel n then plays on output channel n.
Downmix MakeDownmix(const SpeakerLayout& layout, FMOD_SPEAKERMODE mode, int outputs);

/// out[o] = the sum over the inputs of gain[o][i] x in[i], for every output channel.
inline void ApplyDownmix(const Downmix& mix, const float* in, float* out)
{
    for (int o = 0; o < mix.outputs; ++o)
    {
        float sum = 0.0f;
        for (int i = 0; i < mix.inputs; ++i)
            sum += mix.gain[o][i] * in[i];
        out[o] = sum;
    }
}
}
