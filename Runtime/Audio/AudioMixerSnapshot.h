#pragma once

// AudioMixerSnapshot (class 272): one snapshot of a mixer as an asset that
// scripts refer to. The mixer's constant knows it by the CRC-32 of its name.

#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AudioMixer;

class AudioMixerSnapshot : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixerSnapshot() override;

    /// Made from code: a fresh GUID; loaded: the stored one.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PPtr<AudioMixer> GetAudioMixer() const { return m_AudioMixer; }
    const OrvelGUID& GetSnapshotID() const { return m_SnapshotID; }

    PPtr<AudioMixer> m_AudioMixer;
    OrvelGUID m_SnapshotID;
};
