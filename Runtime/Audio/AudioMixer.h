#pragma once

// The audio mixer (class 240) as the audio manager sees it: a node of the
// manager's registry of awake mixers and the calls the manager fans out (the
// per-frame update, group set-up, play-mode changes, memory release). The
// mixer asset completes this class in place.

#include "Runtime/Objects/LinkedList.h"

class AudioMixer
{
public:
    AudioMixer() : m_Node(this) {}
    virtual ~AudioMixer() { m_Node.RemoveFromList(); }
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    virtual void Update(float deltaTime) { (void)deltaTime; }
    virtual void SetupGroups() {}
    virtual void CleanupMemory() {}
    virtual void OnEnterPlayModePreStart() {}
    virtual void OnExitPlayMode() {}

    ListNode<AudioMixer> m_Node;
};
