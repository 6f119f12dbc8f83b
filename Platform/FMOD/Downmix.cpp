// Speaker layouts of the codecs and the mix of a sound's channels into the
// output's speakers.

#include "Platform/FMOD/Downmix.h"

#include "Platform/FMOD/KitInternal.h"

#include <cmath>

namespace kit
{
// Builds the table of gains that carries each channel of a sound to the output's channels. The
// layout functions turn a channel count or a mask into a list of speakers. MakeDownmix compares
// that list with the output's own and fills the table in one of three ways: mono to every output,
// channel n to output n, or speaker by speaker through Router. Router adds into a zeroed table, so
// several inputs can meet in one output. FindDirect reads the finished table and therefore has to
// run last.
static_assert(kMaxSoundChannels >= kMaxOutputChannels, "a mix covers every output channel");

namespace
{
const float kHalfPower = 0.70710678f;  // 1/sqrt(2): one channel shared by two speakers at equal power

// order must hold at least as many entries as the clamped count, 0 to kMaxSoundChannels. Entries
// past layout.channels keep the value 0, which equals kSpeakerFrontLeft, so readers have to stop
// at channels.
SpeakerLayout MakeLayout(int channels, const Speaker* order)
{
    SpeakerLayout layout;
    layout.channels = channels < 0 ? 0 : channels > kMaxSoundChannels ? kMaxSoundChannels : channels;
    for (int c = 0; c < layout.channels; ++c)
        layout.speakers[c] = order[c];
    return layout;
}

/// The speakers of an output in its speaker mode; false when its channels
/// have no positions.
bool OutputLayout(FMOD_SPEAKERMODE mode, int outputs, SpeakerLayout* layout)
{
    static const Speaker kMono[] = {kSpeakerFrontCenter};
    static const Speaker kStereo[] = {kSpeakerFrontLeft, kSpeakerFrontRight};
    static const Speaker kQuad[] = {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight};
    static const Speaker kSurround[] = {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerBackLeft,
                                        kSpeakerBackRight};
    // 5.1 uses the first six entries and 7.1 all eight; the count passed to MakeLayout makes the
    // difference.
    static const Speaker k71[] = {kSpeakerFrontLeft,  kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLowFrequency,
                                  kSpeakerBackLeft,   kSpeakerBackRight,  kSpeakerSideLeft,    kSpeakerSideRight};
    const Speaker* order = nullptr;
    switch (mode)
    {
        case FMOD_SPEAKERMODE_MONO: order = kMono; break;
        case FMOD_SPEAKERMODE_STEREO:
        case FMOD_SPEAKERMODE_SRS5_1_MATRIX: order = kStereo; break;
        case FMOD_SPEAKERMODE_QUAD: order = kQuad; break;
        case FMOD_SPEAKERMODE_SURROUND: order = kSurround; break;
        case FMOD_SPEAKERMODE_5POINT1:
        case FMOD_SPEAKERMODE_7POINT1: order = k71; break;
        default: return false;
    }
    // A stereo mode on a six-channel output, for example, ends here and is mixed by channel
    // number. The test also ties the number of entries MakeLayout reads to the mode whose table
    // was chosen.
    if (outputs != SpeakerModeChannels(mode))
        return false;
    *layout = MakeLayout(outputs, order);
    return true;
}

// Holds references to the output layout and the mix, so both must outlive it. Gains are added to
// what the mix already has, so the mix must start at zero.
class Router
{
public:
    Router(const SpeakerLayout& output, Downmix& mix) : m_Output(output), m_Mix(mix) {}

    bool Has(Speaker speaker) const { return Find(speaker) >= 0; }

