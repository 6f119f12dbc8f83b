/*
 * Turns snapshot values into kit calls, one update at a time. A request for a snapshot or a
 * weighted mix stores the current values as the start and resets the progress;
 * UpdateAudioMixerMemory then blends start and target, lays the exposed overrides on top, compares
 * with the values applied last and pushes the differences to groups and effects. The bypass rule
 * reads the wet level from the effect record, so that level has to be stored first. The update
 * ends by waking or suspending the master's head, depending on playing channels, measured level
 * and countdown.
 */
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <cmath>
#include <cstring>

namespace audio
{
namespace mixer
{
namespace
{
// Stands for "no index" in wetMixLevelIndex and prevEffectIndex; it must be tested before either
// is used as a subscript.
const uint32_t kMixerUpdateNoIndex = 0xFFFFFFFFu;
/// The smallest progress at which a switch-at-start value takes its target: the float 0x3089705F.
const float kMixerSwitchAtStart = 1e-9f;

// Logs a failed kit call and lets the update go on; success prints nothing.
void ReportMixerUpdateResult(FMOD_RESULT result, const char* file, int line)
{
    if (result != FMOD_OK)
        printf_console("FMOD error in %s line %d: code=%s (%d)\n", file, line, FMODResultText(result), (int)result);
}
// A macro, so that file and line name the place of the kit call; the call is evaluated exactly
// once, as an argument.
#define MIXER_UPDATE_FMOD(call) ReportMixerUpdateResult((call), __FILE__, __LINE__)

/// The value of a transition of type between s and e at progress t.
float MixerTransitionValue(uint32_t type, float s, float e, float t)
{
    // Equal ends skip the arithmetic: the result is exact, and two equal infinities do not become
    // NaN through e - s.
    if (s == e)
        return e;
    switch (type)
    {
        // Smooth at both ends: t = 0.25 gives 3 * 0.0625 - 2 * 0.015625 = 0.15625, so a move from
        // -20 to 0 stands at -16.875.
        case 1:
        {
            const float u = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            return s + (e - s) * (3.0f * u * u - 2.0f * u * u * u);
        }
        // The square starts slowly (t = 0.5 covers a quarter of the way), the root below starts
        // fast (t = 0.25 covers half).
        case 2: return s + (e - s) * t * t;
        case 3: return s + (e - s) * std::sqrt(t);
        // Type 4 jumps to the target as soon as there is progress, type 5 holds the start until
        // progress reaches 1.
        case 4: return t > kMixerSwitchAtStart ? e : s;
        case 5: return t < 1.0f ? s : e;
        default: return s + (e - s) * t;  // linear, and types that valid data never holds
    }
}

/// The bypass rule: kit and plug-in effects follow the wet level and the
/// flags; of the engine's own effects only a send, at no level.
bool MixerEffectBypassed(const AudioMixerConstant& constant, const EffectConstant& effect, float wet)
{
    // Types from 0 up are the kit's and plug-in effects; the engine's own have negative types, and
    // -3 is the send.
    if (effect.type >= 0)
        return wet == 0.0f || constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass;
    return effect.type == -3 && wet == 0.0f;
}

// Reads the wet level from the record, so a new level must be stored there before this call. The
// kit is asked for its present state first and is set only on a difference, or when that question
// failed and the state is unknown.
void ApplyMixerBypass(const AudioMixerConstant& constant, const EffectConstant& effect, EffectMemory& record)
{
    const bool bypass = MixerEffectBypassed(constant, effect, record.wetLevel.load(std::memory_order_relaxed));
    bool current = false;
    const FMOD_RESULT result = record.dsp->getBypass(&current);
    MIXER_UPDATE_FMOD(result);
    if (result != FMOD_OK || current != bypass)
        MIXER_UPDATE_FMOD(record.dsp->setBypass(bypass));
}

// Null when there are no groups or the master, group 0, has no channel group; callers must test
// for it.
FMOD::DSP* MasterHead(const AudioMixerMemory& memory)
{
    FMOD::DSP* head = nullptr;
    if (memory.channelGroups && memory.channelGroups[0])
        memory.channelGroups[0]->getDSPHead(&head);
    return head;
}
}

// The update tests the countdown and SetSuspended arms it; both must come through here to work on
// the same record.
ChannelGroupData& GetSuspensionRecord(AudioMixerMemory& memory)
{
    if (memory.faderData[0].flags.load(std::memory_order_relaxed) & ChannelGroupData::kApplyGain)
        return memory.faderData[0];
    return memory.vuData[0];
}

void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime, FMOD::System* system,
                            float suspendThreshold)
{
    (void)system;
    // A time of zero or less finishes the transition at once and keeps the division below away
    // from zero. Otherwise, with 0.02 seconds per update and a time of 0.5, each update adds 0.04
    // and the target is reached after about 25.
    if (memory.transitionTime <= 0.0f)
        memory.transitionProgress = 1.0f;
    else
        memory.transitionProgress += deltaTime / memory.transitionTime;
    // Without this limit the linear blend would run past the target; a type 5 value needs the full
    // 1 to switch.
    if (memory.transitionProgress > 1.0f)
        memory.transitionProgress = 1.0f;
    const float t = memory.transitionProgress;
    const uint32_t count = (uint32_t)memory.parameterCount;

    // A weighted mix has no single snapshot to take transition types from, so its values all move
    // linearly.
    if (memory.weightedMix)
    {
        for (uint32_t i = 0; i < count; ++i)
            memory.currentValues[i] = MixerTransitionValue(0, memory.sourceValues[i], memory.weightedTargetValues[i], t);
    }
    else if (count > 0)
    {
        const SnapshotConstant& target = constant.snapshots[memory.currentSnapshot];
        const float* e = target.values.Get();
        // Everything is blended linearly first; the loop after it then overwrites just the values
        // for which the snapshot lists a type.
        for (uint32_t i = 0; i < count; ++i)
            memory.currentValues[i] = MixerTransitionValue(0, memory.sourceValues[i], e[i], t);
        for (uint32_t k = 0; k < target.numTransitions; ++k)
        {
            const uint32_t i = target.transitionIndices[k];
            memory.currentValues[i] = MixerTransitionValue(target.transitionTypes[k], memory.sourceValues[i], e[i], t);
        }
    }

    // Overrides come after the blend, so they win, and since they land in currentValues the next
    // transition starts from them. The marker for "not overridden" is compared by its bits, which
    // would work even for a NaN, where == never matches.
    for (uint32_t x = 0; x < constant.numExposedParameters; ++x)
        if (std::memcmp(&memory.exposedValues[x], &UNINITIALIZED_SNAPSHOT, sizeof(float)) != 0)
            memory.currentValues[constant.exposedParameterIndices[x]] = memory.exposedValues[x];

    // One pass over the values; every kit call below is guarded by its flag.
    for (uint32_t i = 0; i < count; ++i)
        memory.changedFlags[i] = memory.appliedValues[i] != memory.currentValues[i] ? 1 : 0;

    for (uint32_t g = 0; g < constant.numGroups; ++g)
    {
        const GroupConstant& group = constant.groups[g];
        FMOD::ChannelGroup* channelGroup = memory.channelGroups[g];
        if (memory.changedFlags[group.volumeIndex])
        {
            const float gain = DecibelsToGain(memory.currentValues[group.volumeIndex]);
            // Only a record that applies gain takes the new volume, and the audibility factor
            // follows only for such a record.
            for (ChannelGroupData* record : {&memory.vuData[g], &memory.faderData[g]})
            {
                if ((record->flags.load(std::memory_order_relaxed) & ChannelGroupData::kApplyGain) == 0)
                    continue;
                record->gain.store(gain, std::memory_order_relaxed);
                if (channelGroup)
                    MIXER_UPDATE_FMOD(channelGroup->setAudibilityFactor(gain));
            }
        }
        if (memory.changedFlags[group.pitchIndex] && channelGroup)
            channelGroup->setPitch(memory.currentValues[group.pitchIndex]);
    }

    for (uint32_t e = 0; e < constant.numEffects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectMemory& record = memory.effects[e];
        if (!record.dsp)
            continue;
        if (effect.wetMixLevelIndex != kMixerUpdateNoIndex && memory.changedFlags[effect.wetMixLevelIndex])
        {
            const float wet = DecibelsToGain(memory.currentValues[effect.wetMixLevelIndex]);
            // Must be stored before ApplyMixerBypass, which reads it, and before later effects
            // that look it up through prevEffectIndex.
            record.wetLevel.store(wet, std::memory_order_relaxed);
            if (record.wetConnection)
            {
                record.wetConnection->setMix(wet);
                if (record.dryConnection)
                {
                    // Behind an effect with a dry path of its own, the dry path
                    // carries that effect's wet share.
                    float g = 1.0f;
                    if (effect.prevEffectIndex != kMixerUpdateNoIndex && memory.effects[effect.prevEffectIndex].dryConnection)
                    {
                        // With a previous wet level of 0.5 and a wet level of 0.25 here, the dry
                        // path gets (1 - 0.25) * 0.5 = 0.375.
                        const float previous = memory.effects[effect.prevEffectIndex].wetLevel.load(std::memory_order_relaxed);
                        g = previous < 0.0f ? 0.0f : (previous > 1.0f ? 1.0f : previous);
                    }
                    record.dryConnection->setMix((1.0f - wet) * g);
                }
            }
            ApplyMixerBypass(constant, effect, record);
        }
        for (uint32_t p = 0; p < effect.numParameters; ++p)
        {
            // The kit counts parameters per effect (p), while the value arrays are shared by the
            // whole mixer, hence the lookup.
            const uint32_t index = effect.parameterIndices[p];
            if (memory.changedFlags[index])
                MIXER_UPDATE_FMOD(record.dsp->setParameter((int)p, memory.currentValues[index]));
        }
    }

    // Done after the pushes, since changedFlags was built against the old contents; a value counts
    // as applied whatever the kit answered.
    if (count > 0)
        std::memcpy(memory.appliedValues, memory.currentValues, sizeof(float) * count);

    if (IsAnyChannelPlaying(memory.channelGroups[0]))
        SetSuspended(memory, false);
    else
    {
        ChannelGroupData& record = GetSuspensionRecord(memory);
        // Suspension needs a record that measures, a level under the threshold and a countdown
        // that stands at exactly 0.
        if ((record.flags.load(std::memory_order_relaxed) & ChannelGroupData::kMeasureSuspendLevel) &&
            record.suspendLevel.load(std::memory_order_relaxed) < suspendThreshold &&
            record.suspendCountdown.load(std::memory_order_relaxed) == 0)
        {
            // With -1 the test for 0 fails in later updates, so the head is not deactivated again
            // until the countdown has been armed anew.
            record.suspendCountdown.store(-1, std::memory_order_relaxed);
            if (FMOD::DSP* head = MasterHead(memory))
                head->setActive(false);
        }
    }
}

void TransitionToSnapshot(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t index, float time)
{
    if (index >= constant.numSnapshots)
        return;
    // Start and progress are kept, so only the remaining part changes speed: at progress 0.5 a new
    // time of 2 leaves 1 second. A running weighted mix does not count as this snapshot and gets a
    // full transition.
    if ((int)index == memory.currentSnapshot && !memory.weightedMix)
    {
        memory.transitionTime = time;
        return;
    }
    // Starting from the current values, not from the old target, lets a request in the middle of a
    // transition continue without a jump.
    if (memory.parameterCount > 0)
        std::memcpy(memory.sourceValues, memory.currentValues, sizeof(float) * memory.parameterCount);
    memory.transitionProgress = 0.0f;
    memory.weightedMix = false;
    memory.currentSnapshot = (int)index;
    memory.transitionTime = time;
}

// Weights are divided by their sum: 3 and 1 become 0.75 and 0.25, so values of -10 and -30 give
// -15. Volumes are averaged in decibels, as they become gains only in the update. Snapshot indices
// out of range are skipped.
void SetWeightedMix(const AudioMixerConstant& constant, AudioMixerMemory& memory, const uint32_t* indices, const float* weights,
                    uint32_t count, float time)
{
    const uint32_t values = (uint32_t)memory.parameterCount;
    for (uint32_t i = 0; i < values; ++i)
        memory.weightedTargetValues[i] = 0.0f;
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k)
        sum += weights[k] > 0.0f ? weights[k] : 0.0f;
    for (uint32_t k = 0; k < count; ++k)
    {
        if (indices[k] >= constant.numSnapshots)
            continue;
        const float weight = weights[k] > 0.0f ? weights[k] : 0.0f;
        const float factor = sum > 0.0f ? weight / sum : 0.0f;
        const float* snapshot = constant.snapshots[indices[k]].values.Get();
        for (uint32_t i = 0; i < values; ++i)
            memory.weightedTargetValues[i] += snapshot[i] * factor;
    }
    if (values > 0)
        std::memcpy(memory.sourceValues, memory.currentValues, sizeof(float) * values);
    memory.transitionProgress = 0.0f;
    memory.weightedMix = true;
    memory.transitionTime = time;
}

