// Built-in effects. Every recursive state flushes values too small to hear to
// zero (a decaying tail never reaches denormal range) and is reset when it
// would hold a non-finite value, so one bad block cannot poison the mix.

#include "Platform/FMOD/Effects.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace kit
{
namespace
{
// Implements the built-in effects as Effect subclasses and attaches them to graph units.
// MakeEffect creates the object, and Describe stores it in the unit's plugindata with its
// parameter table and callbacks; EffectRelease later deletes it. SetEffectParameter clamps a
// value, records it in the unit and passes it to Set, while audio reaches Process through
// EffectRead or ProcessEffect. Describe copies the table's defaults without calling Set, so each
// class must start with the same values as its table.
const double kPi = 3.14159265358979323846;

// NaN fails the comparison and passes through unchanged, which is why the effects test for finite
// values separately. The threshold is far above the float denormals, which begin near 1e-38.
inline float Flush(float value)
{
    return std::fabs(value) < 1e-20f ? 0.0f : value;
}
inline double Flush(double value)
{
    return std::fabs(value) < 1e-30 ? 0.0 : value;
}

// The description starts zeroed and each copy stops one short of the field, so name and label stay
// terminated. The description text is kept as a pointer and must outlive the table.
FMOD_DSP_PARAMETERDESC Param(const char* name, const char* label, float min, float max, float value, const char* description)
{
    FMOD_DSP_PARAMETERDESC desc{};
    desc.min = min;
    desc.max = max;
    desc.defaultval = value;
    std::strncpy(desc.name, name, sizeof(desc.name) - 1);
    std::strncpy(desc.label, label, sizeof(desc.label) - 1);
    desc.description = description;
    return desc;
}

// The row order is the index that Set receives: row 0 is the cutoff, row 1 the resonance.
FMOD_DSP_PARAMETERDESC g_Lowpass[] = {
    Param("Cutoff freq", "hz", 10.0f, 22000.0f, 5000.0f, "Frequency above which the signal is attenuated."),
    Param("Resonance", "", 1.0f, 10.0f, 1.0f, "Peak at the cutoff: 1 is maximally flat, higher values ring."),
};
FMOD_DSP_PARAMETERDESC g_Highpass[] = {
    Param("Cutoff freq", "hz", 10.0f, 22000.0f, 5000.0f, "Frequency below which the signal is attenuated."),
    Param("Resonance", "", 1.0f, 10.0f, 1.0f, "Peak at the cutoff: 1 is maximally flat, higher values ring."),
};
FMOD_DSP_PARAMETERDESC g_Echo[] = {
    Param("Delay", "ms", 10.0f, 5000.0f, 500.0f, "Time between echoes. Changing it clears the echoes held."),
    Param("Decay", "%", 0.0f, 1.0f, 0.5f, "Gain of each echo relative to the one before."),
    Param("Max channels", "", 0.0f, 16.0f, 0.0f, "Stored only."),
    Param("Drymix", "%", 0.0f, 1.0f, 1.0f, "Gain of the input passed through."),
    Param("Wetmix", "%", 0.0f, 1.0f, 1.0f, "Gain of the echoes."),
};
FMOD_DSP_PARAMETERDESC g_Distortion[] = {
    Param("Level", "%", 0.0f, 1.0f, 0.5f, "Amount of soft clipping: 0 passes the signal unchanged."),
};
// Chorus stores its values by these row numbers and reads them by literal index, so reordering
// rows means changing Process and the initial m_Values too.
FMOD_DSP_PARAMETERDESC g_Chorus[] = {
    Param("Dry mix", "%", 0.0f, 1.0f, 0.5f, "Gain of the input passed through."),
    Param("Wet mix tap 1", "%", 0.0f, 1.0f, 0.5f, "Gain of the first delayed tap (LFO phase 0 degrees)."),
    Param("Wet mix tap 2", "%", 0.0f, 1.0f, 0.5f, "Gain of the second delayed tap (LFO phase 90 degrees)."),
    Param("Wet mix tap 3", "%", 0.0f, 1.0f, 0.5f, "Gain of the third delayed tap (LFO phase 180 degrees)."),
    Param("Delay", "ms", 0.1f, 100.0f, 40.0f, "Base delay of the taps."),
    Param("Rate", "hz", 0.0f, 20.0f, 0.8f, "Frequency of the delay modulation."),
    Param("Depth", "%", 0.0f, 1.0f, 0.03f, "Modulation depth as a share of the delay."),
    Param("Feedback", "%", 0.0f, 1.0f, 0.0f, "Share of the tap sum fed back into the delay line."),
};
// Rows must follow the kReverb... indices, and the constructor reads kReverbParameterCount of
// them. Diffusion and Density run from 0 to 100 here, unlike the 0 to 1 shares of the other
// tables, and are divided by 100 where used.
FMOD_DSP_PARAMETERDESC g_Reverb[] = {
    Param("Dry Level", "mB", -10000.0f, 0.0f, 0.0f, "Level of the input passed through."),
    Param("Room", "mB", -10000.0f, 0.0f, 0.0f, "Level of the whole reverberation."),
    Param("Room HF", "mB", -10000.0f, 0.0f, 0.0f, "Level of the reverberation's high frequencies (above HF Reference)."),
    Param("Decay Time", "s", 0.1f, 20.0f, 1.0f, "Time the late reverberation takes to fall by 60 dB."),
    Param("Decay HF Ratio", "", 0.1f, 2.0f, 0.5f, "High-frequency decay time relative to Decay Time."),
    Param("Reflections", "mB", -10000.0f, 1000.0f, -10000.0f, "Level of the early reflections."),
    Param("Reflect Delay", "s", 0.0f, 0.3f, 0.02f, "Delay of the first early reflection."),
    Param("Reverb", "mB", -10000.0f, 2000.0f, 0.0f, "Level of the late reverberation."),
    Param("Reverb Delay", "s", 0.0f, 0.1f, 0.04f, "Delay of the late reverberation after the first reflection."),
    Param("Diffusion", "%", 0.0f, 100.0f, 100.0f, "Echo density of the late reverberation."),
    Param("Density", "%", 0.0f, 100.0f, 100.0f, "Modal density: the spread of the delay lines."),
    Param("HF Reference", "hz", 20.0f, 20000.0f, 5000.0f, "Frequency of Room HF and Decay HF Ratio."),
    Param("Room LF", "mB", -10000.0f, 0.0f, 0.0f, "Level of the reverberation's low frequencies (below LF Reference)."),
    Param("LF Reference", "hz", 20.0f, 1000.0f, 250.0f, "Frequency of Room LF."),
};

/// A delay line of one channel (or of one mono signal).
struct DelayLine
{
    // A ring: position is the next slot to write and so holds the oldest value. Resize must come
    // before Tap or Write, since both take a remainder by the size.
    Vector<float> buffer;
    unsigned position = 0;
    void Resize(unsigned length)
    {
        // At least one slot, so the remainder by the size stays defined. All held samples are
        // lost.
        buffer.assign(length ? length : 1, 0.0f);
        position = 0;
    }
    void Clear()
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        position = 0;
    }
    /// The value written length samples ago (length up to the line's size).
    float Tap(unsigned length) const
    {
        // The size is added before subtracting so the unsigned sum cannot wrap. With size 4 and
        // position 1, Tap(2) reads slot (1 + 4 - 2) % 4 = 3. A length of 0 reads the same slot as
        // the full size, the oldest value, not the newest.
        const unsigned size = (unsigned)buffer.size();
        return buffer[(position + size - (length < size ? length : size)) % size];
    }
    /// A fractional tap, linearly interpolated (delay of at least 1).
    float TapFraction(double delay) const
    {
        // A delay of 2.25 gives three quarters of Tap(2) and one quarter of Tap(3). The line
        // therefore needs room for whole + 1 samples.
        const unsigned whole = (unsigned)delay;
        const float frac = (float)(delay - whole);
        const float a = Tap(whole);
        return frac == 0.0f ? a : a + (Tap(whole + 1) - a) * frac;
    }
    void Write(float value)
    {
        buffer[position] = value;
        position = (position + 1) % (unsigned)buffer.size();
    }
};

// Samples are interleaved, frames x channels of them in both in and out. The rate is fixed at
// construction because coefficients and line lengths are derived from it.
class Effect
{
public:
    explicit Effect(int rate) : m_Rate(rate) {}
    virtual ~Effect() {}
    /// index is valid and value in range.
    virtual void Set(int index, float value) = 0;
    virtual void Process(const float* in, float* out, unsigned frames, int channels) = 0;
    // Drops the signal history and keeps the parameters.
    virtual void Reset() = 0;

protected:
    int m_Rate;
};

// ---- low- and high-pass: one biquad per channel ------------------------------------

class Biquad : public Effect
{
public:
    Biquad(int rate, bool high) : Effect(rate), m_High(high) { Update(); }
    void Set(int index, float value) override
    {
        (index == 0 ? m_Cutoff : m_Resonance) = value;
        // Only the coefficients change; the state carries on, so the sound is not interrupted by a
        // parameter change.
        Update();
    }
    void Reset() override { std::memset(m_State, 0, sizeof(m_State)); }
    void Process(const float* in, float* out, unsigned frames, int channels) override
    {
        for (int c = 0; c < channels && c < kMaxOutputChannels; ++c)
        {
            // Each channel is run through the whole block on local copies of its two state values,
            // written back at the end.
            double z1 = m_State[c][0], z2 = m_State[c][1];
            for (unsigned f = 0; f < frames; ++f)
            {
                const double x = in[(size_t)f * channels + c];
                // The order matters: y needs the old z1, and the new z1 needs the old z2, so z2 is
                // replaced last.
                const double y = m_B0 * x + z1;
                z1 = m_B1 * x - m_A1 * y + z2;
                z2 = m_B2 * x - m_A2 * y;
                out[(size_t)f * channels + c] = (float)y;
            }
            // A non-finite value stays in the recursion once it is there, so one look at the end
            // of the block finds it.
            if (!std::isfinite(z1) || !std::isfinite(z2))
                z1 = z2 = 0.0;
            m_State[c][0] = Flush(z1);
            m_State[c][1] = Flush(z2);
        }
    }

private:
    void Update()
    {
        // Resonance 1 gives Q = 1/sqrt(2), the maximally flat response.
        const double q = m_Resonance / std::sqrt(2.0);
        // Keeps the cutoff below half the sample rate: at 22050 Hz a setting of 22000 becomes
        // 10804.5. Beyond half the rate sin(w0) turns negative, alpha with it, and the filter
        // would be unstable.
        const double cutoff = std::min((double)m_Cutoff, 0.49 * m_Rate);
        const double w0 = 2.0 * kPi * cutoff / m_Rate;
        const double cosw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
        // Every coefficient is divided by a0, which spares the sample loop a division.
        const double a0 = 1.0 + alpha;
        if (m_High)
        {
            // B0 + B1 + B2 comes to 0, so a constant input is removed entirely.
            m_B0 = (1.0 + cosw) / 2.0 / a0;
            m_B1 = -(1.0 + cosw) / a0;
        }
        else
        {
            // B0 + B1 + B2 equals 1 + A1 + A2, so a constant input passes at gain 1.
            m_B0 = (1.0 - cosw) / 2.0 / a0;
            m_B1 = (1.0 - cosw) / a0;
        }
        m_B2 = m_B0;
        m_A1 = -2.0 * cosw / a0;
        m_A2 = (1.0 - alpha) / a0;
    }

    bool m_High;
    float m_Cutoff = 5000.0f;
    float m_Resonance = 1.0f;
    double m_B0 = 0, m_B1 = 0, m_B2 = 0, m_A1 = 0, m_A2 = 0;
    double m_State[kMaxOutputChannels][2] = {};
};

// ---- echo ---------------------------------------------------------------------------

class Echo : public Effect
{
public:
    explicit Echo(int rate) : Effect(rate) { Resize(); }
    void Set(int index, float value) override
    {
        switch (index)
        {
            case 0:
                // Resize empties the lines, so setting the same delay again must not reach it.
                if (value != m_Delay)
                {
                    m_Delay = value;
                    Resize();
                }
                break;
            case 1: m_Decay = value; break;
            case 3: m_Dry = value; break;
            case 4: m_Wet = value; break;
            default: break;  // "Max channels" is stored only
        }
    }
    void Reset() override
    {
        for (DelayLine& line : m_Lines)
            line.Clear();
    }
    void Process(const float* in, float* out, unsigned frames, int channels) override
    {
        for (int c = 0; c < channels && c < kMaxOutputChannels; ++c)
        {
            DelayLine& line = m_Lines[c];
            bool finite = true;
            for (unsigned f = 0; f < frames; ++f)
            {
                // The slot about to be overwritten was written exactly one line length ago, so d
                // has to be read before Write. An impulse of 1 with decay 0.5 and wet 1 gives
                // echoes of 1, 0.5, 0.25: decay applies from the second echo on.
                const float x = in[(size_t)f * channels + c];
                // The line holds x + decay * d, so d[n] = x[n - D] + decay * d[n - D].
                const float d = line.buffer[line.position];
                const float e = Flush(x + m_Decay * d);
                // Tested on every sample, because a bad value in a line of up to five seconds may
                // not come round again within this block.
                finite = finite && std::isfinite(e);
                line.Write(e);
                out[(size_t)f * channels + c] = m_Dry * x + m_Wet * d;
            }
            if (!finite)
                line.Clear();
        }
    }

private:
    void Resize()
    {
        // 500 ms at 48000 Hz gives 24000 frames. Every channel's line is resized, whether or not
        // the current stream uses it.
        const unsigned length = (unsigned)std::lround(m_Delay * m_Rate / 1000.0);
        for (DelayLine& line : m_Lines)
            line.Resize(length < 1 ? 1 : length);
    }

    float m_Delay = 500.0f, m_Decay = 0.5f, m_Dry = 1.0f, m_Wet = 1.0f;
    DelayLine m_Lines[kMaxOutputChannels];
};

// ---- distortion -----------------------------------------------------------------------

class Distortion : public Effect
{
public:
    // Sets m_K to 2, matching the table's default level of 0.5. A virtual call in a constructor
    // runs this class's own Set.
    explicit Distortion(int rate) : Effect(rate) { Set(0, 0.5f); }
    void Set(int, float value) override
    {
        // Level 1 would divide by zero; the cap limits m_K to 2 x 0.999 / 0.001 = 1998.
        const float level = value > 0.999f ? 0.999f : value;
        m_K = 2.0f * level / (1.0f - level);
    }
    // Each output depends on its own input sample alone, so there is nothing to clear.
    void Reset() override {}
    void Process(const float* in, float* out, unsigned frames, int channels) override
    {
        const size_t samples = (size_t)frames * channels;
        for (size_t i = 0; i < samples; ++i)
        {
            const float x = in[i];
            // Full scale stays put, since x = 1 gives (1 + m_K) / (1 + m_K) = 1, while quieter
            // samples are raised: with m_K = 2, 0.5 becomes 1.5 / 2 = 0.75.
            out[i] = (1.0f + m_K) * x / (1.0f + m_K * std::fabs(x));
        }
    }

private:
    float m_K = 0.0f;
};

// ---- chorus -----------------------------------------------------------------------------

class Chorus : public Effect
{
public:
    explicit Chorus(int rate) : Effect(rate)
    {
        // The longest tap: 100 ms at depth 1 (twice the delay), and room to interpolate.
        for (DelayLine& line : m_Lines)
            line.Resize((unsigned)(0.2 * rate) + 4);
    }
    // The lines are sized once for the longest delay, so a new delay moves the taps without
    // clearing what is held.
    void Set(int index, float value) override { m_Values[index] = value; }
    void Reset() override
    {
        for (DelayLine& line : m_Lines)
            line.Clear();
        m_Phase = 0.0;
    }
    void Process(const float* in, float* out, unsigned frames, int channels) override
    {
        const float dry = m_Values[0];
        const float wet[3] = {m_Values[1], m_Values[2], m_Values[3]};
        const double base = m_Values[4] * m_Rate / 1000.0;
        const double depth = m_Values[6];
        const double step = 2.0 * kPi * m_Values[5] / m_Rate;
        const float feedback = m_Values[7];
        // Leaves room for the extra sample that TapFraction reads behind a fractional delay.
        const double limit = (double)m_Lines[0].buffer.size() - 2.0;
        double phase = m_Phase;
        // Frames are the outer loop here because all channels share one LFO phase, and the three
        // delays are worked out once per frame.
        for (unsigned f = 0; f < frames; ++f)
        {
            double delays[3];
            for (int t = 0; t < 3; ++t)
            {
                // A 40 ms delay at depth 0.03 swings between 38.8 and 41.2 ms. The lower bound of
                // 1 matters at depth 1, where the swing reaches 0 and Tap(0) would return the
                // oldest sample.
                const double d = base * (1.0 + depth * std::sin(phase + t * kPi / 2.0));
                delays[t] = d < 1.0 ? 1.0 : d > limit ? limit : d;
            }
            for (int c = 0; c < channels && c < kMaxOutputChannels; ++c)
            {
                DelayLine& line = m_Lines[c];
                const float x = in[(size_t)f * channels + c];
                float taps[3], sum = 0.0f;
                for (int t = 0; t < 3; ++t)
                {
                    // The line has not taken x yet: the tap D back is x delayed by D frames.
                    taps[t] = line.TapFraction(delays[t]);
                    sum += taps[t];
                }
                float e = Flush(x + feedback * sum);
                // Only this channel's line is emptied; the others keep their sound.
                if (!std::isfinite(e))
                {
                    line.Clear();
                    e = 0.0f;
                }
                line.Write(e);
                out[(size_t)f * channels + c] = dry * x + wet[0] * taps[0] + wet[1] * taps[1] + wet[2] * taps[2];
            }
            phase += step;
            // One subtraction is enough, as a step at 20 Hz is a tiny part of a turn. Keeping the
            // phase small preserves its precision over long playback.
            if (phase > 2.0 * kPi)
                phase -= 2.0 * kPi;
        }
        m_Phase = phase;
    }

private:
    float m_Values[8] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f, 0.0f};
    double m_Phase = 0.0;
    DelayLine m_Lines[kMaxOutputChannels];
};

