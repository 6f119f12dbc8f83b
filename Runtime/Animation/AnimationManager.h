#pragma once

// Keeps the legacy Animation components in two lists and updates one of them
// in each legacy animation pass: the physics list in fixed steps, the frame
// list once per frame.

#include "Runtime/Objects/LinkedList.h"

class Animation;

class AnimationManager
{
public:
    typedef List<ListNode<Animation> > AnimationList;

    AnimationManager() {}
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    /// Creates the manager and points player-loop hooks 9 and 10 at it.
    static void InitializeClass();
    /// Destroys the manager; the hooks stay set and then do nothing.
    static void CleanupClass();

    /// Updates the fixed list inside a fixed step, else the frame list, with the current time.
    void Update();

    AnimationList& GetFrameList() { return m_FrameList; }
    AnimationList& GetFixedList() { return m_FixedList; }

private:
    AnimationList m_FrameList;
    AnimationList m_FixedList;
};

/// The manager, or null before class initialisation and after clean-up.
AnimationManager* GetAnimationManager();
