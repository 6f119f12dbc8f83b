/*
 * Keeps the settings of a joint with limited twist and swing and writes them to a PhysX D6 joint.
 * The limit, spring and projection setters store the value, clamp it where it has a range, and
 * pass it on if m_Joint exists; otherwise the stored value waits for Create. Create makes the
 * joint when there is none, locks the linear axes and runs the same setters over the stored
 * fields. Low and high twist share one limit pair and both swings share one cone, so a setter
 * reads the joint's current limit, changes its own part and writes the whole back.
 */
#include "Runtime/Physics/CharacterJoint.h"

#include <algorithm>

#include "Runtime/Math/VectorOps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

using namespace physx;

namespace Orvel
{
namespace
{
// Staying below 180 degrees keeps a swing angle under pi, which a PhysX limit cone requires.
const float kCharacterLimitDegrees = 177.0f;
const float kCharacterMinSwing = 3.0f;
const float kCharacterHalfPi = 1.5707964f;

void ClampCharacterCommon(SoftJointLimit& limit)
{
    limit.bounciness = JointClamp(limit.bounciness, 0.0f, 1.0f);
    limit.contactDistance = JointClamp(limit.contactDistance, 0.0f, kJointClampMaximum);
}

void ClampCharacterSwing(SoftJointLimit& limit)
{
    ClampCharacterCommon(limit);
    if (limit.limit != 0.0f)
        limit.limit = JointClamp(limit.limit, kCharacterMinSwing, kCharacterLimitDegrees);
}

void ClampCharacterSpring(SoftJointLimitSpring& spring)
{
    spring.spring = JointClamp(spring.spring, 0.0f, kJointClampMaximum);
    spring.damper = JointClamp(spring.damper, 0.0f, kJointClampMaximum);
}

float ClampCharacterTwist(float degrees)
{
    return JointClamp(degrees, -kCharacterLimitDegrees, kCharacterLimitDegrees);
}

// The downcast relies on Create, which makes m_Joint with PxD6JointCreate. Callers check for null
// before they use the result.
PxD6Joint* AsCharacterD6(PxJoint* joint)
{
    return static_cast<PxD6Joint*>(joint);
}
}

// The starting limits are not set here but in Reset, which also replaces the zero projection
// tolerances.
CharacterJoint::CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SwingAxis(0.0f, 1.0f, 0.0f), m_EnableProjection(false), m_ProjectionDistance(0.0f), m_ProjectionAngle(0.0f)
{
}

CharacterJoint::~CharacterJoint() {}

void CharacterJoint::Reset()
{
    Super::Reset();
    m_TwistLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = SoftJointLimit();
    m_LowTwistLimit.limit = -20.0f;
    m_HighTwistLimit = SoftJointLimit();
    m_HighTwistLimit.limit = 70.0f;
    m_SwingLimitSpring = SoftJointLimitSpring();
    m_Swing1Limit = SoftJointLimit();
    m_Swing1Limit.limit = 40.0f;
    m_Swing2Limit = m_Swing1Limit;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
}

void CharacterJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampCharacterCommon(m_LowTwistLimit);
    // The high limit is clamped here as well because its own field is only clamped below. A low
    // end above the high end is pulled down to it: low 100 with high 70 gives 70, and low 200 with
    // high 190 gives 177 for both.
    m_LowTwistLimit.limit = std::min(ClampCharacterTwist(m_LowTwistLimit.limit), ClampCharacterTwist(m_HighTwistLimit.limit));
    ClampCharacterCommon(m_HighTwistLimit);
    m_HighTwistLimit.limit = ClampCharacterTwist(m_HighTwistLimit.limit);
    ClampCharacterSwing(m_Swing1Limit);
    ClampCharacterSwing(m_Swing2Limit);
    ClampCharacterSpring(m_TwistLimitSpring);
    ClampCharacterSpring(m_SwingLimitSpring);
    m_ProjectionDistance = JointClamp(m_ProjectionDistance, 0.0f, kJointClampMaximum);
    m_ProjectionAngle = JointClamp(m_ProjectionAngle, 0.0f, 180.0f);
}

// Works on copies, so the stored axes keep the values the user gave, even when they are neither
// unit length nor perpendicular.
void CharacterJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // A near-zero axis has no direction to normalize, so local x stands in for it.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f n = m_SwingAxis;
    OrthoNormalize(&a, &n);
    const Transform& transform = GetGameObject().GetComponentTransform();
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(a);
    normal = transform.TransformDirection(n);
}

void CharacterJoint::ApplySetupAxesToDesc(int frameFlags)
{
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(frameFlags);
}