// ---- SFX reverb -------------------------------------------------------------------------

/// A one-pole low-pass: y += (1 - p)(x - y).
struct OnePole
{
    // A pole of 0 lets the input through unchanged; the nearer it is to 1, the slower the state
    // follows.
    double pole = 0.0;
    double state = 0.0;
    void SetCutoff(double frequency, int rate)
    {
        // 250 Hz at 48000 Hz gives a pole of about 0.968, 5000 Hz about 0.520.
        pole = std::exp(-2.0 * kPi * frequency / rate);
    }
    float Run(float x)
    {
        state = Flush(x + pole * (state - x));
        return (float)state;
    }
};

/// The pole of a one-pole low-pass (unit gain at DC) whose gain at w is r.
double DampingPole(double r, double w)
{
    // A gain of 1 or more needs no damping, and r = 1 would make the divisor below zero. This is
    // the case when Decay HF Ratio is 1 or higher.
    if (r >= 1.0)
        return 0.0;
    // Setting the filter's squared gain at w to r2 gives a quadratic in the pole whose two roots
    // multiply to 1, so the smaller one, taken with the minus sign, is the stable one. For r = 0.5
    // and w = pi / 2: b = 1, disc = 0.4375, pole = 0.3386 / 0.75 = 0.451.
    const double r2 = r * r;
    const double b = 1.0 - r2 * std::cos(w);
    const double disc = b * b - (1.0 - r2) * (1.0 - r2);
    return (b - std::sqrt(disc > 0.0 ? disc : 0.0)) / (1.0 - r2);
}

