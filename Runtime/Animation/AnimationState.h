#pragma once

// A legacy animation state: one clip played by an Animation component. Its
// script face is a tracked wrapper that the state keeps and makes on first use.

#include "Runtime/Mono/ScriptingUtility.h"

class AnimationState : public TrackedReferenceBase
{
};
