#pragma once

// AudioListener as the audio manager sees it: its registry node and the
// per-frame hooks. The complete listener replaces this in place.

#include "Runtime/Objects/LinkedList.h"

class AudioListener
{
public:
    AudioListener() : m_Node(this) {}
    virtual ~AudioListener() { m_Node.RemoveFromList(); }

    virtual void Update() {}
    virtual void FixedUpdate() {}

    ListNode<AudioListener> m_Node;
};
