#pragma once

// AudioMixer (class 240): the asset a game routes sound through. Its compiled
// constant is read with the asset; its runtime memory (the kit graph and the
// mix values) is built on first use and updated every frame by the audio
// manager, which keeps the awake mixers in a registry. Sources ask it for the
// channel group of their output group, other mixers output into its groups,
// and scripts move it between snapshots and override its exposed values.

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <string>

namespace FMOD
{
class ChannelGroup;
}
namespace audio
{
namespace mixer
{
struct AudioMixerConstant;
struct AudioMixerMemory;
}
}

class AudioMixer : public NamedObject
{
    DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioMixer() override;

    void MainThreadCleanup() override;
    /// Joins the audio manager's registry.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// An unresolvable start snapshot becomes the first snapshot.
    void CheckConsistency() override;
    void Reset() override;

    virtual void UpdateCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot) { (void)snapshot; }
    /// Overrides the exposed parameter name; false (with a warning) for an unknown name.
    virtual bool SetFloat(const char* name, float value);
    virtual bool ClearFloat(const char* name);
    virtual bool AllowSnapshotTransitionsFromAPI() { return true; }
    virtual void OnEditingInPlayModeChanged() {}
    virtual int GetInitialSnapshotIndex();
    virtual void OnRuntimeChanged() {}
    virtual void OnEnterPlayModePreStart();
    virtual void OnExitPlayMode();
    /// The player never compiles a constant: it only comes from the file.
    virtual audio::mixer::AudioMixerConstant* BuildMixerConstant() { return nullptr; }

    /// The per-frame step.
    virtual void Update(float deltaTime);
    /// Hangs the master channel group under the output group (or "FX_UseVol").
    virtual void SetupGroups();
    /// Drops the runtime memory; the next use rebuilds it.
    virtual void CleanupMemory();
    /// Drops the memory and the constant, and the mixers that output into this one.
    virtual void Cleanup();
    /// The mixer that owns the output group and that group's GUID; false when
    /// the output names no group or a group without a mixer.
    virtual bool ResolveOutputGroup(AudioMixer** owner, OrvelGUID* groupID) const;

    /// Builds the runtime memory when there is none; false (after "Mixer is
    /// not initialized" from the callers) when it cannot be built.
    bool EnsureValidRuntime();
    bool EnsureValidConstant();
    FMOD::ChannelGroup* GetFMODChannelGroup(const OrvelGUID& groupGUID);
    void ReassignAllChannelGroups();
    /// Wakes this mixer and every mixer it outputs into.
    void ResumeProcessing();
    bool IsSuspended();
    bool GetFloat(const char* name, float* out);

    void TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot, float time);
    void SetCurrentSnapshot(PPtr<AudioMixerSnapshot> snapshot);
    void SetWeightedMix(const dynamic_array<PPtr<AudioMixerSnapshot>>& snapshots, const float* weights, float time);
    /// The snapshot's index by its name; 0 (with an error) when the constant has no such name.
    int GetSnapshotIndex(AudioMixerSnapshot& snapshot);
    PPtr<AudioMixerSnapshot> FindSnapshotFromName(const char* name) const;

    void FindGroupsWithPartialPath(const char* subPath, dynamic_array<PPtr<AudioMixerGroup>>& out);
    std::string GetGroupNameFromGUID(const OrvelGUID& guid);
    std::string GetGroupPathFromGUID(const OrvelGUID& guid);

    /// Routes the master into group unless that makes a loop of mixers.
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    /// True when group's mixer is mixer or outputs (through others) into it.
    static bool CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group);
    void UpdateMuteSolo();
    void UpdateBypass();
    bool PatchLiveLinkValue(uint32_t snapshotIndex, uint32_t valueIndex, float value);

    audio::mixer::AudioMixerConstant* GetMixerConstant() const { return m_MixerConstant; }
    audio::mixer::AudioMixerMemory* GetMixerMemory() const { return m_MixerMemory; }

    kinetra::memory::KinetraAllocator m_Allocator;
    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    audio::mixer::AudioMixerConstant* m_MixerConstant;
    audio::mixer::AudioMixerMemory* m_MixerMemory;
    /// The link in the audio manager's registry.
    ListNode<AudioMixer> m_Node;
    /// Group of another mixer this mixer's master outputs into; null means the
    /// manager's "FX_UseVol" group.
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold;
    bool m_EnableSuspend;

private:
    void DestroyConstant();
};