// Only the rotation of the joint frames depends on the swing axis, so the anchors are not set up
// again. On an inactive object the axis is just stored.
void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(kJointFrameRotations);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    ClampCharacterCommon(m_LowTwistLimit);
    // The low end gives way here: with high at 70, asking for 90 stores 70, and the equal ends
    // then lock the twist below.
    m_LowTwistLimit.limit = std::min(ClampCharacterTwist(m_LowTwistLimit.limit), ClampCharacterTwist(m_HighTwistLimit.limit));
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsCharacterD6(m_Joint);
    PxJointAngularLimitPair pair = d6->getTwistLimit();
    pair.restitution = m_LowTwistLimit.bounciness;
    // The new end has to be in the pair before the contact distance is worked out, since that uses
    // the width of the range: -20 to 70 degrees is about 1.571 radians.
    pair.lower = JointDegreesToRadians(m_LowTwistLimit.limit);
    pair.contactDistance = JointContactDistance(m_LowTwistLimit.contactDistance, m_LowTwistLimit.bounciness, pair.upper - pair.lower, false);
    // An earlier call may have locked the axis, so it is opened first and locked again only if the
    // ends still meet.
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setTwistLimit(pair);
    if (pair.upper == pair.lower)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    ClampCharacterCommon(m_HighTwistLimit);
    // Mirror of SetLowTwistLimit: the end being set gives way, so with low at -20 a high of -50
    // becomes -20. Bounciness and contact distance belong to the shared pair, so the values of the
    // later of the two calls are the ones the joint holds.
    m_HighTwistLimit.limit = std::max(ClampCharacterTwist(m_HighTwistLimit.limit), ClampCharacterTwist(m_LowTwistLimit.limit));
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsCharacterD6(m_Joint);
    PxJointAngularLimitPair pair = d6->getTwistLimit();
    pair.restitution = m_HighTwistLimit.bounciness;
    pair.upper = JointDegreesToRadians(m_HighTwistLimit.limit);
    pair.contactDistance = JointContactDistance(m_HighTwistLimit.contactDistance, m_HighTwistLimit.bounciness, pair.upper - pair.lower, false);
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setTwistLimit(pair);
    if (pair.upper == pair.lower)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);
}

// Needs a joint; both callers check for one. The swing that is not being set keeps the angle
// already in the cone.
void CharacterJoint::WriteSwingLimit(const SoftJointLimit& limit, bool first)
{
    PxD6Joint* d6 = AsCharacterD6(m_Joint);
    PxJointLimitCone cone = d6->getSwingLimit();
    cone.restitution = limit.bounciness;
    // A cone angle must be greater than zero, so a locked swing gets a quarter turn as a valid
    // filler; the eLOCKED motion below is what holds the axis.
    const float angle = limit.limit == 0.0f ? kCharacterHalfPi : JointDegreesToRadians(limit.limit);
    (first ? cone.yAngle : cone.zAngle) = angle;
    // The narrower of the two angles counts. With swing 1 at 0 and swing 2 at 40 degrees, this is
    // min(1.571, 0.698) = 0.698.
    cone.contactDistance = JointContactDistance(limit.contactDistance, limit.bounciness, std::min(cone.yAngle, cone.zAngle), false);
    const PxD6Axis::Enum axis = first ? PxD6Axis::eSWING1 : PxD6Axis::eSWING2;
    d6->setMotion(axis, PxD6Motion::eLIMITED);
    d6->setSwingLimit(cone);
    if (limit.limit == 0.0f)
        d6->setMotion(axis, PxD6Motion::eLOCKED);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    m_Swing1Limit = limit;
    ClampCharacterSwing(m_Swing1Limit);
    if (m_Joint != nullptr)
        WriteSwingLimit(m_Swing1Limit, true);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    m_Swing2Limit = limit;
    ClampCharacterSwing(m_Swing2Limit);
    if (m_Joint != nullptr)
        WriteSwingLimit(m_Swing2Limit, false);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& spring)
{
    m_TwistLimitSpring = spring;
    ClampCharacterSpring(m_TwistLimitSpring);
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsCharacterD6(m_Joint);
    PxJointAngularLimitPair pair = d6->getTwistLimit();
    pair.stiffness = m_TwistLimitSpring.spring;
    pair.damping = m_TwistLimitSpring.damper;
    // The pair has one contact distance for both ends; here it is derived again from the low
    // limit's value, with the restitution and range the joint holds now. This is why Create calls
    // this after both twist limits.
    pair.contactDistance = JointContactDistance(m_LowTwistLimit.contactDistance, pair.restitution, pair.upper - pair.lower, false);
    d6->setTwistLimit(pair);
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& spring)
{
    m_SwingLimitSpring = spring;
    ClampCharacterSpring(m_SwingLimitSpring);
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsCharacterD6(m_Joint);
    // Starting from the joint's own cone keeps the angles, restitution and contact distance that
    // WriteSwingLimit put there.
    PxJointLimitCone cone = d6->getSwingLimit();
    cone.stiffness = m_SwingLimitSpring.spring;
    cone.damping = m_SwingLimitSpring.damper;
    d6->setSwingLimit(cone);
}