// The input is averaged to mono and written to the pre-delay, which feeds both the early taps and,
// through two diffusers, a network of eight damped lines. The early and late parts are joined into
// two sides, shelved and added to the dry channels. Update derives lengths and gains from the
// parameters; Process owns the signal state.
class SfxReverb : public Effect
{
public:
    static const int kLines = 8;

    explicit SfxReverb(int rate) : Effect(rate)
    {
        // m_Values has no initializer, so it must be filled before Update reads it.
        for (int i = 0; i < kReverbParameterCount; ++i)
            m_Values[i] = g_Reverb[i].defaultval;
        // Lines up to 100 ms; the pre-delay up to 0.4 s; diffusers of a few ms.
        for (DelayLine& line : m_Lines)
            line.Resize((unsigned)(0.1 * rate) + 2);
        // The farthest tap is Reflect Delay plus Reverb Delay, 0.3 + 0.1 s. With all lines sized
        // for the extremes, Update never has to resize them.
        m_PreDelay.Resize((unsigned)(0.42 * rate) + 2);
        m_Diffusers[0].Resize((unsigned)(0.0047 * rate) + 1);
        m_Diffusers[1].Resize((unsigned)(0.0017 * rate) + 1);
        Update();
    }
    void Set(int index, float value) override
    {
        // The global reverb is given its parameters on every system update;
        // the delay network depends on nothing else, so an unchanged value
        // leaves it as it is.
        if (m_Values[index] == value)
            return;
        m_Values[index] = value;
        // The lines keep their contents, so a tail goes on ringing under the new settings.
        Update();
    }
    float Value(int index) const { return m_Values[index]; }
    void Reset() override
    {
        for (DelayLine& line : m_Lines)
            line.Clear();
        m_PreDelay.Clear();
        for (DelayLine& line : m_Diffusers)
            line.Clear();
        for (OnePole& pole : m_Damping)
            pole.state = 0.0;
        for (int c = 0; c < 2; ++c)
            m_HighShelf[c].state = m_LowShelf[c].state = 0.0;
    }
    void Process(const float* in, float* out, unsigned frames, int channels) override
    {
        const float dry = MillibelGain(m_Values[kReverbDryLevel]);
        const float room = MillibelGain(m_Values[kReverbRoom]);
        const float roomHF = MillibelGain(m_Values[kReverbRoomHF]);
        const float roomLF = MillibelGain(m_Values[kReverbRoomLF]);
        const float reflections = MillibelGain(m_Values[kReverbReflections]);
        const float late = MillibelGain(m_Values[kReverbReverb]);
        // The top of 0.7 keeps the diffusers' feedback below 1, so their echoes die away.
        const float diffusion = 0.7f * m_Values[kReverbDiffusion] / 100.0f;
        // The exact comparison is sound because MillibelGain returns exactly 0 at -10000 mB, the
        // bottom of the range.
        if (room == 0.0f)
        {
            // No room: nothing of the reverberation is heard; the tail starts afresh later.
            if (!m_Silent)
                Reset();
            // Remembers that the state is already cleared, so the lines are not wiped again in
            // each silent block.
            m_Silent = true;
            for (size_t i = 0; i < (size_t)frames * channels; ++i)
                out[i] = dry * in[i];
            return;
        }
        m_Silent = false;
        const float inputScale = 1.0f / (float)(channels > 0 ? channels : 1);
        bool finite = true;
        for (unsigned f = 0; f < frames; ++f)
        {
            const float* x = in + (size_t)f * channels;
            float mono = 0.0f;
            for (int c = 0; c < channels; ++c)
                mono += x[c];
            mono *= inputScale;
            // Written before any tap is read, which is why the taps below add 1 to their delay.
            m_PreDelay.Write(mono);
            // Early reflections: a few taps after the reflection delay.
            float early = 0.0f;
            for (int t = 0; t < 4; ++t)
                early += m_EarlyGains[t] * m_PreDelay.Tap(m_EarlyTaps[t] + 1);  // Tap(1) is mono itself
            // Late reverberation: diffused, then an eight-line feedback delay network.
            float feed = m_PreDelay.Tap(m_LateTap + 1);
            // Each diffuser is an all-pass: it smears the signal in time but leaves the level of
            // every frequency alone. At a diffusion of 0 it is a plain delay.
            for (DelayLine& diffuser : m_Diffusers)
            {
                const float delayed = diffuser.buffer[diffuser.position];
                const float v = Flush(feed + diffusion * delayed);
                diffuser.Write(v);
                feed = delayed - diffusion * v;
            }
            float outputs[kLines];
            float sum = 0.0f;
            // All lines are read before any is written, since the feedback into each needs the sum
            // of all outputs.
            for (int i = 0; i < kLines; ++i)
            {
                outputs[i] = m_Damping[i].Run(m_Lines[i].Tap(m_Lengths[i]) * m_Gains[i]);
                sum += outputs[i];
            }
            // Householder feedback: each line gets the others' mix.
            const float householder = sum * (2.0f / kLines);
            float tail[2] = {0.0f, 0.0f};
            for (int i = 0; i < kLines; ++i)
            {
                const float v = Flush(outputs[i] - householder + feed);
                finite = finite && std::isfinite(v);
                m_Lines[i].Write(v);
                tail[i & 1] += outputs[i] * (i & 2 ? -1.0f : 1.0f);
            }
            for (int side = 0; side < 2; ++side)
            {
                float wet = reflections * early + late * tail[side] * 0.5f;
                // Room HF and Room LF shelve the wet sum around their references.
                const float low = m_HighShelf[side].Run(wet);
                // Only the part above the low-pass is scaled, so a roomHF of 1 gives wet back
                // unchanged. At -2000 mB the highs are kept at a tenth.
                wet = low + roomHF * (wet - low);
                const float lowest = m_LowShelf[side].Run(wet);
                wet = roomLF * lowest + (wet - lowest);
                m_Wet[side] = room * wet;
            }
            float* y = out + (size_t)f * channels;
            // Even channels hear side 0 and odd ones side 1, so a mono stream gets side 0 alone.
            for (int c = 0; c < channels; ++c)
                y[c] = dry * x[c] + m_Wet[c & 1];
        }
        // The network mixes all lines into each other, so a bad value in one has spread and
        // everything is cleared.
        if (!finite)
            Reset();
    }

private:
    // Works from m_Values and the rate alone and can be repeated at will. It changes lengths,
    // gains and poles but no stored signal.
    void Update()
    {
        const double rate = m_Rate;
        const double reflect = m_Values[kReverbReflectDelay];
        const double reverbDelay = m_Values[kReverbReverbDelay];
        // Early taps spread over 20 ms after the first reflection.
        static const double offsets[4] = {0.0, 0.0043, 0.0107, 0.0191};
        static const float gains[4] = {0.5f, 0.35f, 0.25f, 0.15f};
        // Process reads one sample beyond each stored tap, and the limit keeps that inside the
        // line.
        const unsigned limit = (unsigned)m_PreDelay.buffer.size() - 2;
        for (int t = 0; t < 4; ++t)
        {
            // With the default 0.02 s at 48000 Hz the taps fall at 960, 1166, 1474 and 1877
            // frames.
            m_EarlyTaps[t] = std::min(limit, (unsigned)std::lround((reflect + offsets[t]) * rate));
            m_EarlyGains[t] = gains[t];
        }
        m_LateTap = std::min(limit, (unsigned)std::lround((reflect + reverbDelay) * rate));
        // Mutually prime-ish line lengths, spread by Density.
        static const double lengths[kLines] = {0.0297, 0.0371, 0.0411, 0.0437, 0.0533, 0.0599, 0.0677, 0.0743};
        // Density 100 uses the lengths as listed; density 0 shrinks them to 0.4, taking the first
        // line from 29.7 to 11.88 ms.
        const double spread = 0.4 + 0.6 * m_Values[kReverbDensity] / 100.0;
        const double decay = m_Values[kReverbDecayTime];
        const double hfDecay = decay * m_Values[kReverbDecayHFRatio];
        const double w = 2.0 * kPi * std::min((double)m_Values[kReverbHFReference], 0.49 * rate) / rate;
        for (int i = 0; i < kLines; ++i)
        {
            // At least one frame, because Tap(0) would read the oldest sample.
            const unsigned length = std::max(1u, (unsigned)std::lround(lengths[i] * spread * rate));
            m_Lengths[i] = std::min(length, (unsigned)m_Lines[i].buffer.size() - 1);
            // A pass through line i falls by 60 dB per Decay Time.
            const double seconds = (double)m_Lengths[i] / rate;
            // A longer line loses more in each pass, so all of them fade at the same pace. A pass
            // of 0.0297 s with a decay of 1 s gives 10^-0.0891 = 0.8145.
            const double gain = std::pow(10.0, -3.0 * seconds / decay);
            const double hfGain = std::pow(10.0, -3.0 * seconds / hfDecay);
            m_Gains[i] = (float)gain;
            // The line gain already covers the loss at low frequencies, so the damping supplies
            // only the remainder at HF Reference. With a ratio of 0.5, the first line needs 0.6634
            // / 0.8145 = 0.8145 there.
            m_Damping[i].pole = DampingPole(hfGain / gain, w);
        }
        for (int c = 0; c < 2; ++c)
        {
            m_HighShelf[c].SetCutoff(m_Values[kReverbHFReference], m_Rate);
            m_LowShelf[c].SetCutoff(m_Values[kReverbLFReference], m_Rate);
        }
    }

