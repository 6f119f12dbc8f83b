/*
 * Copies the enabled flag, weight and time of an Animation's states to and from plain arrays, and
 * manages the one provider object that does so. Entry i of an array stands for the state at index
 * i, so both sides must have the same states in the same order. Initialization installs the
 * provider through the module interface setter; cleanup destroys it and installs null, after which
 * it can be initialized again.
 */
#include "Runtime/Animation/AnimationStateNetworkProvider.h"

#include <new>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"

int AnimationStateNetworkProvider::GetNetworkAnimationStateCount(Animation& animation)
{
    // GetStateCount builds the states first when needed.
    return animation.GetStateCount();
}

void AnimationStateNetworkProvider::GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* states,
                                                             int count)
{
    // Nothing clamps count here, so it must not exceed what GetNetworkAnimationStateCount gives
    // for the same Animation.
    for (int i = 0; i < count; ++i)
    {
        AnimationState& state = animation.GetStateAtIndex(i);
        states[i].enabled = state.IsEnabled();
        states[i].weight = state.GetWeight();
        states[i].time = (float)state.GetTime();
    }
}

void AnimationStateNetworkProvider::SetNetworkAnimationState(Animation& animation,
                                                             const AnimationStateForNetwork* states, int count)
{
    for (int i = 0; i < count; ++i)
    {
        AnimationState& state = animation.GetStateAtIndex(i);
        state.SetEnabled(states[i].enabled);
        state.SetWeight(states[i].weight);
        state.SetTime(states[i].time);
    }
}

void InitializeAnimationStateNetworkProvider()
{
    // A repeated call keeps the installed provider; replacing it would leak the first allocation.
    if (GetIAnimationStateNetworkProvider() != nullptr)
        return;
    void* memory = ORVEL_MALLOC_ALIGNED(kMemAnimation, sizeof(AnimationStateNetworkProvider), 16);
    SetIAnimationStateNetworkProvider(new (memory) AnimationStateNetworkProvider());
}

void CleanupAnimationStateNetworkProvider()
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider != nullptr)
    {
        // Placement new built the object in raw memory, so the destructor runs by hand before the
        // block goes back under the same label.
        provider->~IAnimationStateNetworkProvider();
        ORVEL_FREE(kMemAnimation, provider);
    }
    SetIAnimationStateNetworkProvider(nullptr);
}