// Takes effect at the next update; an index out of range is ignored.
void SetExposedProperty(AudioMixerMemory& memory, uint32_t index, float value)
{
    if (memory.exposedValues && index < memory.constant->numExposedParameters)
        memory.exposedValues[index] = value;
}

// Puts the marker back, which the next update recognises and then leaves the blended value alone.
void ClearExposedProperty(AudioMixerMemory& memory, uint32_t index)
{
    if (memory.exposedValues && index < memory.constant->numExposedParameters)
        memory.exposedValues[index] = UNINITIALIZED_SNAPSHOT;
}

// Reads the result of the last update, so a value just set through SetExposedProperty shows only
// after the next one.
float GetExposedPropertyValue(const AudioMixerConstant& constant, const AudioMixerMemory& memory, uint32_t index)
{
    if (index >= constant.numExposedParameters)
        return 0.0f;
    return memory.currentValues[constant.exposedParameterIndices[index]];
}

float GetLiveValue(const AudioMixerMemory& memory, uint32_t index)
{
    return index < memory.parameterCount ? memory.currentValues[index] : 0.0f;
}

// The update applies the rule only where a wet level changed; after a change of a bypass flag
// alone, this call is what brings it to the kit.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t e = 0; e < constant.numEffects; ++e)
        if (memory.effects[e].dsp)
            ApplyMixerBypass(constant, constant.effects[e], memory.effects[e]);
}