void CharacterJoint::SetEnableProjection(bool value)
{
    m_EnableProjection = value;
    // Projection can be switched at any time; the two tolerances are separate joint settings and
    // stay as they are.
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(PxConstraintFlag::ePROJECTION, value);
}

void CharacterJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = JointClamp(distance, 0.0f, 3.4028235e38f);
    if (m_Joint != nullptr)
        AsCharacterD6(m_Joint)->setProjectionLinearTolerance(m_ProjectionDistance);
}

void CharacterJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = JointClamp(degrees, 0.0f, 180.0f);
    if (m_Joint != nullptr)
        AsCharacterD6(m_Joint)->setProjectionAngularTolerance(JointDegreesToRadians(m_ProjectionAngle));
}

// Can be called again: an existing joint is kept and only has its settings rewritten. If the
// actors or the joint cannot be had, m_Joint stays null and the stored settings are untouched.
void CharacterJoint::Create()
{
    if (m_Joint == nullptr)
    {
        PxRigidActor *actor0, *actor1;
        if (!GetJointCreationActors(*this, actor0, actor1))
            return;
        m_Joint = PxD6JointCreate(*GetDynamicsSDK(), actor0, PxTransform(), actor1, PxTransform());
        if (m_Joint == nullptr)
            return;
        if (PhysicsManager::GetPvdVisualizeConstraints())
            m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, true);
    }
    PxD6Joint* d6 = AsCharacterD6(m_Joint);
    d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
    d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
    // The angular axes start as limited; the limit setters below lock those whose range is empty.
    d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLIMITED);
    d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLIMITED);
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    d6->setProjectionAngularTolerance(JointDegreesToRadians(m_ProjectionAngle));
    d6->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_EnableProjection);
    // The low call still sees the upper end the joint held before, so a lock it sets may be
    // premature; the high call then sees both stored ends and decides again.
    SetLowTwistLimit(m_LowTwistLimit);
    SetHighTwistLimit(m_HighTwistLimit);
    SetSwing1Limit(m_Swing1Limit);
    SetSwing2Limit(m_Swing2Limit);
    SetTwistLimitSpring(m_TwistLimitSpring);
    SetSwingLimitSpring(m_SwingLimitSpring);
    FinalizeCreate(false);
}

// Version 1 kept limit and spring in one record per limit; a record the data
// lacks leaves the fields it would fill as they are.
template<class TransferFunction>
void CharacterJoint::TransferOldLimits(TransferFunction& transfer)
{
    SoftJointLimit* limits[4] = {&m_LowTwistLimit, &m_HighTwistLimit, &m_Swing1Limit, &m_Swing2Limit};
    const char* names[4] = {"m_LowTwistLimit", "m_HighTwistLimit", "m_Swing1Limit", "m_Swing2Limit"};
    SoftJointLimitSpring* springs[2] = {&m_TwistLimitSpring, &m_SwingLimitSpring};
    // Group 0 covers records 0 and 1, the twist limits, and group 1 covers records 2 and 3, the
    // swings. Each group ends up with a single spring.
    for (int group = 0; group < 2; ++group)
    {
        bool any = false;
        SoftJointLimitSpring spring;
        for (int i = group * 2; i < group * 2 + 2; ++i)
        {
            SoftJointLimit_Orvel4 old;
            transfer.Transfer(old, names[i]);
            if (!transfer.DidReadLastProperty())
                continue;
            limits[i]->limit = old.limit;
            limits[i]->bounciness = old.bounciness;
            limits[i]->contactDistance = 0.0f;
            // The stiffer record wins, with spring and damper compared separately: 10 and 2 beside
            // 30 and 1 give 30 and 2. The first record found is copied, so the defaults of the
            // local spring never take part.
            spring.spring = any ? std::max(spring.spring, old.spring) : old.spring;
            spring.damper = any ? std::max(spring.damper, old.damper) : old.damper;
            any = true;
        }
        // With neither record present, the group's spring keeps its current value.
        if (any)
            *springs[group] = spring;
    }
}

template<class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    JointTransferPre(transfer);
    transfer.Transfer(m_SwingAxis, "m_SwingAxis", (TransferMetaFlags)0x200000);
    bool converted = false;
    // Only a reader that has a type tree compiles the version check; the other transfers go
    // straight to the current layout.
    if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
    {
        if (transfer.IsOldVersion(1))
        {
            TransferOldLimits(transfer);
            converted = true;
        }
    }
    // Both versions use the same four limit names for different records, so converted data must
    // not be read a second time as the current layout.
    if (!converted)
    {
        transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
        transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
        transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
        transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
        transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
        transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
    }
    transfer.Transfer(m_EnableProjection, "m_EnableProjection");
    // Pads after the single-byte bool so that the floats that follow start aligned. The order of
    // these calls is the stored order, so moving one changes the data layout.
    transfer.Align();
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    JointTransferPost(transfer);
}
} // namespace Orvel

IMPLEMENT_OBJECT_CLASS(Orvel::CharacterJoint, CharacterJoint)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::CharacterJoint)
