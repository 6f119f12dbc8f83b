#pragma once

// Mixers for tests, benchmarks and the sample game: the groups Master and
// Music (Music under Master), optionally a built-in low-pass on Music, named
// snapshots and one exposed value, as a compiled constant and as the mixer
// asset with its group and snapshot assets.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace audiotest
{
/// count default items from allocator (at least one is allocated).
template<class T>
T* MixerItems(kinetra::memory::Allocator& allocator, size_t count)
{
    T* items = static_cast<T*>(allocator.Allocate(sizeof(T) * (count ? count : 1), alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

/// What a Master -> Music mixer holds. Values 0 to 3 are the groups' volume
/// (dB) and pitch, Master's first; with lowPass, values 4 and 5 are the
/// low-pass's cutoff and resonance. GUIDs: the groups guidBase + 1 and + 2,
/// the low-pass + 3, snapshot i + 4 + i.
struct MasterMusicRows
{
    std::vector<std::string> snapshotNames;
    /// One row of values per snapshot, all of the same length.
    std::vector<std::vector<float>> snapshotValues;
    bool lowPass = false;
    /// Exposed on Music's volume, unless empty.
    std::string exposedName;
    uint32_t guidBase = 0;
};

inline OrvelGUID MasterMusicGUID(const MasterMusicRows& rows, uint32_t index)
{
    return OrvelGUID(rows.guidBase + index, 0, 0, 0);
}

/// The compiled constant of rows, every block from allocator.
inline audio::mixer::AudioMixerConstant* MakeMasterMusicConstant(kinetra::memory::Allocator& allocator, const MasterMusicRows& rows)
{
    using namespace audio::mixer;
    AudioMixerConstant* c = allocator.Construct<AudioMixerConstant>();
    c->numGroups = 2;
    GroupConstant* groups = MixerItems<GroupConstant>(allocator, 2);
    OrvelGUID* groupGUIDs = MixerItems<OrvelGUID>(allocator, 2);
    for (uint32_t g = 0; g < 2; ++g)
    {
        groups[g].parentConstantIndex = (int32_t)g - 1;
        groups[g].volumeIndex = 2 * g;
        groups[g].pitchIndex = 2 * g + 1;
        groupGUIDs[g] = MasterMusicGUID(rows, g + 1);
    }
    c->groups = groups;
    c->groupGUIDs = groupGUIDs;
    const char names[] = "Master\0Music";
    char* nameBuffer = MixerItems<char>(allocator, sizeof(names));
    std::memcpy(nameBuffer, names, sizeof(names));
    c->groupNameBuffer = nameBuffer;
    c->groupNameBufferLength = sizeof(names);

    if (rows.lowPass)
    {
        c->numEffects = 1;
        EffectConstant* lowPass = MixerItems<EffectConstant>(allocator, 1);
        lowPass->type = FMOD_DSP_TYPE_LOWPASS;
        lowPass->groupConstantIndex = 1;
        lowPass->numParameters = 2;
        uint32_t* parameters = MixerItems<uint32_t>(allocator, 2);
        parameters[0] = 4;
        parameters[1] = 5;
        lowPass->parameterIndices = parameters;
        c->effects = lowPass;
        OrvelGUID* effectGUID = MixerItems<OrvelGUID>(allocator, 1);
        *effectGUID = MasterMusicGUID(rows, 3);
        c->effectGUIDs = effectGUID;
    }

    const uint32_t snapshotCount = (uint32_t)rows.snapshotValues.size();
    c->numSnapshots = snapshotCount;
    SnapshotConstant* snapshots = MixerItems<SnapshotConstant>(allocator, snapshotCount);
    OrvelGUID* snapshotGUIDs = MixerItems<OrvelGUID>(allocator, snapshotCount);
    for (uint32_t i = 0; i < snapshotCount; ++i)
    {
        const std::vector<float>& row = rows.snapshotValues[i];
        if (i < rows.snapshotNames.size())
            snapshots[i].nameHash = GetMixerNameHash(rows.snapshotNames[i].c_str());
        snapshots[i].numValues = (uint32_t)row.size();
        float* values = MixerItems<float>(allocator, row.size());
        std::memcpy(values, row.data(), sizeof(float) * row.size());
        snapshots[i].values = values;
        snapshotGUIDs[i] = MasterMusicGUID(rows, 4 + i);
    }
    c->snapshots = snapshots;
    c->snapshotGUIDs = snapshotGUIDs;

    if (!rows.exposedName.empty())
    {
        c->numExposedParameters = 1;
        uint32_t* exposedNames = MixerItems<uint32_t>(allocator, 1);
        uint32_t* exposedIndices = MixerItems<uint32_t>(allocator, 1);
        *exposedNames = GetMixerNameHash(rows.exposedName.c_str());
        *exposedIndices = 2;
        c->exposedParameterNames = exposedNames;
        c->exposedParameterIndices = exposedIndices;
    }
    return c;
}

/// The mixer asset named name over the constant of rows, with a snapshot
/// asset per snapshot (the first the start) and the group assets Master and
/// Music. produce(classID) makes each object; the mixer is not awake yet.
template<class Produce>
AudioMixer* MakeMasterMusicMixer(const char* name, const MasterMusicRows& rows, Produce produce)
{
    AudioMixer* mixer = static_cast<AudioMixer*>(produce(AudioMixer::GetClassIDStatic()));
    mixer->SetName(name);
    mixer->m_MixerConstant = MakeMasterMusicConstant(mixer->m_Allocator, rows);
    for (size_t i = 0; i < rows.snapshotValues.size(); ++i)
    {
        AudioMixerSnapshot* snapshot = static_cast<AudioMixerSnapshot*>(produce(AudioMixerSnapshot::GetClassIDStatic()));
        snapshot->SetName(i < rows.snapshotNames.size() ? rows.snapshotNames[i].c_str() : "");
        snapshot->m_AudioMixer = mixer;
        snapshot->m_SnapshotID = MasterMusicGUID(rows, 4 + (uint32_t)i);
        mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
    }
    if (!mixer->m_Snapshots.empty())
        mixer->m_StartSnapshot = mixer->m_Snapshots[0];
    const char* const groupNames[] = {"Master", "Music"};
    AudioMixerGroup* groups[2] = {};
    for (uint32_t g = 0; g < 2; ++g)
    {
        groups[g] = static_cast<AudioMixerGroup*>(produce(AudioMixerGroup::GetClassIDStatic()));
        groups[g]->SetName(groupNames[g]);
        groups[g]->m_AudioMixer = mixer;
        groups[g]->m_GroupID = MasterMusicGUID(rows, g + 1);
    }
    groups[0]->m_Children.push_back(PPtr<AudioMixerGroup>(groups[1]));
    mixer->m_MasterGroup = groups[0];
    return mixer;
}

/// The sample game's "SampleMixer" (scene "Audio"): a low-pass on Music,
/// snapshots "Open" (Music at 0 dB, cutoff 22000 Hz, resonance 1) and
/// "Muffled" (Music at -10 dB, cutoff 220 Hz), "MusicVolume" exposed, fixed
/// identities.
inline MasterMusicRows SampleSceneMixerRows()
{
    MasterMusicRows rows;
    rows.snapshotNames = {"Open", "Muffled"};
    rows.snapshotValues = {{0.0f, 1.0f, 0.0f, 1.0f, 22000.0f, 1.0f}, {0.0f, 1.0f, -10.0f, 1.0f, 220.0f, 1.0f}};
    rows.lowPass = true;
    rows.exposedName = "MusicVolume";
    rows.guidBase = 0x5A3D1000u;
    return rows;
}

/// The tests' mixer: snapshots "Open" (every volume 0 dB) and "Muffled"
/// (Music at -10 dB), "MusicVolume" exposed, no effect.
template<class Produce>
AudioMixer* MakeTwoGroupMixer(const char* name, uint32_t guidBase, Produce produce)
{
    MasterMusicRows rows;
    rows.snapshotNames = {"Open", "Muffled"};
    rows.snapshotValues = {{0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, -10.0f, 1.0f}};
    rows.exposedName = "MusicVolume";
    rows.guidBase = guidBase;
    return MakeMasterMusicMixer(name, rows, produce);
}
}
