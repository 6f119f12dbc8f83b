#pragma once

// The fixed joint (class 138): holds the connected body (or the world) in the
// placement it has when the joint is created, on a fixed layer joint. Its
// stored form leaves out anchors and axis: a loaded one anchors at the own
// body's origin.

#include "Runtime/Physics/Joint.h"

namespace Orvel
{
class FixedJoint : public Joint
{
    DECLARE_OBJECT_CLASS(FixedJoint, Orvel::Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~FixedJoint() override;

    void Reset() override;
    void Create() override;
    void ApplySetupAxesToDesc(int frameFlags) override;
};
} // namespace Orvel
