/*
 * Holds the spring settings as fields and drives a PhysX distance joint with them. Each setter
 * clamps its value, stores it, and forwards it only when m_Joint exists, so settings made earlier
 * wait in the fields until Create applies them all. Create can run again on an existing joint,
 * which it then updates in place. CheckConsistency applies the same limits as the setters to
 * fields that were written directly.
 */
#include "Runtime/Physics/SpringJoint.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace physx;

namespace Orvel
{
namespace
{
const TransferMetaFlags kSpringFieldFlags = (TransferMetaFlags)0x800;
// Keeps the tolerance above zero: a request for 0 is stored as 1e-20.
const float kSpringMinTolerance = 1e-20f;

// The cast is unchecked. It holds because Create fills m_Joint from PxDistanceJointCreate.
PxDistanceJoint* AsSpringDistanceJoint(PxJoint* joint)
{
    return static_cast<PxDistanceJoint*>(joint);
}
}

// The constructor gives the fields their Reset values.
SpringJoint::SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_MinDistance(0.0f), m_MaxDistance(0.0f), m_Spring(10.0f), m_Damper(0.2f), m_Tolerance(0.025f)
{
}

SpringJoint::~SpringJoint() {}

void SpringJoint::Reset()
{
    Super::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.0f;
    m_Spring = 10.0f;
    m_Damper = 0.2f;
    m_Tolerance = 0.025f;
}

void SpringJoint::CheckConsistency()
{
    Super::CheckConsistency();
    m_Spring = JointClamp(m_Spring, 0.0f, kJointClampMaximum);
    m_Damper = JointClamp(m_Damper, 0.0f, kJointClampMaximum);
    m_MinDistance = JointClamp(m_MinDistance, 0.0f, kJointClampMaximum);
    m_MaxDistance = JointClamp(m_MaxDistance, 0.0f, kJointClampMaximum);
    m_Tolerance = JointClamp(m_Tolerance, kSpringMinTolerance, kJointClampMaximum);
}

void SpringJoint::ApplySetupAxesToDesc(int frameFlags)
{
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(frameFlags);
}

// The clamped value is what gets stored and sent, so SetSpring(-5) leaves both GetSpring and the
// joint at 0.
void SpringJoint::SetSpring(float spring)
{
    m_Spring = JointClamp(spring, 0.0f, kJointClampMaximum);
    if (m_Joint != nullptr)
        AsSpringDistanceJoint(m_Joint)->setStiffness(m_Spring);
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = JointClamp(damper, 0.0f, kJointClampMaximum);
    if (m_Joint != nullptr)
        AsSpringDistanceJoint(m_Joint)->setDamping(m_Damper);
}

void SpringJoint::SetTolerance(float tolerance)
{
    m_Tolerance = JointClamp(tolerance, kSpringMinTolerance, kJointClampMaximum);
    if (m_Joint != nullptr)
        AsSpringDistanceJoint(m_Joint)->setTolerance(m_Tolerance);
}

// Either distance setter sends both limits, since WriteDistance works on the pair.
void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = JointClamp(distance, 0.0f, kJointClampMaximum);
    if (m_Joint != nullptr)
        WriteDistance();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = JointClamp(distance, 0.0f, kJointClampMaximum);
    if (m_Joint != nullptr)
        WriteDistance();
}

void SpringJoint::WriteDistance()
{
    PxDistanceJoint* joint = AsSpringDistanceJoint(m_Joint);
    if (m_MaxDistance > joint->getMinDistance())
    {
        joint->setMinDistance(m_MinDistance);
        joint->setMaxDistance(m_MaxDistance);
    }
    else
    {
        joint->setMaxDistance(m_MaxDistance);
        joint->setMinDistance(m_MinDistance);
    }
}

// Makes the joint if there is none, then writes all the settings. When the actors cannot be found
// or PhysX returns no joint, it leaves early with m_Joint null, and the setters go on changing
// just the fields.
void SpringJoint::Create()
{
    if (m_Joint == nullptr)
    {
        PxRigidActor *actor0, *actor1;
        if (!GetJointCreationActors(*this, actor0, actor1))
            return;
        m_Joint = PxDistanceJointCreate(*GetDynamicsSDK(), actor0, PxTransform(), actor1, PxTransform());
        if (m_Joint == nullptr)
            return;
    }
    PxDistanceJoint* joint = AsSpringDistanceJoint(m_Joint);
    joint->setStiffness(m_Spring);
    joint->setDamping(m_Damper);
    joint->setTolerance(m_Tolerance);
    WriteDistance();
    // PhysX ignores the limits and the spring values written above unless their flags are on.
    // Or-ing with the current flags keeps whatever else is set on the joint.
    joint->setDistanceJointFlags(joint->getDistanceJointFlags() | PxDistanceJointFlag::eMAX_DISTANCE_ENABLED |
                                 PxDistanceJointFlag::eMIN_DISTANCE_ENABLED | PxDistanceJointFlag::eSPRING_ENABLED);
    FinalizeCreate(false);
}

// The order of the calls is the order of the stored data: the shared joint fields come first and
// last, with the spring's own between them. Reordering them would make streamed data that was
// written earlier read into the wrong fields.
template<class TransferFunction>
void SpringJoint::Transfer(TransferFunction& transfer)
{
    JointTransferPreNoAxis(transfer);
    transfer.Transfer(m_Spring, "m_Spring", kSpringFieldFlags);
    transfer.Transfer(m_Damper, "m_Damper", kSpringFieldFlags);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kSpringFieldFlags);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kSpringFieldFlags);
    transfer.Transfer(m_Tolerance, "m_Tolerance", kSpringFieldFlags);
    JointTransferPost(transfer);
}
} // namespace Orvel

IMPLEMENT_OBJECT_CLASS(Orvel::SpringJoint, SpringJoint)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::SpringJoint)
