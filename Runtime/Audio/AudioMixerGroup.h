#pragma once

// AudioMixerGroup (class 273): one group of a mixer as an asset that sources,
// other mixers and scripts refer to. It carries no mix data: a name, the GUID
// by which the mixer's constant knows the group, the owning mixer and the
// child groups in mixer order.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;

    /// Made from code: a fresh GUID; loaded: the stored one.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    /// Appends this group once per entry of guids equal to its GUID, then
    /// each child the same way (depth first); unresolved children are skipped.
    void GetGroupInGUIDListRecursive(const std::vector<OrvelGUID>& guids, dynamic_array<PPtr<AudioMixerGroup>>& out) const;

    PPtr<AudioMixer> GetAudioMixer() const { return m_AudioMixer; }
    const OrvelGUID& GetGroupID() const { return m_GroupID; }

    dynamic_array<PPtr<AudioMixerGroup>> m_Children;
    PPtr<AudioMixer> m_AudioMixer;
    OrvelGUID m_GroupID;
};