    /// Adds gain x input to the output at speaker, or, without one there, to
    /// its neighbours: the centre and the low frequency into both front sides,
    /// a front side (on a mono output) into the centre, a surround into the
    /// other surround pair or else into its front side, the back centre into
    /// both backs.
    void Route(Speaker speaker, int input, float gain, int depth = 0)
    {
        const int output = Find(speaker);
        if (output >= 0)
        {
            // Added, not assigned, because one input may arrive by two paths. A back centre on a
            // mono output comes through each back and front side at 0.7071 x 0.7071 x 0.7071 =
            // 0.3536, and the two sum to 0.7071.
            m_Mix.gain[output][input] += gain;
            return;
        }
        // A missing front side asks for the centre and a missing centre asks for the front sides,
        // so this count is what would end the recursion on a layout with neither.
        if (depth > 4)
            return;  // every positional output has a front side or a centre: never reached
        switch (speaker)
        {
            case kSpeakerFrontLeft:
            case kSpeakerFrontRight: Route(kSpeakerFrontCenter, input, gain * kHalfPower, depth + 1); break;
            case kSpeakerFrontCenter:
            case kSpeakerLowFrequency:
                Route(kSpeakerFrontLeft, input, gain * kHalfPower, depth + 1);
                Route(kSpeakerFrontRight, input, gain * kHalfPower, depth + 1);
                break;
            // Depth is passed on unchanged here; RouteSurround raises it when it calls Route
            // again.
            case kSpeakerBackLeft: RouteSurround(kSpeakerSideLeft, kSpeakerFrontLeft, input, gain, depth); break;
            case kSpeakerBackRight: RouteSurround(kSpeakerSideRight, kSpeakerFrontRight, input, gain, depth); break;
            case kSpeakerSideLeft: RouteSurround(kSpeakerBackLeft, kSpeakerFrontLeft, input, gain, depth); break;
            case kSpeakerSideRight: RouteSurround(kSpeakerBackRight, kSpeakerFrontRight, input, gain, depth); break;
            case kSpeakerBackCenter:
                Route(kSpeakerBackLeft, input, gain * kHalfPower, depth + 1);
                Route(kSpeakerBackRight, input, gain * kHalfPower, depth + 1);
                break;
            default: break;
        }
    }

private:
    // Index of the first output channel at speaker, or -1 when the output has none.
    int Find(Speaker speaker) const
    {
        for (int o = 0; o < m_Output.channels; ++o)
            if (m_Output.speakers[o] == speaker)
                return o;
        return -1;
    }

    // The other surround pair takes the channel at full gain: side left on a 5.1 output lands on
    // back left at 1, on top of that speaker's own channel. On stereo it goes to front left at
    // 0.7071. The other pair is looked up here and not through Route, since back and side would
    // otherwise send the channel to each other.
    void RouteSurround(Speaker other, Speaker front, int input, float gain, int depth)
    {
        if (Has(other))
            m_Mix.gain[Find(other)][input] += gain;
        else
            Route(front, input, gain * kHalfPower, depth + 1);
    }

    const SpeakerLayout& m_Output;
    Downmix& m_Mix;
};

// Exact comparison works because an unshared route keeps its gain of exactly 1. Mono into stereo
// gives source {0, 0} and is direct; a centre split at 0.7071 is not. After an early stop source
// is only partly filled, so it has meaning only while direct is true.
void FindDirect(Downmix& mix)
{
    mix.direct = true;
    for (int o = 0; o < mix.outputs && mix.direct; ++o)
    {
        mix.source[o] = -1;
        for (int i = 0; i < mix.inputs; ++i)
        {
            if (mix.gain[o][i] == 0.0f)
                continue;
            if (mix.gain[o][i] != 1.0f || mix.source[o] >= 0)
            {
                mix.direct = false;
                break;
            }
            mix.source[o] = i;
        }
    }
}
}

SpeakerLayout WaveDefaultLayout(int channels)
{
    // The speakers that tools write into the channel mask for each count.
    static const Speaker kOrders[kMaxSoundChannels][kMaxSoundChannels] = {
        {kSpeakerFrontCenter},
        {kSpeakerFrontLeft, kSpeakerFrontRight},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerBackLeft, kSpeakerBackRight},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLowFrequency, kSpeakerBackLeft, kSpeakerBackRight},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLowFrequency, kSpeakerBackCenter, kSpeakerSideLeft,
         kSpeakerSideRight},
        {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLowFrequency, kSpeakerBackLeft, kSpeakerBackRight,
         kSpeakerSideLeft, kSpeakerSideRight}};
    // Guards the row index below, which would be -1 for a count of 0.
    if (channels < 1)
        return SpeakerLayout();
    // Row n - 1 serves n channels. Counts above kMaxSoundChannels use the last row, and the layout
    // then reports kMaxSoundChannels channels.
    return MakeLayout(channels, kOrders[(channels > kMaxSoundChannels ? kMaxSoundChannels : channels) - 1]);
}