    float m_Values[kReverbParameterCount];
    DelayLine m_PreDelay;
    DelayLine m_Diffusers[2];
    DelayLine m_Lines[kLines];
    OnePole m_Damping[kLines];
    OnePole m_HighShelf[2];
    OnePole m_LowShelf[2];
    unsigned m_Lengths[kLines] = {};
    float m_Gains[kLines] = {};
    unsigned m_EarlyTaps[4] = {};
    float m_EarlyGains[4] = {};
    unsigned m_LateTap = 0;
    float m_Wet[2] = {};
    bool m_Silent = false;
};

// ---- units -----------------------------------------------------------------------------

FMOD_RESULT EffectRelease(FMOD_DSP_STATE* state)
{
    Delete(static_cast<Effect*>(state->plugindata));
    // Read, reset and ProcessEffect test this pointer and do nothing once it is null.
    state->plugindata = nullptr;
    return FMOD_OK;
}

FMOD_RESULT EffectRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int, int outchannels)
{
    // The input channel count is ignored: in must be laid out with outchannels channels, like out.
    if (Effect* effect = static_cast<Effect*>(state->plugindata))
        effect->Process(in, out, length, outchannels);
    return FMOD_OK;
}

FMOD_RESULT EffectReset(FMOD_DSP_STATE* state)
{
    if (Effect* effect = static_cast<Effect*>(state->plugindata))
        effect->Reset();
    return FMOD_OK;
}

