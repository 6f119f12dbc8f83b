#pragma once

// The audio mixer (class 240) as the audio manager sees it: a node of the
// manager's registry of awake mixers and the calls the manager fans out (the
// per-frame update, group set-up, play-mode changes, memory release, clean-up
// of mixers routed into another). The mixer asset completes this class in
// place.

#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"

class AudioMixer
{
public:
    static constexpr ClassIDType GetClassIDStatic() { return ClassTraits_AudioMixer::kClassID; }

    AudioMixer() : m_Node(this) {}
    virtual ~AudioMixer() { m_Node.RemoveFromList(); }
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    virtual void Update(float deltaTime) { (void)deltaTime; }
    virtual void SetupGroups() {}
    virtual void CleanupMemory() {}
    /// Releases the mixer's kit graph and its runtime data.
    virtual void Cleanup() {}
    virtual void OnEnterPlayModePreStart() {}
    virtual void OnExitPlayMode() {}

    /// The mixer that owns the group this mixer outputs into and that group's
    /// GUID, with the group resolved through the instance-ID map or loaded;
    /// false when m_OutputGroup names no group (or a group without a mixer).
    virtual bool ResolveOutputGroup(AudioMixer** owner, OrvelGUID* groupID) const
    {
        (void)owner;
        (void)groupID;
        return false;
    }

    ListNode<AudioMixer> m_Node;
    /// Group of another mixer this mixer's master outputs into; null means the
    /// manager's "FX_UseVol" group.
    PPtr<AudioMixerGroup> m_OutputGroup;
};
