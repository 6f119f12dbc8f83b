#pragma once

#include "Runtime/Objects/NamedObject.h"

/// The friction and bounciness that 2D colliders give their fixtures (class 62).
class PhysicsMaterial2D : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    void Reset() override;
    void CheckConsistency() override;

    float GetFriction() const { return friction; }
    /// Stores the friction clamped to [0, 100000]; fixtures keep theirs until rebuilt.
    void SetFriction(float value);
    float GetBounciness() const { return bounciness; }
    /// Stores the bounciness clamped to [0, 100000].
    void SetBounciness(float value);

    float friction;
    float bounciness;
};