void SetSuspended(AudioMixerMemory& memory, bool suspended)
{
    FMOD::DSP* head = MasterHead(memory);
    if (!head)
        return;
    bool active = false;
    head->getActive(&active);
    // Armed only when the head is already active. The update calls this each time while something
    // plays, so the countdown keeps starting over from the sample rate, which is one second of
    // samples.
    if (active && !suspended)
    {
        FMOD::System* system = nullptr;
        int rate = 0;
        if (head->getSystemObject(&system) == FMOD_OK && system)
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        GetSuspensionRecord(memory).suspendCountdown.store(rate, std::memory_order_relaxed);
    }
    head->setActive(!suspended);
}

// A mixer without a master head counts as running; a head whose state cannot be read counts as
// suspended.
bool IsSuspended(const AudioMixerMemory& memory)
{
    FMOD::DSP* head = MasterHead(memory);
    if (!head)
        return false;
    bool active = false;
    if (head->getActive(&active) != FMOD_OK)
        return true;
    return !active;
}

// Looks at the group's own channels first, then goes down into the child groups, and stops at the
// first playing one. Channels or groups the kit fails to deliver are passed over.
bool IsAnyChannelPlaying(FMOD::ChannelGroup* group)
{
    if (!group)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int children = 0;
    if (group->getNumGroups(&children) == FMOD_OK)
        for (int i = 0; i < children; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && IsAnyChannelPlaying(child))
                return true;
        }
    return false;
}
}
}
