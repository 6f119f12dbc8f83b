/*
 * Implements the mixer's built-in effects as callbacks over interleaved float blocks: a metering
 * fader, a side-chain compressor, a send and a receive. GetBuiltinMixerEffectDefinition bundles
 * the callbacks into a definition. Each callback finds its memory through state->effectData, whose
 * type depends on the effect: ChannelGroupData for the faders, EffectMemory for send and receive,
 * DuckingState for the compressor once its create callback has run. Signal crosses between effects
 * through state->sideChainBuffer: sends add to it, the receive and the compressor read it, so a
 * reader hears only sends that ran before it. Gains, wet levels and parameters arrive as relaxed
 * atomics, loaded once per block.
 */
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace audio
{
namespace mixer
{
// Minus infinity compares equal to itself, unlike NaN, and lies below every finite value, so a
// plain comparison can detect it.
const float UNINITIALIZED_SNAPSHOT = -std::numeric_limits<float>::infinity();

namespace
{
/// Keeps the one-pole filters out of denormals: the float 0x24E69595.
const float kMixerEffectDenormalGuard = 1e-16f;
/// Keeps the detector's power above zero.
const float kDuckingPowerFloor = 1e-11f;
/// 99 % of a step within the given time: the float 0x3C23D700, not 0.01.
const float kDuckingTimeBase = 0.00999999f;

// Builds one row of a parameter table. Only the pointer to description is stored, so it must
// outlive the table, as a string literal does.
OrvelAudioParameterDefinition MixerEffectParameter(const char* name, const char* unit, float min, float max, float defaultValue,
                                                   float scale, float exponent, const char* description)
{
    OrvelAudioParameterDefinition p;
    // Zeroing first also terminates the strings: strncpy copies at most size - 1 characters, so a
    // longer name is cut and the last byte stays 0.
    std::memset(&p, 0, sizeof(p));
    std::strncpy(p.name, name, sizeof(p.name) - 1);
    std::strncpy(p.unit, unit, sizeof(p.unit) - 1);
    p.description = description;
    p.min = min;
    p.max = max;
    p.defaultValue = defaultValue;
    p.displayScale = scale;
    p.displayExponent = exponent;
    return p;
}

// Rows are found by position, so their order must match DuckingState's parameter indices, by which
// the process callback reads its values.
const OrvelAudioParameterDefinition g_MixerDuckingParameters[DuckingState::kParameterCount] = {
    MixerEffectParameter("Threshold", "dB", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f, "Sidechain threshold above which ducking is applied"),
    MixerEffectParameter("Ratio", "%", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f, "Ducking ratio"),
    MixerEffectParameter("Attack Time", "s", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f, "Attack time for sidechain level detector"),
    MixerEffectParameter("Release Time", "s", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f, "Release time for sidechain level detector"),
    MixerEffectParameter("Make-up Gain", "dB", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f, "Make-up gain"),
    MixerEffectParameter("Knee", "dB", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f, "Sharpness of compression curve knee"),
    MixerEffectParameter("Sidechain Mix", "%", 0.0f, 1.0f, 1.0f, 100.0f, 1.0f,
                         "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal."),
};

/// The side-chain sample i of a slot of length floats; silence past its end.
inline float SideChainSample(const float* slot, uint32_t length, size_t i)
{
    return slot && i < length ? slot[i] : 0.0f;
}

/// Follows a held value: a new maximum holds for holdSamples, then falls.
inline void FollowMixerMeterHold(float value, float& hold, int32_t& counter, int32_t holdSamples, float holdFallFactor)
{
    // Only a strictly greater value restarts the hold. With holdSamples 3, the next three calls
    // see counters 3, 2 and 1 and keep the value; the fourth sees 0 and starts the decay.
    if (value > hold)
    {
        hold = value;
        counter = holdSamples;
        return;
    }
    // The counter goes on falling below zero during the decay and stops at the smallest int, since
    // decrementing that would be signed overflow.
    const int32_t before = counter;
    if (counter > std::numeric_limits<int32_t>::min())
        counter = counter - 1;
    if (before < 1)
        hold = hold * holdFallFactor + kMixerEffectDenormalGuard;
}

/// The detector's step for a time constant of seconds over rate × channels samples.
float DuckingCoefficient(float seconds, float rate, int channels)
{
    // Channels count because the detector steps once per interleaved sample, not once per frame.
    // For 0.1 s at 48000 Hz in stereo that is 9600 steps and a coefficient of about 0.00048; after
    // 9600 steps about 1 % of a jump remains.
    const float samples = seconds * rate * (float)channels;
    // Written as a negated test so that NaN lands here as well as zero. A coefficient of 1 makes
    // the detector follow its input at once.
    if (!(samples > 0.0f))
        return 1.0f;
    return 1.0f - std::pow(kDuckingTimeBase, 1.0f / samples);
}
}

// The RMS level of record c, linear rather than in dB. Index kMaximumRecord gives the loudest
// metered channel; c is not range-checked.
float ChannelGroupData::GetMeasuredVULevel(int c) const
{
    return std::sqrt(levels[c].meanSquare);
}

// The held RMS level: the root of the held mean square. The sample peaks in peak and peakHold are
// not used here.
float ChannelGroupData::GetMeasuredPeakLevel(int c) const
{
    return std::sqrt(levels[c].meanSquareHold);
}

const OrvelAudioParameterDefinition* GetDuckingParameterDefinitions()
{
    return g_MixerDuckingParameters;
}

// Describes one built-in effect. Callbacks an effect doesn't set stay null from the memset, and a
// value outside the switch gives an empty name and no callbacks.
OrvelAudioEffectDefinition GetBuiltinMixerEffectDefinition(BuiltinMixerEffect effect)
{
    OrvelAudioEffectDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    definition.size = sizeof(OrvelAudioEffectDefinition);
    definition.parameterSize = sizeof(OrvelAudioParameterDefinition);
    const char* name = "";
    switch (effect)
    {
        case kMixerEffectDuckVolume:
            name = "Duck Volume";
            definition.flags = kOrvelAudioEffectSideChainTarget;
            definition.parameterCount = DuckingState::kParameterCount;
            definition.parameters = const_cast<OrvelAudioParameterDefinition*>(g_MixerDuckingParameters);
            definition.create = &AudioMixerDuckingCreateCallback;
            definition.release = &AudioMixerDuckingDestroyCallback;
            definition.process = &AudioMixerDuckingProcessCallback;
            definition.setFloatParameter = &AudioMixerDuckingSetParameterCallback;
            // Travels as an untyped pointer, so whoever calls it must cast it back to exactly this
            // function's signature.
            definition.reserved3 = reinterpret_cast<void*>(&AudioMixerDuckingGetFloatBufferCallback);
            break;
        case kMixerEffectReceive:
            name = "Receive";
            definition.flags = kOrvelAudioEffectSideChainTarget;
            definition.process = &AudioMixerReceiveProcessCallback;
            break;
        case kMixerEffectSend:
            name = "Send";
            definition.process = &AudioMixerSendProcessCallback;
            break;
        case kMixerEffectEmbeddedFader:
            name = "EmbeddedFader";
            // Both fader kinds run the same callback; only the name tells their definitions apart.
            definition.process = &AudioMixerFaderProcessCallback;
            break;
        case kMixerEffectVUFader:
            name = "VUFader";
            definition.process = &AudioMixerFaderProcessCallback;
            break;
    }
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

// Applies the gain, then meters the result, so every level is measured after the fader. The output
// channel count is used for both buffers, which must therefore share one layout.
int AudioMixerFaderProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int,
                                   int outchannels)
{
    ChannelGroupData* data = static_cast<ChannelGroupData*>(state->effectData);
    const size_t frames = length;
    const int channels = outchannels > 0 ? outchannels : 0;
    const size_t samples = frames * (size_t)channels;
    if (!data)
    {
        // Without data the effect is a plain pass-through; memmove allows the buffers to overlap.
        if (inbuffer != outbuffer)
            std::memmove(outbuffer, inbuffer, samples * sizeof(float));
        return 0;
    }
    const uint32_t flags = data->flags.load(std::memory_order_relaxed);
    const float target = data->gain.load(std::memory_order_relaxed);

    // The gain, as a ramp from the gain reached to the target over the block.
    if ((flags & ChannelGroupData::kApplyGain) && std::fabs(target - 1.0f) >= 0.001f)
    {
        // An empty block would divide by zero below, and leaves the gain reached as it was.
        if (frames > 0)
        {
            float g = data->currentGain;
            // From 1.0 to 0.5 over 500 frames the step is -0.001: the first frame gets 1.0, the
            // last 0.501, and the next block starts at 0.5. All channels of a frame share one
            // gain.
            const float step = (target - g) / (float)frames;
            for (size_t f = 0; f < frames; ++f)
            {
                const size_t base = f * (size_t)channels;
                for (int c = 0; c < channels; ++c)
                    outbuffer[base + c] = inbuffer[base + c] * g;
                g += step;
            }
            // Stores the target itself, not g, so rounding in the summed steps doesn't carry over
            // into the next block.
            data->currentGain = target;
        }
    }
    else if (inbuffer != outbuffer)
        std::memmove(outbuffer, inbuffer, samples * sizeof(float));

    const int metered = channels < ChannelGroupData::kMaximumRecord ? channels : ChannelGroupData::kMaximumRecord;
    // The record after the last channel's holds the maximum over the metered channels, taken anew
    // each frame, so after a block it shows the last frame.
    ChannelLevel& maxima = data->levels[ChannelGroupData::kMaximumRecord];
    if (flags & ChannelGroupData::kMetering)
    {
        if (metered == 0)
        {
            maxima.peak = maxima.peakHold = maxima.meanSquare = maxima.meanSquareHold = 0.0f;
        }
        else
        {
            // Mean square with its hold.
            for (size_t f = 0; f < frames; ++f)
            {
                float ms = 0.0f, msHold = 0.0f;
                for (int c = 0; c < metered; ++c)
                {
                    ChannelLevel& level = data->levels[c];
                    const float x = outbuffer[f * (size_t)channels + c];
                    level.meanSquare += (x * x - level.meanSquare) * data->rmsCoefficient + kMixerEffectDenormalGuard;
                    FollowMixerMeterHold(level.meanSquare, level.meanSquareHold, level.meanSquareHoldCounter, data->holdSamples,
                                         data->holdFallFactor);
                    // The first channel seeds the maximum, the others can only raise it.
                    ms = c == 0 || level.meanSquare > ms ? level.meanSquare : ms;
                    msHold = c == 0 || level.meanSquareHold > msHold ? level.meanSquareHold : msHold;
                }
                maxima.meanSquare = ms;
                maxima.meanSquareHold = msHold;
            }
            // Peak with its release and hold.
            for (size_t f = 0; f < frames; ++f)
            {
                float peak = 0.0f, peakHold = 0.0f;
                for (int c = 0; c < metered; ++c)
                {
                    ChannelLevel& level = data->levels[c];
                    float a = std::fabs(outbuffer[f * (size_t)channels + c]);
                    // Rises at once but falls gradually: a sample below the last peak is replaced
                    // by that peak times the release factor.
                    if (a < level.peak)
                        a = level.peak * data->peakReleaseFactor + kMixerEffectDenormalGuard;
                    level.peak = a;
                    FollowMixerMeterHold(a, level.peakHold, level.peakHoldCounter, data->holdSamples, data->holdFallFactor);
                    peak = c == 0 || level.peak > peak ? level.peak : peak;
                    peakHold = c == 0 || level.peakHold > peakHold ? level.peakHold : peakHold;
                }
                maxima.peak = peak;
                maxima.peakHold = peakHold;
            }
        }
    }

    if (flags & ChannelGroupData::kMeasureSuspendLevel)
    {
        // Follows the power of the loudest channel, over all channels and not only the metered
        // ones. The smoothing works on a local copy, published once per block.
        float level = data->suspendLevel.load(std::memory_order_relaxed);
        for (size_t f = 0; f < frames; ++f)
        {
            float m = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                const float a = std::fabs(outbuffer[f * (size_t)channels + c]);
                m = a > m ? a : m;
            }
            level += (m * m - level) * data->rmsCoefficient + kMixerEffectDenormalGuard;
        }
        data->suspendLevel.store(level, std::memory_order_relaxed);
        const int32_t countdown = data->suspendCountdown.load(std::memory_order_relaxed);
        if (countdown > 0)
        {
            // From 1000 with 512-frame blocks the countdown goes to 488, then to 0, as -24 is
            // clamped. The 64-bit difference cannot overflow for any block length.
            const int64_t left = (int64_t)countdown - (int64_t)frames;
            // A main-thread write since the load (a wake-up) wins over this one.
            int32_t expected = countdown;
            // The strong form is needed because there is no retry: a spurious failure of the weak
            // one would lose this block's count.
            data->suspendCountdown.compare_exchange_strong(expected, left > 0 ? (int32_t)left : 0, std::memory_order_relaxed);
        }
    }
    return 0;
}

int AudioMixerDuckingCreateCallback(OrvelAudioEffectState* state)
{
    // On entry effectData is the host's EffectMemory. It must be read before the pointer is
    // replaced below, hence the copy of the side-chain length, which later changes to the
    // EffectMemory don't reach.
    const EffectMemory* effect = static_cast<const EffectMemory*>(state->effectData);
    void* block = ORVEL_MALLOC(kMemAudio, sizeof(DuckingState));
    std::memset(block, 0, sizeof(DuckingState));
    DuckingState* ducking = new (block) DuckingState;
    ducking->level = 0.0f;
    ducking->gain = 0.0f;
    // Parameters start at 0, not at the table's defaults; real values come in through the
    // set-parameter callback.
    for (std::atomic<float>& parameter : ducking->parameters)
        parameter.store(0.0f, std::memory_order_relaxed);
    ducking->sideChainLength = effect ? effect->sideChainLength : 0;
    state->effectData = ducking;
    return 0;
}

int AudioMixerDuckingDestroyCallback(OrvelAudioEffectState* state)
{
    DuckingState* ducking = static_cast<DuckingState*>(state->effectData);
    if (ducking)
    {
        // The object was built by placement new in a raw block, so it is destroyed by hand before
        // the block is freed under the same label.
        ducking->~DuckingState();
        ORVEL_FREE(kMemAudio, ducking);
    }
    // With a null pointer the other ducking callbacks do nothing or pass the signal through.
    state->effectData = nullptr;
    return 0;
}

// Stores the value as given, without clamping it to the table's range. An unknown index is ignored
// and still returns 0.
int AudioMixerDuckingSetParameterCallback(OrvelAudioEffectState* state, int index, float value)
{
    DuckingState* ducking = static_cast<DuckingState*>(state->effectData);
    if (ducking && index >= 0 && index < DuckingState::kParameterCount)
        ducking->parameters[index].store(value, std::memory_order_relaxed);
    return 0;
}

int AudioMixerDuckingGetFloatBufferCallback(OrvelAudioEffectState* state, const char*, float* buffer, int)
{
    const DuckingState* ducking = static_cast<const DuckingState*>(state->effectData);
    if (ducking && buffer)
    {
        // level is a power and gain an amplitude, hence the factors 10 and 20: a level of 0.01
        // reads -20 dB, a gain of 0.5 about -6 dB. Both are 0 until a block has run, which reads
        // as minus infinity.
        buffer[0] = 10.0f * std::log10(ducking->level);
        buffer[1] = 20.0f * std::log10(ducking->gain);
    }
    return 0;
}

// A feed-forward compressor: detects power from a source/side-chain mix, smooths it, and turns its
// excess over the threshold into a gain for the source. All channels share one detector, which
// walks through the interleaved samples.
int AudioMixerDuckingProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                     int)
{
    DuckingState* ducking = static_cast<DuckingState*>(state->effectData);
    const int channels = inchannels > 0 ? inchannels : 0;
    const size_t n = (size_t)length * (size_t)channels;
    if (!ducking)
    {
        if (inbuffer != outbuffer)
            std::memmove(outbuffer, inbuffer, n * sizeof(float));
        return 0;
    }
    float values[DuckingState::kParameterCount];
    for (int i = 0; i < DuckingState::kParameterCount; ++i)
        values[i] = ducking->parameters[i].load(std::memory_order_relaxed);
    const float threshold = values[DuckingState::kThreshold];
    const float ratio = values[DuckingState::kRatio];
    const float knee = values[DuckingState::kKnee];
    const float mix = values[DuckingState::kSideChainMix];
    const float rate = (float)state->sampleRate;
    const float attack = DuckingCoefficient(values[DuckingState::kAttackTime], rate, channels);
    const float release = DuckingCoefficient(values[DuckingState::kReleaseTime], rate, channels);
    const float makeup = std::pow(10.0f, 0.05f * values[DuckingState::kMakeupGain]);
    // Scales power so that 1 means exactly at the threshold; for -10 dB the factor is 10.
    const float inverseThreshold = std::pow(10.0f, -0.1f * threshold);
    // The knee reaches its full width to both sides of the threshold: 10 dB gives 0.1 to 10 in
    // relative power.
    const float kneeStart = std::pow(10.0f, -0.1f * knee);
    const float kneeEnd = 1.0f / kneeStart;
    // Halved because it is an exponent on power that yields an amplitude. Ratio 2 gives -0.25, so
    // 20 dB over (x = 100) becomes a gain of 0.316, or -10 dB. A ratio below 1 turns it positive
    // and raises loud passages.
    const float slope = (1.0f / ratio - 1.0f) * 0.5f;
    // Chosen so that the curves meet at the knee's end: with slope -0.25 and knee 10 the factor is
    // -0.000625, and over = 20 gives the exponent -0.25, the same as x = 10 to the slope. With
    // knee 0 both bounds are 1 and the knee branch is never taken, so the substitute 1 only avoids
    // a division by zero.
    const float kneeFactor = 0.025f * slope / (knee > 0.0f ? knee : 1.0f);
    const float* sideChain = state->sideChainBuffer;
    const uint32_t sideChainLength = ducking->sideChainLength;
    float level = ducking->level;
    float gain = ducking->gain;
    for (size_t i = 0; i < n; ++i)
    {
        const float s = inbuffer[i];
        // Mix 1 listens to the side-chain alone, 0 to the source alone. A missing or short
        // side-chain counts as silence, so at mix 1 the gain then settles at the make-up gain.
        const float detect = s + (SideChainSample(sideChain, sideChainLength, i) - s) * mix;
        const float power = detect * detect + kDuckingPowerFloor;
        const float coefficient = power > level ? attack : release;
        level += (power - level) * coefficient + kMixerEffectDenormalGuard;
        const float x = level * inverseThreshold;
        if (x < kneeStart)
            gain = makeup;
        else if (x < kneeEnd)
        {
            const float over = 10.0f * std::log10(x) + knee;
            gain = std::pow(10.0f, kneeFactor * over * over) * makeup;
        }
        else
            gain = std::pow(x, slope) * makeup;
        outbuffer[i] = s * gain;
    }
    ducking->level = level;
    ducking->gain = gain;
    return 0;
}

