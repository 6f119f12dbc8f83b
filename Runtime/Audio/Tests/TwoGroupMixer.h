#pragma once

// A small mixer asset for tests: the groups Master and Music, the snapshots
// "Open" and "Muffled" and one exposed value, with its compiled constant.

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"

#include <cstring>
#include <new>

namespace audiotest
{
/// count default items from the mixer's allocator, which owns its constant.
template<class T>
T* MixerItems(AudioMixer& mixer, size_t count)
{
    T* items = static_cast<T*>(mixer.m_Allocator.Allocate(sizeof(T) * (count ? count : 1), alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (&items[i]) T();
    return items;
}

/// A mixer named name with the groups Master (GUID base + 1, values 0 and 1)
/// and Music (base + 2, its volume at value 2), the snapshots "Open" (every
/// volume 0 dB) and "Muffled" (Music at -10 dB), "Open" the start, and the
/// exposed "MusicVolume" on Music's volume. produce(classID) makes each object;
/// the mixer is not awake yet.
template<class Produce>
AudioMixer* MakeTwoGroupMixer(const char* name, uint32_t base, Produce produce)
{
    using namespace audio::mixer;
    AudioMixer* mixer = static_cast<AudioMixer*>(produce(AudioMixer::GetClassIDStatic()));
    mixer->SetName(name);
    AudioMixerConstant* c = mixer->m_Allocator.Construct<AudioMixerConstant>();
    c->numGroups = 2;
    GroupConstant* groups = MixerItems<GroupConstant>(*mixer, 2);
    groups[0].parentConstantIndex = -1;
    groups[0].volumeIndex = 0;
    groups[0].pitchIndex = 1;
    groups[1].parentConstantIndex = 0;
    groups[1].volumeIndex = 2;
    groups[1].pitchIndex = 3;
    c->groups = groups;
    OrvelGUID* guids = MixerItems<OrvelGUID>(*mixer, 2);
    guids[0] = OrvelGUID(base + 1, 0, 0, 0);
    guids[1] = OrvelGUID(base + 2, 0, 0, 0);
    c->groupGUIDs = guids;
    const char names[] = "Master\0Music";
    char* buffer = MixerItems<char>(*mixer, sizeof(names));
    std::memcpy(buffer, names, sizeof(names));
    c->groupNameBuffer = buffer;
    c->groupNameBufferLength = sizeof(names);
    c->numSnapshots = 2;
    SnapshotConstant* snapshots = MixerItems<SnapshotConstant>(*mixer, 2);
    const float values[2][4] = {{0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, -10.0f, 1.0f}};
    const char* const snapshotNames[] = {"Open", "Muffled"};
    for (int i = 0; i < 2; ++i)
    {
        snapshots[i].nameHash = GetMixerNameHash(snapshotNames[i]);
        snapshots[i].numValues = 4;
        float* v = MixerItems<float>(*mixer, 4);
        std::memcpy(v, values[i], sizeof(values[i]));
        snapshots[i].values = v;
    }
    c->snapshots = snapshots;
    c->snapshotGUIDs = MixerItems<OrvelGUID>(*mixer, 2);
    c->numExposedParameters = 1;
    uint32_t* exposedNames = MixerItems<uint32_t>(*mixer, 1);
    exposedNames[0] = GetMixerNameHash("MusicVolume");
    uint32_t* exposedIndices = MixerItems<uint32_t>(*mixer, 1);
    exposedIndices[0] = 2;
    c->exposedParameterNames = exposedNames;
    c->exposedParameterIndices = exposedIndices;
    mixer->m_MixerConstant = c;

    for (int i = 0; i < 2; ++i)
    {
        AudioMixerSnapshot* snapshot = static_cast<AudioMixerSnapshot*>(produce(AudioMixerSnapshot::GetClassIDStatic()));
        snapshot->SetName(snapshotNames[i]);
        snapshot->m_AudioMixer = mixer;
        mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
    }
    mixer->m_StartSnapshot = mixer->m_Snapshots[0];
    AudioMixerGroup* groupObjects[2] = {};
    const char* const groupNames[] = {"Master", "Music"};
    for (int i = 0; i < 2; ++i)
    {
        groupObjects[i] = static_cast<AudioMixerGroup*>(produce(AudioMixerGroup::GetClassIDStatic()));
        groupObjects[i]->SetName(groupNames[i]);
        groupObjects[i]->m_AudioMixer = mixer;
        groupObjects[i]->m_GroupID = guids[i];
    }
    groupObjects[0]->m_Children.push_back(PPtr<AudioMixerGroup>(groupObjects[1]));
    mixer->m_MasterGroup = groupObjects[0];
    return mixer;
}
}
