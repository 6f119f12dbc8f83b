#pragma once

// The root motion an Animator hands to the physics components of its game
// object with kAnimatorMoveBuiltin, before it would move the transform itself.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct RootMotionData
{
    /// World-space displacement of the root over the current step.
    Vector3f deltaPosition;
    /// World rotation the root should have at the end of the step.
    Quaternionf targetRotation;
    /// 0..1: the share of the body's own vertical motion (and of gravity) that
    /// survives the root motion.
    float gravityWeight = 0.0f;
    /// Set by the receiver that applied the motion; false when sent.
    bool didApply = false;
};