SpeakerLayout WaveMaskLayout(uint32_t mask, int channels)
{
    // The mask's bits in order; the upper ones (front-of-centre, top) take
    // the position nearest to them on the floor.
    static const Speaker kBits[] = {
        kSpeakerFrontLeft,  kSpeakerFrontRight, kSpeakerFrontCenter, kSpeakerLowFrequency, kSpeakerBackLeft,   kSpeakerBackRight,
        kSpeakerFrontLeft,  kSpeakerFrontRight, kSpeakerBackCenter,  kSpeakerSideLeft,     kSpeakerSideRight,  kSpeakerFrontCenter,
        kSpeakerFrontLeft,  kSpeakerFrontCenter, kSpeakerFrontRight, kSpeakerBackLeft,     kSpeakerBackCenter, kSpeakerBackRight};
    const int bitCount = (int)(sizeof(kBits) / sizeof(kBits[0]));
    // Filled only as far as named, and read only when named equals channels.
    Speaker order[kMaxSoundChannels];
    int named = 0;
    for (int bit = 0; bit < 32; ++bit)
    {
        if (!(mask & (1u << bit)))
            continue;
        // A bit beyond the table has no speaker here, and a ninth named speaker would overrun
        // order; both give up on the mask.
        if (bit >= bitCount || named >= kMaxSoundChannels)
            return WaveDefaultLayout(channels);
        // Two bits can give the same speaker: bits 0 and 6 both mean front left, and Router then
        // sums those channels there.
        order[named++] = kBits[bit];
    }
    if (named != channels)
        return WaveDefaultLayout(channels);
    return MakeLayout(channels, order);
}

SpeakerLayout VorbisLayout(int channels)
{
    static const Speaker kThree[] = {kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight};
    static const Speaker kFour[] = {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerBackLeft, kSpeakerBackRight};
    // Five channels take the first five entries, which leaves out the low frequency at the end.
    static const Speaker kFive[] = {kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight, kSpeakerBackLeft,
                                    kSpeakerBackRight, kSpeakerLowFrequency};
    static const Speaker kSeven[] = {kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight, kSpeakerSideLeft,
                                     kSpeakerSideRight, kSpeakerBackCenter,  kSpeakerLowFrequency};
    static const Speaker kEight[] = {kSpeakerFrontLeft, kSpeakerFrontCenter, kSpeakerFrontRight, kSpeakerSideLeft,
                                     kSpeakerSideRight, kSpeakerBackLeft,    kSpeakerBackRight,  kSpeakerLowFrequency};
    switch (channels)
    {
        case 3: return MakeLayout(3, kThree);
        case 4: return MakeLayout(4, kFour);
        case 5:
        case 6: return MakeLayout(channels, kFive);
        case 7: return MakeLayout(7, kSeven);
        case 8: return MakeLayout(8, kEight);
        default: return WaveDefaultLayout(channels);  // mono and stereo are the same everywhere
    }
}

Downmix MakeDownmix(const SpeakerLayout& layout, FMOD_SPEAKERMODE mode, int outputs)
{
    Downmix mix;
    mix.inputs = layout.channels;
    // The gain table has kMaxSoundChannels rows, so further outputs get no row. inputs is taken as
    // it is and must already lie within 0 to kMaxSoundChannels, as MakeLayout ensures.
    mix.outputs = outputs < 0 ? 0 : outputs > kMaxSoundChannels ? kMaxSoundChannels : outputs;
    SpeakerLayout output;
    // Tested before the speaker mode, so a mono sound plays at full gain everywhere and is not
    // routed as a centre at 0.7071.
    if (mix.inputs == 1)
    {
        for (int o = 0; o < mix.outputs; ++o)
            mix.gain[o][0] = 1.0f;
    }
    else if (!OutputLayout(mode, mix.outputs, &output))
    {
        // Surplus sound channels are dropped and surplus outputs stay silent.
        for (int c = 0; c < mix.inputs && c < mix.outputs; ++c)
            mix.gain[c][c] = 1.0f;
    }
    else
    {
        Router router(output, mix);
        for (int i = 0; i < mix.inputs; ++i)
            router.Route(layout.speakers[i], i, 1.0f);
    }
    FindDirect(mix);
    return mix;
}
}
