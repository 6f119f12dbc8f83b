/*
 * Builds and tears down the runtime of one mixer: channel groups, effect DSPs, side-chain slots
 * and value arrays, all sized from the constant data. IsAudioMixerConstantUsable checks the
 * indices that CreateAudioMixerMemory later follows unchecked, so it has to pass first. Creation
 * wires the graph with the mixer's own effects bypassed, switches them on once all connections
 * exist, and ends with a first update. The callbacks hold pointers into the same arrays, so
 * DestroyAudioMixerMemory releases the DSPs before it frees any array.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioHooks.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace audio
{
namespace mixer
{
namespace
{
// Marks an optional index in an effect record (wet level, send target, previous effect) as not
// used.
const uint32_t kMixerNoIndex = 0xFFFFFFFFu;
// An effect's type selects how it is made: negative values are the mixer's own effects, 1 to 999
// are passed to FMOD as DSP types, and 1000 up are plug-ins found by name. Type 0 is rejected as
// unusable.
const int32_t kMixerEffectDuck = -5;
const int32_t kMixerEffectReceiveType = -4;
const int32_t kMixerEffectSendType = -3;
const int32_t kMixerEffectFader = -2;

/// Every kit failure of the mixer runtime prints one line and the work goes on.
void ReportMixerFMODResult(FMOD_RESULT result, const char* file, int line)
{
    if (result != FMOD_OK)
        printf_console("FMOD error in %s line %d: code=%s (%d)\n", file, line, FMODResultText(result), (int)result);
}
// A macro, so that __LINE__ in the log is the line of the failing call and not of the helper.
#define MIXER_FMOD(call) ReportMixerFMODResult((call), __FILE__, __LINE__)

void LogMixerError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

// Gives zeroed, constructed items aligned to at least 16 bytes. Null means either a count of 0 or
// a failed allocation. FreeMixerArray runs no destructors, so T must not need one.
template<class T>
T* AllocateMixerArray(kinetra::memory::Allocator& allocator, uint64_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T) > 16 ? alignof(T) : 16);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, sizeof(T) * count);
    T* items = static_cast<T*>(memory);
    for (uint64_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

void FreeMixerArray(kinetra::memory::Allocator& allocator, void* items)
{
    if (items)
        allocator.Deallocate(items);
}

// Snapshot 0 sets the parameter count for the whole mixer; the other snapshots must hold at least
// as many values.
uint32_t MixerParameterCount(const AudioMixerConstant& constant)
{
    return constant.numSnapshots > 0 ? constant.snapshots[0].numValues : 0;
}

bool IsPluginEffectType(int32_t type)
{
    return type >= 1000;
}

/// True when the effect takes a side-chain slot.
bool TakesSideChainSlot(const AudioMixerConstant& constant, const EffectConstant& effect)
{
    if (effect.type == kMixerEffectDuck || effect.type == kMixerEffectReceiveType)
        return true;
    if (!IsPluginEffectType(effect.type))
        return false;
    // A plug-in's need for a slot is known only from its registered definition, so an unregistered
    // plug-in takes none.
    AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, (uint32_t)effect.type);
    const OrvelAudioEffectDefinition* record = definition ? definition->GetDefinition() : nullptr;
    return record && (record->flags & kOrvelAudioEffectSideChainTarget) != 0;
}

/// Makes one of the mixer's own effects on system through a temporary wrapper.
FMOD::DSP* CreateBuiltinMixerDSP(FMOD::System* system, BuiltinMixerEffect effect, void* effectData, float* sideChainBuffer)
{
    // effectData is the record the callbacks work on: an EffectMemory for duck, send and receive,
    // a ChannelGroupData for the two faders. Null comes back when no DSP could be made.
    const OrvelAudioEffectDefinition record = GetBuiltinMixerEffectDefinition(effect);
    AudioEffectInternalDefinition definition(record, false);
    return definition.CreateDSP(system, effectData, sideChainBuffer);
}
}

// Turns time spans into per-sample values for one fader at the given sample rate. It has to run
// for each record whose fader DSP is created, since the records start zeroed.
void SetupChannelGroupDataCoefficients(ChannelGroupData& data, float rate)
{
    data.rmsCoefficient = AudioMeasurement_GetTimeConstant(0.99f, 0.3f * rate);
    data.peakReleaseFactor = 1.0f - AudioMeasurement_GetTimeConstant(0.9f, 1.7f * rate);
    // Approximates 10^(-0.5 / rate). At 48000 Hz the exponent is about -0.0000346, so the factor
    // lies just below 1.
    const float exponent = -0.5f / rate * kFastLog2Of10;
    data.holdFallFactor = FastExp2(exponent > -127.0f ? exponent : -127.0f);
    // Two seconds of samples: 96000 at 48000 Hz.
    data.holdSamples = (int32_t)(2.0f * rate);
}

AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, uint32_t effectType)
{
    // The type number is resolved through this constant's own name table, and the name then picks
    // the registered definition. The first definition with that name wins; a type without a name
    // gives null.
    const char* name = GetPluginEffectName(constant, (int32_t)effectType);
    if (!name)
        return nullptr;
    int count = 0;
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(count);
    for (int i = 0; i < count; ++i)
        if (definitions[i] && std::strcmp(definitions[i]->GetName(), name) == 0)
            return definitions[i];
    return nullptr;
}

// Checks the counts and indices that creation relies on. An index that may be absent passes as
// kMixerNoIndex; any other must lie inside its array.
bool IsAudioMixerConstantUsable(const AudioMixerConstant& constant)
{
    const uint32_t groups = constant.numGroups;
    const uint32_t effects = constant.numEffects;
    // Group 0 and snapshot 0 are used unconditionally later, so both must exist. The upper limit
    // of 1048576 keeps the counts in a range where sizes and signed indices work.
    if (groups == 0 || constant.numSnapshots == 0 || groups > 0x100000u || effects > 0x100000u)
        return false;
    const uint32_t parameters = MixerParameterCount(constant);
    auto value = [parameters](uint32_t index) { return index < parameters; };
    for (uint32_t i = 0; i < groups; ++i)
    {
        const GroupConstant& group = constant.groups[i];
        if (i > 0 && (group.parentConstantIndex < 0 || (uint32_t)group.parentConstantIndex >= groups))
            return false;
        if (!value(group.volumeIndex) || !value(group.pitchIndex))
            return false;
        // The parent chain reaches the master within the group count.
        uint32_t at = i, steps = 0;
        // Counts steps to catch parent loops. With 3 groups where 1 and 2 name each other, the
        // walk goes 1, 2, 1, 2 and its fourth step exceeds 3, so the constant is refused.
        while (at != 0)
        {
            const int32_t parent = constant.groups[at].parentConstantIndex;
            if (parent < 0 || (uint32_t)parent >= groups || ++steps > groups)
                return false;
            at = (uint32_t)parent;
        }
    }
    // Counts the effects that will ask for a side-chain slot; with fewer slots than users,
    // creation would leave some of them without a buffer.
    uint32_t sideChainUsers = 0;
    for (uint32_t e = 0; e < effects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        if (effect.type == 0 || effect.groupConstantIndex >= groups)
            return false;
        if (effect.wetMixLevelIndex != kMixerNoIndex && !value(effect.wetMixLevelIndex))
            return false;
        // Only the range is checked. A send aimed at an effect without a slot still passes here,
        // and creation then makes no DSP for it.
        if (effect.sendTargetEffectIndex != kMixerNoIndex && effect.sendTargetEffectIndex >= effects)
            return false;
        if (effect.prevEffectIndex != kMixerNoIndex && effect.prevEffectIndex >= effects)
            return false;
        for (uint32_t p = 0; p < effect.numParameters; ++p)
            if (!value(effect.parameterIndices[p]))
                return false;
        if (effect.type == kMixerEffectDuck || effect.type == kMixerEffectReceiveType ||
            (IsPluginEffectType(effect.type) && TakesSideChainSlot(constant, effect)))
            ++sideChainUsers;
    }
    if (sideChainUsers > constant.numSideChainBuffers)
        return false;
    for (uint32_t s = 0; s < constant.numSnapshots; ++s)
    {
        const SnapshotConstant& snapshot = constant.snapshots[s];
        // Extra values are accepted and ignored; too few would let a parameter index run past the
        // snapshot.
        if (snapshot.numValues < parameters)
            return false;
        for (uint32_t t = 0; t < snapshot.numTransitions; ++t)
            if (!value(snapshot.transitionIndices[t]))
                return false;
    }
    for (uint32_t x = 0; x < constant.numExposedParameters; ++x)
        if (!value(constant.exposedParameterIndices[x]))
            return false;
    return true;
}

AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, kinetra::memory::Allocator& allocator,
                                         int startSnapshot, bool enableSuspend)
{
    const uint32_t groups = constant.numGroups;
    const uint32_t effects = constant.numEffects;
    const int snapshotCount = (int)constant.numSnapshots;
    // Clamps rather than fails: with 3 snapshots, -1 starts at 0 and 7 starts at 2.
    const int start = startSnapshot < 0 ? 0 : (startSnapshot > snapshotCount - 1 ? snapshotCount - 1 : startSnapshot);

    AudioMixerMemory* memory = AllocateMixerArray<AudioMixerMemory>(allocator, 1);
    if (!memory)
        return nullptr;
    memory->faderData = AllocateMixerArray<ChannelGroupData>(allocator, groups);
    memory->vuData = AllocateMixerArray<ChannelGroupData>(allocator, groups);
    memory->channelGroups = AllocateMixerArray<FMOD::ChannelGroup*>(allocator, groups);
    memory->vuFaderDSPs = AllocateMixerArray<FMOD::DSP*>(allocator, groups);
    memory->effects = AllocateMixerArray<EffectMemory>(allocator, effects);
    memory->groupMuted = AllocateMixerArray<uint8_t>(allocator, groups);
    // Only the address is kept, so the constant must stay in place for as long as this memory is
    // used.
    memory->constant = &constant;

    MIXER_FMOD(system->createChannelGroup("MuteGroup", &memory->muteGroup));
    if (memory->muteGroup)
        MIXER_FMOD(memory->muteGroup->setMute(true));

    // Fallback format for when the kit query fails: 48000 Hz and 8 channels.
    int rate = 48000, channels = 8;
    {
        int kitRate = 0, kitChannels = 0;
        if (system->getSoftwareFormat(&kitRate, nullptr, &kitChannels, nullptr, nullptr, nullptr) == FMOD_OK)
        {
            rate = kitRate;
            channels = kitChannels;
        }
    }
    // An unknown buffer length stays 0, which makes the slots zero floats long; the side-chain
    // array is then null and no effect gets a slot.
    unsigned int bufferLength = 0;
    if (system->getDSPBufferSize(&bufferLength, nullptr) != FMOD_OK)
        bufferLength = 0;

    for (uint32_t i = 0; i < groups; ++i)
    {
        // Each group starts with its VU fader applying the volume. An embedded fader effect, if
        // the group has one, takes the flag over further down.
        memory->vuData[i].flags.store(ChannelGroupData::kApplyGain, std::memory_order_relaxed);
        const char* name = GetGroupName(constant, i);
        MIXER_FMOD(system->createChannelGroup(name ? name : "", &memory->channelGroups[i]));
    }
    // The master hangs under the muted group until AssignOutputGroup gives it a real output.
    if (memory->muteGroup && memory->channelGroups[0])
        MIXER_FMOD(memory->muteGroup->addGroup(memory->channelGroups[0]));
    // A second loop, because a group's parent may have a higher index than the group and must
    // exist before anything is attached to it.
    for (uint32_t i = 1; i < groups; ++i)
    {
        FMOD::ChannelGroup* parent = memory->channelGroups[constant.groups[i].parentConstantIndex];
        if (parent && memory->channelGroups[i])
            MIXER_FMOD(parent->addGroup(memory->channelGroups[i]));
    }

    // Side-chain slots of C x L floats, handed out in effect order.
    const uint32_t slotLength = (uint32_t)channels * bufferLength;
    // One block holds all the slots. With 8 channels and 1024 samples a slot is 8192 floats, and
    // slot 2 starts at float 16384. The 64-bit product keeps many large slots from wrapping
    // around.
    memory->sideChainBuffers = AllocateMixerArray<float>(allocator, (uint64_t)constant.numSideChainBuffers * slotLength);
    uint32_t nextSlot = 0;
    // Slots are dealt out before any DSP is made, because a send can come earlier in effect order
    // than its target and copies the target's slot pointer.
    for (uint32_t e = 0; e < effects; ++e)
    {
        EffectMemory& record = memory->effects[e];
        if (!TakesSideChainSlot(constant, constant.effects[e]) || nextSlot >= constant.numSideChainBuffers || !memory->sideChainBuffers)
            continue;
        record.sideChainBuffer = memory->sideChainBuffers + (uint64_t)nextSlot * slotLength;
        record.sideChainLength = slotLength;
        ++nextSlot;
    }

    for (uint32_t e = 0; e < effects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectMemory& record = memory->effects[e];
        const uint32_t g = effect.groupConstantIndex;
        FMOD::ChannelGroup* group = memory->channelGroups[g];
        // Only used in the failure message at the end of the loop: 1 for the mixer's own effects,
        // the FMOD type for kit effects, 0 for plug-ins.
        int askedType = 1;
        bool engineEffect = true;
        switch (effect.type)
        {
            case kMixerEffectDuck:
                record.dsp = CreateBuiltinMixerDSP(system, kMixerEffectDuckVolume, &record, record.sideChainBuffer);
                break;
            case kMixerEffectReceiveType:
                record.dsp = CreateBuiltinMixerDSP(system, kMixerEffectReceive, &record, record.sideChainBuffer);
                break;
            case kMixerEffectSendType:
            {
                const uint32_t target = effect.sendTargetEffectIndex;
                if (target == kMixerNoIndex || !memory->effects[target].sideChainBuffer)
                    continue;  // no slot to send into: no DSP and nothing said
                // The send writes into its target's slot and uses up none of its own, so several
                // sends can feed one target.
                record.sideChainBuffer = memory->effects[target].sideChainBuffer;
                record.sideChainLength = memory->effects[target].sideChainLength;
                record.dsp = CreateBuiltinMixerDSP(system, kMixerEffectSend, &record, record.sideChainBuffer);
                break;
            }
            case kMixerEffectFader:
                record.dsp = CreateBuiltinMixerDSP(system, kMixerEffectEmbeddedFader, &memory->faderData[g], nullptr);
                // The group volume moves from the VU fader to this one. The flag must be set in
                // only one of the two records: if both applied a gain of 0.5, the group would come
                // out at 0.25.
                SetupChannelGroupDataCoefficients(memory->faderData[g], (float)rate);
                memory->faderData[g].flags.fetch_or(ChannelGroupData::kApplyGain, std::memory_order_relaxed);
                memory->vuData[g].flags.fetch_and(~(uint32_t)ChannelGroupData::kApplyGain, std::memory_order_relaxed);
                break;
            default:
                engineEffect = false;
                break;
        }
        if (engineEffect)
        {
            if (record.dsp)
            {
                // Bypassed while the graph is still being wired; the loop near the end switches it
                // on.
                MIXER_FMOD(record.dsp->setBypass(true));
                if (group)
                    MIXER_FMOD(group->addDSP(record.dsp, nullptr));
            }
        }
        else if (effect.type >= 1 && effect.type <= 999)
        {
            askedType = effect.type;
            const FMOD_RESULT result = system->createDSPByType((FMOD_DSP_TYPE)effect.type, &record.dsp);
            MIXER_FMOD(result);
            if (result == FMOD_OK && record.dsp)
            {
                if (group)
                    MIXER_FMOD(group->addDSP(record.dsp, nullptr));
            }
            else
            {
                // Cleared so that later loops, which test only the pointer, pass over this effect.
                record.dsp = nullptr;
                LogMixerError("Could not initialise internal audio effect");
            }
        }
        else
        {
            askedType = 0;
            AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, (uint32_t)effect.type);
            if (!definition)
            {
                const char* name = GetPluginEffectName(constant, effect.type);
                LogMixerError(Format("Audio effect %s could not be found. Check that the project contains the correct native audio plugin "
                                     "libraries and that the importer settings are set up correctly.",
                                     name ? name : ""));
                // Goes straight to the next effect, so a missing plug-in logs one message; a
                // plug-in that is found but fails to start also gets the general one below.
                continue;
            }
            record.dsp = definition->CreateDSP(system, nullptr, record.sideChainBuffer);
            if (!record.dsp)
                LogMixerError(Format("Audio effect %s could not be found. Check that the project contains the correct native audio plugin "
                                     "libraries and that the importer settings are set up correctly.",
                                     definition->GetName()));
            else if (group)
                MIXER_FMOD(group->addDSP(record.dsp, nullptr));
        }
        if (!record.dsp)
            LogMixerError(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                                 askedType));
    }

    // VU faders go in after all effects of the group. A group whose embedded fader took kApplyGain
    // is skipped, and its vuFaderDSPs entry stays null.
    for (uint32_t g = 0; g < groups; ++g)
    {
        ChannelGroupData& vu = memory->vuData[g];
        if ((vu.flags.load(std::memory_order_relaxed) & (ChannelGroupData::kApplyGain | ChannelGroupData::kMetering)) == 0)
            continue;
        SetupChannelGroupDataCoefficients(vu, (float)rate);
        memory->vuFaderDSPs[g] = CreateBuiltinMixerDSP(system, kMixerEffectVUFader, &vu, nullptr);
        if (FMOD::DSP* dsp = memory->vuFaderDSPs[g])
        {
            MIXER_FMOD(dsp->setBypass(true));
            if (memory->channelGroups[g])
                MIXER_FMOD(memory->channelGroups[g]->addDSP(dsp, nullptr));
        }
    }

    // The dry path beside each effect with a wet mix.
    for (uint32_t e = 0; e < effects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectMemory& record = memory->effects[e];
        record.wetConnection = nullptr;
        record.dryConnection = nullptr;
        // Fully wet to start with; an effect without a DSP has level 0.
        record.wetLevel.store(record.dsp ? 1.0f : 0.0f, std::memory_order_relaxed);
        if (!record.dsp || effect.type == kMixerEffectDuck || effect.type == kMixerEffectReceiveType || effect.type == kMixerEffectSendType ||
            effect.wetMixLevelIndex == kMixerNoIndex)
            continue;
        // The neighbours are read from the finished chain, since a DSP inserted later would change
        // them. The wet connection runs from the effect to its output, and the dry one leads from
        // its input around it to the same output. If either neighbour is missing, no dry path is
        // made.
        FMOD::DSP* before = nullptr;
        FMOD::DSP* after = nullptr;
        MIXER_FMOD(record.dsp->getInput(0, &before, nullptr));
        MIXER_FMOD(record.dsp->getOutput(0, &after, &record.wetConnection));
        if (before && after)
            MIXER_FMOD(after->addInput(before, &record.dryConnection));
    }

    const uint32_t parameters = MixerParameterCount(constant);
    memory->currentSnapshot = start;
    memory->parameterCount = parameters;
    memory->sourceValues = AllocateMixerArray<float>(allocator, parameters);
    memory->appliedValues = AllocateMixerArray<float>(allocator, parameters);
    memory->currentValues = AllocateMixerArray<float>(allocator, parameters);
    memory->changedFlags = AllocateMixerArray<uint8_t>(allocator, parameters);
    memory->weightedTargetValues = AllocateMixerArray<float>(allocator, parameters);
    // Negative infinity means "never applied", so no ordinary snapshot value can equal it.
    for (uint32_t p = 0; p < parameters && memory->appliedValues; ++p)
        memory->appliedValues[p] = UNINITIALIZED_SNAPSHOT;
    memory->exposedValues = AllocateMixerArray<float>(allocator, constant.numExposedParameters);
    // Exposed parameters start without an override.
    for (uint32_t x = 0; x < constant.numExposedParameters && memory->exposedValues; ++x)
        memory->exposedValues[x] = UNINITIALIZED_SNAPSHOT;
    memory->transitionProgress = 1.0f;
    memory->transitionTime = 0.0f;
    memory->weightedMix = false;
    if (memory->sourceValues)
        std::memcpy(memory->sourceValues, constant.snapshots[0].values.Get(), sizeof(float) * parameters);

    // The graph is complete from here on, so the effects may begin to process.
    for (uint32_t e = 0; e < effects; ++e)
        if (memory->effects[e].dsp)
            MIXER_FMOD(memory->effects[e].dsp->setBypass(false));
    for (uint32_t g = 0; g < groups; ++g)
        if (memory->vuFaderDSPs[g])
            MIXER_FMOD(memory->vuFaderDSPs[g]->setBypass(false));

    // fetch_or adds the bit and keeps kApplyGain, which that record may already carry.
    if (enableSuspend)
        GetSuspensionRecord(*memory).flags.fetch_or(ChannelGroupData::kMeasureSuspendLevel, std::memory_order_relaxed);
    // Every applied value is unset: the first update pushes the whole start
    // snapshot, and with this threshold a silent mixer suspends at once.
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 10000.0f);
    return memory;
}

void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system,
                             kinetra::memory::Allocator& allocator)
{
    if (!memory)
        return;
    // The array tests let this also clean up a memory whose arrays were only partly allocated. The
    // constant must be the one used at creation, because its counts bound the loops.
    for (uint32_t e = 0; e < constant.numEffects; ++e)
        if (memory->effects && memory->effects[e].dsp)
            MIXER_FMOD(memory->effects[e].dsp->release());
    for (uint32_t g = 0; g < constant.numGroups; ++g)
    {
        if (memory->vuFaderDSPs && memory->vuFaderDSPs[g])
            MIXER_FMOD(memory->vuFaderDSPs[g]->release());
        if (memory->channelGroups && memory->channelGroups[g])
            MIXER_FMOD(memory->channelGroups[g]->release());
    }
    // Released after the mixer's own groups, since the master may still hang under it.
    if (memory->muteGroup)
        MIXER_FMOD(memory->muteGroup->release());
    // Runs one kit update between the releases and the freeing of the arrays that the effect
    // callbacks point into.
    if (system)
        MIXER_FMOD(system->update());
    // Null entries are skipped by FreeMixerArray. The allocator must be the one passed at
    // creation, and the record goes last because the list is read from it.
    void* const arrays[] = {memory->groupMuted,   memory->vuData,        memory->faderData,     memory->channelGroups,
                            memory->vuFaderDSPs,  memory->effects,       memory->sourceValues,  memory->currentValues,
                            memory->appliedValues, memory->changedFlags, memory->weightedTargetValues, memory->exposedValues,
                            memory->sideChainBuffers};
    for (void* array : arrays)
        FreeMixerArray(allocator, array);
    allocator.Deallocate(memory);
}
}
}