// Takes over effect and keeps it in plugindata until the release callback. A null effect, from a
// failed allocation, returns false with the unit untouched.
bool Describe(Unit* unit, const char* name, FMOD_DSP_PARAMETERDESC* table, int count, Effect* effect)
{
    if (!effect)
        return false;
    // The name is cut to the description's field, which always ends in a terminator.
    const size_t nameLength = std::min(std::strlen(name), sizeof(unit->description.name) - 1);
    std::memcpy(unit->description.name, name, nameLength);
    unit->description.name[nameLength] = '\0';
    unit->description.version = 0x00010000;
    unit->description.numparameters = count;
    // The table is shared by every unit of this type and not copied; a unit's own values are kept
    // in parameters.
    unit->description.paramdesc = table;
    unit->description.read = EffectRead;
    unit->description.reset = EffectReset;
    unit->description.release = EffectRelease;
    unit->state.plugindata = effect;
    unit->builtin = true;
    unit->parameters.clear();
    for (int i = 0; i < count; ++i)
        unit->parameters.push_back(table[i].defaultval);
    return true;
}
}

float MillibelGain(float millibels)
{
    // Written as a negated test so that NaN also gives 0. Otherwise 2000 mB make a factor of ten:
    // 0 gives 1, -2000 gives 0.1 and 1000 gives about 3.16.
    if (!(millibels > -10000.0f))
        return 0.0f;
    return std::pow(10.0f, millibels / 2000.0f);
}

