/*
 * Answers questions about a mixer by scanning its constant data for an index and then reading or
 * writing the runtime arrays at that index. GUID lookups go through FindMixerGUID and name lookups
 * through a hash comparison; a miss is kMixerNotFound, which the functions built on them turn into
 * null, zero, false or an empty string. SetResultingMuteState and FindChannelGroup share the
 * groupMuted array, and GetGroupVUInfo reads meters that the fader callbacks fill on the mixer
 * thread. The arrays come from CreateAudioMixerMemory, so that must have run first.
 */
#include "Runtime/Audio/mixer/AudioMixerQueries.h"

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"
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
void ReportMixerQueryResult(FMOD_RESULT result, const char* file, int line)
{
    if (result != FMOD_OK)
        printf_console("FMOD error in %s line %d: code=%s (%d)\n", file, line, FMODResultText(result), (int)result);
}

// Linear scan: a duplicated GUID resolves to its first index, and a count of 0 leaves the array
// untouched.
uint32_t FindMixerGUID(const kinetra::OffsetPtr<OrvelGUID>& guids, uint32_t count, const OrvelGUID& guid)
{
    for (uint32_t i = 0; i < count; ++i)
        if (guids[i] == guid)
            return i;
    return kMixerNotFound;
}

/// A level in decibels from a mean square: -80 below 10^-4.
float MixerMeterDecibels(float meanSquare)
{
    // The floor applies to the root, not to the mean square: FastExp2(-13.29) is about 0.0001, or
    // -80 dB. Silence has root 0 and takes the floor, so log10 never gets a zero. A mean square of
    // 0.25 has root 0.5 and reads about -6.02 dB.
    static const float kFloor = FastExp2(-4.0f * kFastLog2Of10);
    const float root = std::sqrt(meanSquare);
    return root < kFloor ? -80.0f : 20.0f * std::log10(root);
}

// Depth-first walk: each match is stored before its children are visited, so a parent precedes its
// descendants in out.
void CollectMixerGroupPaths(const AudioMixerConstant& constant, int32_t parent, const std::string& path, const char* text,
                            std::vector<OrvelGUID>& out, uint32_t depth)
{
    // Bounds the recursion if the parent indices form a loop, since no real chain is longer than
    // the group count.
    if (depth > constant.numGroups)
        return;
    for (uint32_t i = 0; i < constant.numGroups; ++i)
    {
        // The second test keeps a group that names itself as parent from being visited as its own
        // child.
        if (constant.groups[i].parentConstantIndex != parent || (int32_t)i == parent)
            continue;
        const char* name = GetGroupName(constant, i);
        const std::string child = path + "/" + (name ? name : "");
        // The whole path is searched, not just the last name, so "Master" also matches
        // "/Master/Music".
        if (child.find(text) != std::string::npos)
            out.push_back(constant.groupGUIDs[i]);
        CollectMixerGroupPaths(constant, (int32_t)i, child, text, out, depth + 1);
    }
}
}

uint32_t GetSnapshotIndex(const AudioMixerConstant& constant, const char* name)
{
    // Only hashes are stored to compare with, so a null name behaves like "" and two names with
    // the same hash cannot be told apart.
    const uint32_t hash = GetMixerNameHash(name ? name : "");
    for (uint32_t i = 0; i < constant.numSnapshots; ++i)
        if (constant.snapshots[i].nameHash == hash)
            return i;
    return kMixerNotFound;
}

bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index)
{
    // The sign is tested before the cast, because -1 would turn into a huge unsigned index.
    return index >= 0 && (uint32_t)index < constant.numSnapshots;
}

uint32_t GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = GetMixerNameHash(name ? name : "");
    for (uint32_t i = 0; i < constant.numExposedParameters; ++i)
        if (constant.exposedParameterNames[i] == hash)
            return i;
    return kMixerNotFound;
}

bool CopyExposedParameterValues(const AudioMixerConstant& constant, const AudioMixerMemory& memory, float* values, uint32_t count)
{
    if (count != constant.numExposedParameters)
        return false;
    // With no exposed parameters the array was never allocated and is null, so memcpy is skipped.
    // Parameters without an override copy out as negative infinity.
    if (count)
        std::memcpy(values, memory.exposedValues, sizeof(float) * count);
    return true;
}

bool SetExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory, const float* values, uint32_t count)
{
    if (count != constant.numExposedParameters)
        return false;
    // Only the override array changes here; no DSP is touched. A value of negative infinity stores
    // "no override" for that parameter.
    if (count)
        std::memcpy(memory.exposedValues, values, sizeof(float) * count);
    return true;
}

void ClearExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t i = 0; i < constant.numExposedParameters; ++i)
        memory.exposedValues[i] = UNINITIALIZED_SNAPSHOT;
}

uint32_t FindGroupIndex(const AudioMixerConstant& constant, const OrvelGUID& guid)
{
    return FindMixerGUID(constant.groupGUIDs, constant.numGroups, guid);
}

uint32_t FindEffectIndex(const AudioMixerConstant& constant, const OrvelGUID& guid)
{
    return FindMixerGUID(constant.effectGUIDs, constant.numEffects, guid);
}

const char* GetGroupNameFromGUID(const AudioMixerConstant& constant, const OrvelGUID& guid)
{
    const uint32_t index = FindGroupIndex(constant, guid);
    const char* name = index != kMixerNotFound ? GetGroupName(constant, index) : nullptr;
    return name ? name : "";
}

