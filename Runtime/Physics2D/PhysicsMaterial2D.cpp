/*
 * Holds the friction and bounciness of a 2D material; the setters and CheckConsistency share one
 * clamp, and Transfer passes both values by name.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

#include "Runtime/Objects/ObjectImplement.h"

namespace
{
const float kMaxMaterialValue = 100000.0f;
const float kDefaultFriction = 0.4f;
/// Meta flags of both values.
const TransferMetaFlags kMaterialValueFlags = (TransferMetaFlags)0x800;

// Negative values become 0 and large ones stop at the cap: -2 gives 0 and 250000 gives 100000.
float ClampMaterialValue(float value)
{
    return std::min(std::max(value, 0.0f), kMaxMaterialValue);
}
}

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), friction(kDefaultFriction), bounciness(0.0f)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D()
{
}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    friction = kDefaultFriction;
    bounciness = 0.0f;
}

// Transfer and direct writes to the public fields don't clamp, so this brings such values back
// into range.
void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    friction = ClampMaterialValue(friction);
    bounciness = ClampMaterialValue(bounciness);
}

void PhysicsMaterial2D::SetFriction(float value)
{
    friction = ClampMaterialValue(value);
}

void PhysicsMaterial2D::SetBounciness(float value)
{
    bounciness = ClampMaterialValue(value);
}

// The quoted names identify the values in named formats; renaming one breaks its match with stored
// data.
template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The material references no other object.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(friction, "friction", kMaterialValueFlags);
    transfer.Transfer(bounciness, "bounciness", kMaterialValueFlags);
}

IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D, PhysicsMaterial2D)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)
