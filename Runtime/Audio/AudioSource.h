#pragma once

// AudioSource as the sound layer and the audio manager see it: the channels
// it plays through, its two registry nodes and the per-frame hooks the
// manager drives. The complete source replaces this in place.

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Utilities/WeakPtr.h"
#include "Runtime/Objects/LinkedList.h"

#include <algorithm>
#include <vector>

class SoundChannelInstance;

class AudioSource
{
public:
    /// The node of the audio manager's scheduled sources, with the time asked for.
    struct ScheduledNode : ListNode<AudioSource>
    {
        explicit ScheduledNode(AudioSource* source = nullptr) : ListNode<AudioSource>(source) {}
        double time = 0.0;
    };

    AudioSource() : m_Node(this), m_ScheduledNode(this) {}
    virtual ~AudioSource()
    {
        m_Node.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }

    /// Forgets channel: the main channel (which also leaves the schedule) or a one-shot.
    void UnbindFromChannelInstance(const WeakPtr<SoundChannelInstance>& channel);

    // What the audio manager drives each frame.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void UpdateParameters() {}
    virtual void UpdatePauseState() {}
    virtual bool IsPlaying() const;
    /// Stops the main channel (with stopOneShots the one-shots too) and leaves the manager.
    virtual void Stop(bool stopOneShots);

    SoundChannel m_Channel;
    std::vector<WeakPtr<SoundChannelInstance>> m_Channels;  // one-shots
    bool m_HasScheduledStartDelay = false;
    ListNode<AudioSource> m_Node;
    ScheduledNode m_ScheduledNode;
};
