#pragma once

// The animation module's face to the other modules: the IAnimation
// implementation it installs at module initialisation.

#include "Runtime/Player/Settings/ModuleInterfaces.h"

/// The IAnimation of this program. It holds no data; bindings registered
/// through it land in the generic binding cache.
class KinetraAnimation : public IAnimation
{
public:
    /// False: the Animator (class 95) has no skeleton pose to map onto yet.
    bool PathHashesToIndices(Orvel::Component& animator, const uint32_t* pathHashes, size_t count,
                             uint16_t* indices) override;
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding) override;
};
