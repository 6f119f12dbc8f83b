#pragma once

#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

/// Decides which fixture pairs may touch: body types and triggers, enabled
/// colliders, the layer matrix or an effector's collider mask, and the
/// manager's ignored collider pairs.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};
