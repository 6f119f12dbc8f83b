/*
 * Hooks the legacy animation passes into the player loop and updates the registered components
 * from there. Both hooks lead to the same Update, which picks the list from the time manager's
 * state, not from the hook that ran.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationStateNetworkProvider.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
AnimationManager* gAnimationManager = nullptr;

struct LegacyFixedAnimationUpdate
{
    static void Forward()
    {
        if (gAnimationManager != nullptr)
            gAnimationManager->Update();
    }
};

struct LegacyAnimationUpdate
{
    static void Forward()
    {
        if (gAnimationManager != nullptr)
            gAnimationManager->Update();
    }
};
} // namespace

AnimationManager* GetAnimationManager()
{
    return gAnimationManager;
}

AnimationManager::~AnimationManager()
{
    // The nodes are unlinked, not deleted, so none is left tied to a list that is gone.
    m_FrameList.UnlinkAll();
    m_FixedList.UnlinkAll();
}

void AnimationManager::InitializeClass()
{
    // A repeated call keeps the existing manager and its lists.
    if (gAnimationManager == nullptr)
        gAnimationManager = new AnimationManager();
    gPlayerLoopCallbacks.LegacyFixedAnimationUpdate = &LegacyFixedAnimationUpdate::Forward;
    gPlayerLoopCallbacks.LegacyAnimationUpdate = &LegacyAnimationUpdate::Forward;
    InitializeAnimationStateNetworkProvider();
}

void AnimationManager::CleanupClass()
{
    delete gAnimationManager;
    gAnimationManager = nullptr;
    CleanupAnimationStateNetworkProvider();
}

void AnimationManager::Update()
{
    TimeManager* timeManager = GetTimeManagerPtr();
    const double time = timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
    AnimationList& list = timeManager != nullptr && timeManager->IsUsingFixedTimeStep() ? m_FixedList : m_FrameList;

    // Walk a local list: components may leave or join the manager's lists meanwhile.
    AnimationList waiting;
    waiting.append(list);
    while (!waiting.empty())
    {
        ListNode<Animation>& node = *waiting.begin();
        // Relinking before the update takes the node off the local list, so the loop ends, and
        // leaves the component free to unlink itself during its update. One that joins meanwhile
        // waits for the next pass.
        list.push_back(node);
        node.GetData()->UpdateAnimation(time);
    }
}
