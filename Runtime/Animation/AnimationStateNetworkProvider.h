#pragma once

// The legacy network layer's access to the states of an Animation: the
// enabled flag, weight and time of each state, read and written in the
// component's state order.

#include "Runtime/Settings/ModuleInterfaces.h"

class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetNetworkAnimationStateCount(Animation& animation) override;
    void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* states, int count) override;
    void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* states, int count) override;
};

/// Creates the provider and installs it (SetIAnimationStateNetworkProvider).
void InitializeAnimationStateNetworkProvider();
/// Frees the installed provider and installs null.
void CleanupAnimationStateNetworkProvider();
