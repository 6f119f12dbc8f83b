#pragma once

// The reverb zone (class 167) as the audio manager sees it: a node of the
// manager's registry of enabled zones and the calls the manager makes (the
// per-frame update, the kit objects' release and re-creation across a
// restart). The reverb zone component completes this class in place.

#include "Runtime/Objects/LinkedList.h"

class AudioReverbZone
{
public:
    AudioReverbZone() : m_Node(this) {}
    virtual ~AudioReverbZone() { m_Node.RemoveFromList(); }
    AudioReverbZone(const AudioReverbZone&) = delete;
    AudioReverbZone& operator=(const AudioReverbZone&) = delete;

    virtual void Update() {}
    virtual void Init() {}
    virtual void Cleanup() {}

    ListNode<AudioReverbZone> m_Node;
};