// Passes the signal through unchanged and adds a scaled copy to the side-chain slot.
int AudioMixerSendProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int)
{
    EffectMemory* effect = static_cast<EffectMemory*>(state->effectData);
    const int channels = inchannels > 0 ? inchannels : 0;
    const size_t n = (size_t)length * (size_t)channels;
    if (inbuffer != outbuffer)
        std::memmove(outbuffer, inbuffer, n * sizeof(float));
    if (!effect || n == 0)
        return 0;
    const float target = effect->wetLevel.load(std::memory_order_relaxed);
    float level = effect->sendLevel;
    // The ramp runs over interleaved samples, not frames; the early return for n == 0 keeps this
    // division valid.
    const float step = (target - level) / (float)n;
    float* sideChain = state->sideChainBuffer;
    const size_t limit = sideChain ? (n < effect->sideChainLength ? n : effect->sideChainLength) : 0;
    for (size_t i = 0; i < limit; ++i)
    {
        // Adds rather than assigns, so several sends can share a slot. Nothing here clears it, so
        // it must be emptied before the first send of a pass.
        sideChain[i] += outbuffer[i] * level;
        level += step;
    }
    // Set even if the slot was missing or shorter than the block, so the next ramp starts from the
    // level asked for here.
    effect->sendLevel = target;
    return 0;
}

int AudioMixerReceiveProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                     int)
{
    const EffectMemory* effect = static_cast<const EffectMemory*>(state->effectData);
    const int channels = inchannels > 0 ? inchannels : 0;
    const size_t n = (size_t)length * (size_t)channels;
    const float* sideChain = state->sideChainBuffer;
    // Without effect memory the length is 0 and the input passes unchanged. The slot is added at
    // full level, since each send has already scaled its share.
    const uint32_t sideChainLength = effect ? effect->sideChainLength : 0;
    for (size_t i = 0; i < n; ++i)
        outbuffer[i] = inbuffer[i] + SideChainSample(sideChain, sideChainLength, i);
    return 0;
}
}
}