bool MakeEffect(SystemImpl* s, Unit* unit, FMOD_DSP_TYPE type)
{
    const int rate = s->sampleRate;
    switch (type)
    {
        case kEffectLowpass: return Describe(unit, "FMOD Lowpass", g_Lowpass, 2, New<Biquad>(rate, false));
        case kEffectHighpass: return Describe(unit, "FMOD Highpass", g_Highpass, 2, New<Biquad>(rate, true));
        case kEffectEcho: return Describe(unit, "FMOD Echo", g_Echo, 5, New<Echo>(rate));
        case kEffectDistortion: return Describe(unit, "FMOD Distortion", g_Distortion, 1, New<Distortion>(rate));
        case kEffectChorus: return Describe(unit, "FMOD Chorus", g_Chorus, 8, New<Chorus>(rate));
        case kEffectSfxReverb: return Describe(unit, "FMOD SFX Reverb", g_Reverb, kReverbParameterCount, New<SfxReverb>(rate));
        default: return false;
    }
}

bool MakeGlobalReverb(SystemImpl* s, Unit* unit)
{
    // Describe writes the name into the same field it would be reading from, so the unit's present
    // name is first copied aside. That field must already be terminated.
    char name[32];
    std::memcpy(name, unit->description.name, sizeof(name));
    if (!Describe(unit, name, g_Reverb, kReverbParameterCount, New<SfxReverb>(s->sampleRate)))
        return false;
    unit->description.read = nullptr;  // processed by the graph as the global reverb
    // Wet only, and silent until reverbs or the engine give it a room.
    SetEffectParameter(unit, kReverbDryLevel, -10000.0f);
    // These calls need the parameters and the effect that Describe has just stored. A room of
    // -10000 mB has gain 0, which puts Process in its silent branch.
    SetEffectParameter(unit, kReverbRoom, -10000.0f);
    return true;
}

void ProcessEffect(Unit* unit, const float* in, float* out, unsigned frames, int channels)
{
    // A unit without an effect leaves out as it was.
    if (Effect* effect = static_cast<Effect*>(unit->state.plugindata))
        effect->Process(in, out, frames, channels);
}

FMOD_RESULT SetEffectParameter(Unit* unit, int index, float value)
{
    // NaN has to be refused before the clamp, since it fails both comparisons and would get
    // through. Infinities are refused too, not clamped.
    if (index < 0 || index >= (int)unit->parameters.size() || !std::isfinite(value))
        return FMOD_ERR_INVALID_PARAM;
    const FMOD_DSP_PARAMETERDESC& desc = unit->description.paramdesc[index];
    // Out-of-range values are accepted at the nearest limit: a cutoff of 30000 is stored, and
    // handed to the effect, as 22000.
    value = value < desc.min ? desc.min : value > desc.max ? desc.max : value;
    unit->parameters[(size_t)index] = value;
    if (Effect* effect = static_cast<Effect*>(unit->state.plugindata))
        effect->Set(index, value);
    return FMOD_OK;
}
}
