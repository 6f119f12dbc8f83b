#pragma once

// The animation module's face to the other modules: the IAnimation
// implementation it installs at module initialisation.

#include "Runtime/Settings/ModuleInterfaces.h"

/// The IAnimation of this program. It holds no data; bindings registered
/// through it land in the generic binding cache.
class KinetraAnimation : public IAnimation
{
public:
    /// The Animator's avatar skeleton nodes of the bone path hashes; false (nothing
    /// written) while it has its transforms, or without an avatar skeleton, and
    /// false with the error at the first hash the skeleton lacks (written 0xFFFF).
    bool PathHashesToIndices(Orvel::Component& animator, const uint32_t* pathHashes, size_t count,
                             uint16_t* indices) override;
    /// The Animator's own fence of its global-space skeleton pose.
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvel::Component* animator) override;
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding) override;
};