std::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const OrvelGUID& guid)
{
    uint32_t index = FindGroupIndex(constant, guid);
    std::string path;
    // Walks from the group up to the root, putting each name in front: "/Music" first, then
    // "/Master/Music". A negative parent ends the walk, and the step limit ends it if the parents
    // form a loop.
    for (uint32_t steps = 0; index != kMixerNotFound && index < constant.numGroups && steps <= constant.numGroups; ++steps)
    {
        const char* name = GetGroupName(constant, index);
        path = "/" + std::string(name ? name : "") + path;
        const int32_t parent = constant.groups[index].parentConstantIndex;
        index = parent < 0 ? kMixerNotFound : (uint32_t)parent;
    }
    return path;
}

void GetGroupGUIDsContainingSubString(const AudioMixerConstant& constant, const char* text, std::vector<OrvelGUID>& out)
{
    out.clear();
    // Roots are the groups whose parent is -1. An empty text is found at position 0 of any path,
    // which is how "" selects every group the walk reaches.
    CollectMixerGroupPaths(constant, -1, std::string(), text ? text : "", out, 0);
}

void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t group, bool muted)
{
    if (group >= constant.numGroups)
        return;
    // FindChannelGroup reads this flag to choose between the group's own channel group and the
    // mute group.
    memory.groupMuted[group] = muted ? 1 : 0;
    for (uint32_t e = 0; e < constant.numEffects; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        FMOD::DSP* dsp = memory.effects[e].dsp;
        // Negative types are the mixer's own effects and keep their flags; kit effects and
        // plug-ins go on to the state lookup.
        if (effect.groupConstantIndex != group || effect.type < 0 || !dsp)
            continue;
        void* userData = nullptr;
        // The mute flag lives in the state record held as the DSP's user data, so a DSP without
        // one has nothing to mark.
        if (dsp->getUserData(&userData) != FMOD_OK || !userData)
            continue;
        OrvelAudioEffectState* state = static_cast<OrvelAudioEffectState*>(userData);
        if (muted)
            state->flags |= kOrvelAudioEffectStateMuted;
        else
            state->flags &= ~(uint32_t)kOrvelAudioEffectStateMuted;
    }
}

FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& guid)
{
    const uint32_t index = FindGroupIndex(constant, guid);
    if (index == kMixerNotFound)
        return nullptr;
    // Either pointer can be null, because creation carries on after a failed kit call.
    return memory.groupMuted[index] ? memory.muteGroup : memory.channelGroups[index];
}

void AssignOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output)
{
    // Creation hangs the master, group 0, under the mute group, and this call moves it to its real
    // output.
    if (output && memory.channelGroups[0])
        ReportMixerQueryResult(output->addGroup(memory.channelGroups[0]), __FILE__, __LINE__);
}

int GetGroupVUInfo(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& guid, bool fader, VUInfo& out,
                   int speakerCount)
{
    const uint32_t index = FindGroupIndex(constant, guid);
    if (index == kMixerNotFound)
        return 0;
    // A group with an embedded fader has kApplyGain in faderData rather than vuData, so asking for
    // the fader of a group without one falls back to the VU record.
    const ChannelGroupData& record =
        fader && (memory.faderData[index].flags.load(std::memory_order_relaxed) & ChannelGroupData::kApplyGain) ? memory.faderData[index]
                                                                                                                  : memory.vuData[index];
    // The meters are only written while the mixer processes blocks, so an inactive master would
    // leave old levels on display; they are reported as -80 dB instead. A failed activity query
    // counts as silent, but a missing master or head does not.
    bool silent = false;
    FMOD::DSP* head = nullptr;
    if (memory.channelGroups[0] && memory.channelGroups[0]->getDSPHead(&head) == FMOD_OK && head)
    {
        bool active = false;
        silent = head->getActive(&active) != FMOD_OK || !active;
    }
    // Both outputs derive from mean squares: peak is the held mean square, not the largest sample.
    // Record 8 carries the maxima over the channels.
    for (int c = 0; c < ChannelGroupData::kLevelRecords; ++c)
    {
        out.level[c] = silent ? -80.0f : MixerMeterDecibels(record.levels[c].meanSquare);
        out.peak[c] = silent ? -80.0f : MixerMeterDecibels(record.levels[c].meanSquareHold);
    }
    return speakerCount;
}

bool GetFloatBuffer(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& effect, const char* name,
                    float* buffer, int count)
{
    const uint32_t index = FindEffectIndex(constant, effect);
    if (index == kMixerNotFound || !memory.effects[index].dsp)
        return false;
    void* userData = nullptr;
    if (memory.effects[index].dsp->getUserData(&userData) != FMOD_OK || !userData)
        return false;
    AudioMixerGetFloatBufferCallback callback = nullptr;
    const int32_t type = constant.effects[index].type;
    // The ducking effect is called directly, since the plug-in lookup below goes by registered
    // name and serves types from 1000 up. Other types have no callback and give false.
    if (type == -5)
        callback = &AudioMixerDuckingGetFloatBufferCallback;
    else if (type >= 1000)
    {
        AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, (uint32_t)type);
        const OrvelAudioEffectDefinition* record = definition ? definition->GetDefinition() : nullptr;
        // A plug-in offers its buffer callback in the reserved3 slot of its definition; null there
        // means it has none.
        callback = record ? reinterpret_cast<AudioMixerGetFloatBufferCallback>(record->reserved3) : nullptr;
    }
    if (!callback)
        return false;
    return callback(static_cast<OrvelAudioEffectState*>(userData), name, buffer, count) == 0;
}

float GetCPUUsage(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& effect)
{
    const uint32_t index = FindEffectIndex(constant, effect);
    if (index == kMixerNotFound || !memory.effects[index].dsp)
        return 0.0f;
    // Stays 0 if the kit call fails without writing a value.
    float usage = 0.0f;
    memory.effects[index].dsp->getCPUUsage(&usage);
    return usage;
}
}
}
