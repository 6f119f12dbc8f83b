/*
 * Ties two bodies together with a PhysX fixed joint, leaving frames, flags and actor changes to
 * Joint::FinalizeCreate.
 */
#include "Runtime/Physics/FixedJoint.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

using namespace physx;

namespace Orvel
{
FixedJoint::FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

FixedJoint::~FixedJoint() {}

void FixedJoint::Reset()
{
    Super::Reset();
    // Joint::Reset may put the anchor at the top of the object's bounds, so it is moved back to
    // the origin afterwards.
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
}

void FixedJoint::ApplySetupAxesToDesc(int frameFlags)
{
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(frameFlags);
}

void FixedJoint::Create()
{
    // An existing layer joint is kept, since FinalizeCreate gives it the bodies' current actors.
    if (m_Joint == nullptr)
    {
        PxRigidActor *actor0, *actor1;
        if (!GetJointCreationActors(*this, actor0, actor1))
            return;
        // These frames are provisional: m_NeedsSetupAxes is set for a first joint, so
        // FinalizeCreate writes the real ones.
        m_Joint = PxFixedJointCreate(*GetDynamicsSDK(), actor0, PxTransform(), actor1, PxTransform());
    }
    FinalizeCreate(false);
}

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Orvel::Component::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", (TransferMetaFlags)0x800);
    JointTransferPost(transfer);
}
} // namespace Orvel

IMPLEMENT_OBJECT_CLASS(Orvel::FixedJoint, FixedJoint)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::FixedJoint)
