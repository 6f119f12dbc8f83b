/*
 * Builds and updates a PhysX D6 joint from serialized fields. Setters clamp their value into the
 * field and, if the joint exists, usually push the whole set again through SetupD6; the four
 * target setters write only their own drive value, and the world-space and swap setters run
 * Create. Create makes the joint when there is none, applies SetupD6 and then lets
 * FinalizeCreateD6 place the frames. SetupD6 reads the fields as they are, so clamping has to
 * happen before it, in a setter or in CheckConsistency. Transfer stores the fields and converts
 * version 1 limits.
 */
#include "Runtime/Physics/ConfigurableJoint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/VectorOps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

using namespace physx;

namespace Orvel
{
namespace
{
// The largest swing limit and twist bound in degrees; 177 degrees is about 3.089 radians, which
// keeps converted angles below pi.
const float kConfigurableLimitDegrees = 177.0f;
// Pi / 2 in radians, used as the cone angle of a swing axis whose limit is 0.
const float kConfigurableHalfPi = 1.5707964f;
// The smallest nonzero linear limit. Exactly 0 is kept apart from it, because SetupD6 reads 0 as
// "lock the limited axes".
const float kConfigurableMinLinear = 0.001f;

// Clamps the two fields that linear, swing and twist limits treat alike. The limit value itself is
// left to the caller, since its range differs by kind.
void ConfigurableClampSoftCommon(SoftJointLimit& limit)
{
    limit.bounciness = JointClamp(limit.bounciness, 0.0f, 1.0f);
    limit.contactDistance = JointClamp(limit.contactDistance, 0.0f, kJointClampMaximum);
}

// Keeps 0 as it is and forces anything else into the positive range: 0.0002 and -5 both become
// 0.001, while 0 stays 0 and later locks the axis.
void ConfigurableClampLinearLimit(SoftJointLimit& limit)
{
    ConfigurableClampSoftCommon(limit);
    if (limit.limit != 0.0f)
        limit.limit = JointClamp(limit.limit, kConfigurableMinLinear, kJointClampMaximum);
}

// Limits are in degrees here. 0 passes through and later locks a limited swing axis; other values
// land in 3 to 177, so 1 becomes 3 and 200 becomes 177.
void ConfigurableClampSwingLimit(SoftJointLimit& limit)
{
    ConfigurableClampSoftCommon(limit);
    if (limit.limit != 0.0f)
        limit.limit = JointClamp(limit.limit, 3.0f, kConfigurableLimitDegrees);
}

// Twist bounds are signed, and 0 is an ordinary bound with no special meaning, unlike in the
// linear and swing clamps.
float ConfigurableClampTwistDegrees(float degrees)
{
    return JointClamp(degrees, -kConfigurableLimitDegrees, kConfigurableLimitDegrees);
}

void ConfigurableClampLimitSpring(SoftJointLimitSpring& spring)
{
    spring.spring = JointClamp(spring.spring, 0.0f, kJointClampMaximum);
    spring.damper = JointClamp(spring.damper, 0.0f, kJointClampMaximum);
}

// Negative springs, dampers and forces become 0, so a drive can't push away from its target or add
// energy through its damper.
void ConfigurableClampDrive(JointDrive& drive)
{
    drive.positionSpring = JointClamp(drive.positionSpring, 0.0f, kJointClampMaximum);
    drive.positionDamper = JointClamp(drive.positionDamper, 0.0f, kJointClampMaximum);
    drive.maximumForce = JointClamp(drive.maximumForce, 0.0f, kJointClampMaximum);
}

// A target component: clamped, a non-number becomes the clamp maximum.
float ConfigurableClampTargetComponent(float v)
{
    // Tested before the clamp because comparisons with NaN are false, so a clamp built on them
    // need not catch it.
    if (std::isnan(v))
        return kJointClampMaximum;
    return JointClamp(v, -kJointClampMaximum, kJointClampMaximum);
}

Vector3f ConfigurableClampTarget(const Vector3f& v)
{
    return Vector3f(ConfigurableClampTargetComponent(v.x), ConfigurableClampTargetComponent(v.y), ConfigurableClampTargetComponent(v.z));
}

// One non-finite component replaces the whole rotation with identity. A finite quaternion is
// returned as given; it is not normalized here.
Quaternionf ConfigurableCheckedRotation(const Quaternionf& q)
{
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return Quaternionf::identity();
    return q;
}

// The last argument is PhysX's acceleration flag. With false the spring and damper act as forces,
// so heavier bodies respond more slowly to the same drive.
PxD6JointDrive ConfigurableLayerDrive(const JointDrive& drive)
{
    return PxD6JointDrive(drive.positionSpring, drive.positionDamper, drive.maximumForce, false);
}

// An unchecked downcast. It holds because Create assigns m_Joint from PxD6JointCreate; a joint of
// another kind in m_Joint would make every use of the result undefined.
PxD6Joint* AsConfigurableD6(PxJoint* joint)
{
    return static_cast<PxD6Joint*>(joint);
}
}

// Motion values follow PxD6Motion: 0 locked, 1 limited, 2 free, so a new joint leaves all six axes
// free. Limits, springs and drives are not listed and take their own default constructors. Reset
// repeats these defaults, so a changed default has to be changed in both places.
ConfigurableJoint::ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_XMotion(2), m_YMotion(2), m_ZMotion(2), m_AngularXMotion(2), m_AngularYMotion(2), m_AngularZMotion(2),
      m_ProjectionMode(0), m_ProjectionDistance(0.1f), m_ProjectionAngle(180.0f), m_RotationDriveMode(0),
      m_ConfiguredInWorldSpace(false), m_SwapBodies(false), m_TargetPosition(0.0f, 0.0f, 0.0f),
      m_TargetRotation(0.0f, 0.0f, 0.0f, 1.0f), m_TargetVelocity(0.0f, 0.0f, 0.0f), m_TargetAngularVelocity(0.0f, 0.0f, 0.0f),
      m_SecondaryAxis(0.0f, 1.0f, 0.0f)
{
}

ConfigurableJoint::~ConfigurableJoint() {}

// Restores the fields only; this body does not touch an existing layer joint, which takes the
// values at the next SetupD6.
void ConfigurableJoint::Reset()
{
    Super::Reset();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetRotation = Quaternionf::identity();
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

// Brings all limits, springs, drives, projection values and targets into the ranges the setters
// enforce, for values that did not come through a setter. It changes fields only and does not push
// them to the joint.
void ConfigurableJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ConfigurableClampLinearLimit(m_LinearLimit);
    ConfigurableClampSoftCommon(m_LowAngularXLimit);
    // Low is settled first, against the clamped high, so low never ends above high. With low 50
    // and high 20, low becomes 20 and high stays 20.
    m_LowAngularXLimit.limit = std::min(ConfigurableClampTwistDegrees(m_LowAngularXLimit.limit), ConfigurableClampTwistDegrees(m_HighAngularXLimit.limit));
    ConfigurableClampSoftCommon(m_HighAngularXLimit);
    // Low is already clamped and no greater than the clamped high, so this amounts to clamping
    // high.
    m_HighAngularXLimit.limit = std::max(ConfigurableClampTwistDegrees(m_HighAngularXLimit.limit), m_LowAngularXLimit.limit);
    ConfigurableClampSwingLimit(m_AngularYLimit);
    ConfigurableClampSwingLimit(m_AngularZLimit);
    ConfigurableClampLimitSpring(m_LinearLimitSpring);
    ConfigurableClampLimitSpring(m_AngularXLimitSpring);
    ConfigurableClampLimitSpring(m_AngularYZLimitSpring);
    for (JointDrive* drive : {&m_XDrive, &m_YDrive, &m_ZDrive, &m_AngularYZDrive, &m_AngularXDrive, &m_SlerpDrive})
        ConfigurableClampDrive(*drive);
    m_ProjectionDistance = JointClamp(m_ProjectionDistance, 0.0f, kJointClampMaximum);
    m_ProjectionAngle = JointClamp(m_ProjectionAngle, 0.0f, 180.0f);
    m_TargetPosition = ConfigurableClampTarget(m_TargetPosition);
    m_TargetVelocity = ConfigurableClampTarget(m_TargetVelocity);
    m_TargetAngularVelocity = ConfigurableClampTarget(m_TargetAngularVelocity);
    m_TargetRotation = ConfigurableCheckedRotation(m_TargetRotation);
}

// Gives the joint's anchor and two perpendicular axes in world space. The primary axis decides;
// the secondary axis only picks the rotation around it.
void ConfigurableJoint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // The squared length is compared, and an axis too short to normalize is replaced by X so that
    // there is a usable direction.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f s = m_SecondaryAxis;
    // Makes both vectors unit length and perpendicular, adjusting the secondary one to the
    // primary: axis (0, 2, 0) with secondary (1, 1, 0) gives (0, 1, 0) and (1, 0, 0).
    OrthoNormalize(&a, &s);
    const Transform& transform = GetGameObject().GetComponentTransform();
    // The anchor is local to the game object in both modes; the world-space setting changes only
    // how the axes are read.
    anchor = transform.TransformPoint(m_Anchor);
    if (m_ConfiguredInWorldSpace)
    {
        axis = a;
        normal = s;
    }
    else
    {
        axis = transform.TransformDirection(a);
        normal = transform.TransformDirection(s);
    }
}

void ConfigurableJoint::ApplySetupAxesToDesc(int frameFlags)
{
    // Without an active game object and an existing joint there are no frames to update; the
    // fields keep their values for a later Create.
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(frameFlags);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    // Only the frame rotations are requested, because CalculateGlobalHingeSpace does not use the
    // secondary axis for the anchor.
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(kJointFrameRotations);
}

// Pushes all settings again, not just the changed one, because they depend on each other: a limit
// of 0, for example, changes an axis motion. Before the joint exists this does nothing, and Create
// applies the stored fields later.
void ConfigurableJoint::ApplyIfCreated()
{
    if (m_Joint != nullptr)
        SetupD6();
}

// ---- setters ---------------------------------------------------------------------

void ConfigurableJoint::SetXMotion(int motion) { m_XMotion = motion; ApplyIfCreated(); }
void ConfigurableJoint::SetYMotion(int motion) { m_YMotion = motion; ApplyIfCreated(); }
void ConfigurableJoint::SetZMotion(int motion) { m_ZMotion = motion; ApplyIfCreated(); }
void ConfigurableJoint::SetAngularXMotion(int motion) { m_AngularXMotion = motion; ApplyIfCreated(); }
void ConfigurableJoint::SetAngularYMotion(int motion) { m_AngularYMotion = motion; ApplyIfCreated(); }
void ConfigurableJoint::SetAngularZMotion(int motion) { m_AngularZMotion = motion; ApplyIfCreated(); }

// Clamps the stored copy before pushing, since SetupD6 reads the field and not the argument.
void ConfigurableJoint::SetLinearLimit(const SoftJointLimit& limit)
{
    m_LinearLimit = limit;
    ConfigurableClampLinearLimit(m_LinearLimit);
    ApplyIfCreated();
}

// Low stops at the current high, and high is not moved. To go from 0..10 to 20..30, set high
// first; setting low first would leave it at 10.
void ConfigurableJoint::SetLowAngularXLimit(const SoftJointLimit& limit)
{
    m_LowAngularXLimit = limit;
    ConfigurableClampSoftCommon(m_LowAngularXLimit);
    m_LowAngularXLimit.limit = std::min(ConfigurableClampTwistDegrees(limit.limit), ConfigurableClampTwistDegrees(m_HighAngularXLimit.limit));
    ApplyIfCreated();
}

// High stops at the current low: with low -10, a request for -30 gives -10. To move the range
// down, set low first.
void ConfigurableJoint::SetHighAngularXLimit(const SoftJointLimit& limit)
{
    m_HighAngularXLimit = limit;
    ConfigurableClampSoftCommon(m_HighAngularXLimit);
    m_HighAngularXLimit.limit = std::max(ConfigurableClampTwistDegrees(limit.limit), ConfigurableClampTwistDegrees(m_LowAngularXLimit.limit));
    ApplyIfCreated();
}

void ConfigurableJoint::SetAngularYLimit(const SoftJointLimit& limit)
{
    m_AngularYLimit = limit;
    ConfigurableClampSwingLimit(m_AngularYLimit);
    ApplyIfCreated();
}

void ConfigurableJoint::SetAngularZLimit(const SoftJointLimit& limit)
{
    m_AngularZLimit = limit;
    ConfigurableClampSwingLimit(m_AngularZLimit);
    ApplyIfCreated();
}

void ConfigurableJoint::SetLinearLimitSpring(const SoftJointLimitSpring& spring)
{
    m_LinearLimitSpring = spring;
    ConfigurableClampLimitSpring(m_LinearLimitSpring);
    ApplyIfCreated();
}

void ConfigurableJoint::SetAngularXLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularXLimitSpring = spring;
    ConfigurableClampLimitSpring(m_AngularXLimitSpring);
    ApplyIfCreated();
}

void ConfigurableJoint::SetAngularYZLimitSpring(const SoftJointLimitSpring& spring)
{
    m_AngularYZLimitSpring = spring;
    ConfigurableClampLimitSpring(m_AngularYZLimitSpring);
    ApplyIfCreated();
}

void ConfigurableJoint::SetXDrive(const JointDrive& drive) { m_XDrive = drive; ConfigurableClampDrive(m_XDrive); ApplyIfCreated(); }
void ConfigurableJoint::SetYDrive(const JointDrive& drive) { m_YDrive = drive; ConfigurableClampDrive(m_YDrive); ApplyIfCreated(); }
void ConfigurableJoint::SetZDrive(const JointDrive& drive) { m_ZDrive = drive; ConfigurableClampDrive(m_ZDrive); ApplyIfCreated(); }
void ConfigurableJoint::SetAngularXDrive(const JointDrive& drive) { m_AngularXDrive = drive; ConfigurableClampDrive(m_AngularXDrive); ApplyIfCreated(); }
void ConfigurableJoint::SetAngularYZDrive(const JointDrive& drive) { m_AngularYZDrive = drive; ConfigurableClampDrive(m_AngularYZDrive); ApplyIfCreated(); }
void ConfigurableJoint::SetSlerpDrive(const JointDrive& drive) { m_SlerpDrive = drive; ConfigurableClampDrive(m_SlerpDrive); ApplyIfCreated(); }
// 0 selects the separate twist and swing drives in SetupD6, and any other value the slerp drive.
void ConfigurableJoint::SetRotationDriveMode(int mode) { m_RotationDriveMode = mode; ApplyIfCreated(); }
// Only mode 1 turns projection on in SetupD6; other values turn it off.
void ConfigurableJoint::SetProjectionMode(int mode) { m_ProjectionMode = mode; ApplyIfCreated(); }

void ConfigurableJoint::SetProjectionDistance(float distance)
{
    m_ProjectionDistance = JointClamp(distance, 0.0f, kJointClampMaximum);
    ApplyIfCreated();
}

void ConfigurableJoint::SetProjectionAngle(float degrees)
{
    m_ProjectionAngle = JointClamp(degrees, 0.0f, 180.0f);
    ApplyIfCreated();
}

// Runs Create and not ApplyIfCreated, because the setting changes the joint axes and SetupD6 does
// not touch the frames. Create also makes the joint if there is none yet.
void ConfigurableJoint::SetConfiguredInWorldSpace(bool value)
{
    m_ConfiguredInWorldSpace = value;
    Create();
}

// Also needs Create: the swap is applied to the joint frames in FinalizeCreateD6, which SetupD6
// does not reach.
void ConfigurableJoint::SetSwapBodies(bool value)
{
    m_SwapBodies = value;
    Create();
}

void ConfigurableJoint::SetTargetPosition(const Vector3f& position)
{
    m_TargetPosition = ConfigurableClampTarget(position);
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsConfigurableD6(m_Joint);
    // PhysX holds the target position and rotation as one pose, so the current pose is read back
    // and only its position replaced. Building a new pose would lose the target rotation.
    PxTransform pose = d6->getDrivePosition();
    pose.p = ToPx(m_TargetPosition);
    d6->setDrivePosition(pose);
}

void ConfigurableJoint::SetTargetRotation(const Quaternionf& rotation)
{
    m_TargetRotation = ConfigurableCheckedRotation(rotation);
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsConfigurableD6(m_Joint);
    PxTransform pose = d6->getDrivePosition();
    // The counterpart of SetTargetPosition: only the rotation changes and the target position
    // already in the joint is kept.
    pose.q = ToPx(m_TargetRotation);
    d6->setDrivePosition(pose);
}

void ConfigurableJoint::SetTargetVelocity(const Vector3f& velocity)
{
    m_TargetVelocity = ConfigurableClampTarget(velocity);
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsConfigurableD6(m_Joint);
    PxVec3 linear, angular;
    // Linear and angular velocity are set by one call, so the angular part is read first and
    // passed back unchanged.
    d6->getDriveVelocity(linear, angular);
    d6->setDriveVelocity(ToPx(m_TargetVelocity), angular);
}

void ConfigurableJoint::SetTargetAngularVelocity(const Vector3f& velocity)
{
    m_TargetAngularVelocity = ConfigurableClampTarget(velocity);
    if (m_Joint == nullptr)
        return;
    PxD6Joint* d6 = AsConfigurableD6(m_Joint);
    PxVec3 linear, angular;
    d6->getDriveVelocity(linear, angular);
    // Passes the linear part back as it was read, so only the angular target changes.
    d6->setDriveVelocity(linear, ToPx(m_TargetAngularVelocity));
}

// ---- the layer joint -------------------------------------------------------------

void ConfigurableJoint::SetupD6()
{
    // m_Joint must not be null here; ApplyIfCreated and Create both check it before calling.
    PxD6Joint* d6 = AsConfigurableD6(m_Joint);
    // The stored motions go in first and the limit blocks below may replace them with locked.
    // Moving these calls after the limits would undo that locking.
    d6->setMotion(PxD6Axis::eX, (PxD6Motion::Enum)m_XMotion);
    d6->setMotion(PxD6Axis::eY, (PxD6Motion::Enum)m_YMotion);
    d6->setMotion(PxD6Axis::eZ, (PxD6Motion::Enum)m_ZMotion);
    // The primary axis is the D6 twist axis, so angular X maps to twist, angular Y to swing 1 and
    // angular Z to swing 2.
    d6->setMotion(PxD6Axis::eSWING1, (PxD6Motion::Enum)m_AngularYMotion);
    d6->setMotion(PxD6Axis::eSWING2, (PxD6Motion::Enum)m_AngularZMotion);
    d6->setMotion(PxD6Axis::eTWIST, (PxD6Motion::Enum)m_AngularXMotion);

    // A limit of 0 leaves no room to move, so each linear axis set to limited is locked instead
    // and no linear limit is written. Free and locked axes keep their motion.
    if (m_LinearLimit.limit == 0.0f)
    {
        const int32_t motions[3] = {m_XMotion, m_YMotion, m_ZMotion};
        for (int axis = 0; axis < 3; ++axis)
            if (motions[axis] == PxD6Motion::eLIMITED)
                d6->setMotion((PxD6Axis::Enum)axis, PxD6Motion::eLOCKED);
    }
    else
    {
        PxJointLinearLimit linear;
        linear.value = m_LinearLimit.limit;
        linear.restitution = m_LinearLimit.bounciness;
        linear.bounceThreshold = 0.0f;
        linear.stiffness = m_LinearLimitSpring.spring;
        linear.damping = m_LinearLimitSpring.damper;
        const float c = m_LinearLimit.contactDistance > 0.0f ? m_LinearLimit.contactDistance : 0.01f;
        // A bouncy limit gets a tiny contact distance. Otherwise 0.2 is the floor: a contact
        // distance of 0 or 0.1 gives 0.2, and 0.5 stays 0.5.
        linear.contactDistance = m_LinearLimit.bounciness > 0.0f ? 0.00001f : std::max(0.2f, c);
        d6->setLinearLimit(linear);
    }

    PxJointLimitCone cone;
    // The cone needs positive angles, so an axis with limit 0 gets pi / 2 here and is locked below
    // if it is limited. A limit of 90 degrees also gives pi / 2, but that axis stays limited.
    cone.yAngle = m_AngularYLimit.limit == 0.0f ? kConfigurableHalfPi : JointDegreesToRadians(m_AngularYLimit.limit);
    cone.zAngle = m_AngularZLimit.limit == 0.0f ? kConfigurableHalfPi : JointDegreesToRadians(m_AngularZLimit.limit);
    // The two swing axes share one cone with a single restitution and contact distance, and both
    // come from the Y limit.
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = 0.5f;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    cone.contactDistance = JointContactDistance(m_AngularYLimit.contactDistance, m_AngularYLimit.bounciness,
                                                std::min(cone.yAngle, cone.zAngle), false);
    d6->setSwingLimit(cone);
    // Replaces the limited motion set at the top. An axis that is free or already locked is left
    // alone.
    if (m_AngularYLimit.limit == 0.0f && m_AngularYMotion == PxD6Motion::eLIMITED)
        d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
    if (m_AngularZLimit.limit == 0.0f && m_AngularZMotion == PxD6Motion::eLIMITED)
        d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);

    PxJointAngularLimitPair twist;
    // Both bounds are signed degrees turned into radians; -20 and 40 give about -0.349 and 0.698,
    // a range of about 1.047 for the contact distance below.
    twist.lower = JointDegreesToRadians(m_LowAngularXLimit.limit);
    twist.upper = JointDegreesToRadians(m_HighAngularXLimit.limit);
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = 0.5f;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    twist.contactDistance = JointContactDistance(m_LowAngularXLimit.contactDistance, m_LowAngularXLimit.bounciness,
                                                 twist.upper - twist.lower, true);
    d6->setTwistLimit(twist);
    // Equal bounds leave no range to turn in, so a limited twist axis is locked. The comparison is
    // on the stored degrees, before any conversion could round them.
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && m_AngularXMotion == PxD6Motion::eLIMITED)
        d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eLOCKED);

    d6->setDrive(PxD6Drive::eX, ConfigurableLayerDrive(m_XDrive));
    d6->setDrive(PxD6Drive::eY, ConfigurableLayerDrive(m_YDrive));
    d6->setDrive(PxD6Drive::eZ, ConfigurableLayerDrive(m_ZDrive));
    if (m_RotationDriveMode != 0)
        d6->setDrive(PxD6Drive::eSLERP, ConfigurableLayerDrive(m_SlerpDrive));
    else
    {
        d6->setDrive(PxD6Drive::eTWIST, ConfigurableLayerDrive(m_AngularXDrive));
        d6->setDrive(PxD6Drive::eSWING, ConfigurableLayerDrive(m_AngularYZDrive));
    }
    // Writes the same fields the target setters keep current, so a full push does not lose a
    // target set earlier.
    d6->setDrivePosition(PxTransform(ToPx(m_TargetPosition), ToPx(m_TargetRotation)));
    d6->setDriveVelocity(ToPx(m_TargetVelocity), ToPx(m_TargetAngularVelocity));
    d6->setProjectionLinearTolerance(m_ProjectionDistance);
    // The stored angle is in degrees and PhysX takes radians; the default of 180 becomes pi.
    d6->setProjectionAngularTolerance(JointDegreesToRadians(m_ProjectionAngle));
    d6->setConstraintFlag(PxConstraintFlag::ePROJECTION, m_ProjectionMode == 1);
}

// Must run after the joint exists. With swapped bodies the frames from FinalizeCreate are
// exchanged as well, so that each actor gets the frame computed for the other slot.
void ConfigurableJoint::FinalizeCreateD6()
{
    FinalizeCreate(m_SwapBodies);
    if (m_SwapBodies && m_Joint != nullptr)
    {
        // Both frames are read before either is written; otherwise the second write would copy the
        // frame just set.
        const PxTransform frame0 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR0);
        const PxTransform frame1 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR1);
        m_Joint->setLocalPose(PxJointActorIndex::eACTOR0, frame1);
        m_Joint->setLocalPose(PxJointActorIndex::eACTOR1, frame0);
    }
}

// Pushes limits, motions and drives but leaves the joint frames as they are, and does nothing
// without a joint.
void ConfigurableJoint::ApplyKeepConfigurationSpace()
{
    ApplyIfCreated();
}

// Goes through FinalizeCreateD6 too, so the frames are set up again, and a missing joint is
// created.
void ConfigurableJoint::ApplyRebuildConfigurationSpace()
{
    Create();
}

// Can be called repeatedly: an existing joint is kept and set up again, and only a missing one is
// created. If there are no actors to join or PhysX returns null, m_Joint stays null and the stored
// fields wait for the next call.
void ConfigurableJoint::Create()
{
    if (m_Joint == nullptr)
    {
        PxRigidActor *actor0, *actor1;
        if (!GetJointCreationActors(*this, actor0, actor1))
            return;
        m_Joint = PxD6JointCreate(*GetDynamicsSDK(), actor0, PxTransform(), actor1, PxTransform());
        if (m_Joint == nullptr)
            return;
    }
    // Settings come before the frames; FinalizeCreateD6 does not write motions, limits or drives.
    SetupD6();
    FinalizeCreateD6();
}

// ---- stored form -----------------------------------------------------------------

// Version 1 kept each limit with its spring in one record; a record the data
// lacks leaves the fields it would fill as they are.
template<class TransferFunction>
void ConfigurableJoint::TransferOldLimits(TransferFunction& transfer)
{
    struct Group
    {
        SoftJointLimitSpring* spring;
        SoftJointLimit* limits[2];
        const char* names[2];
        int count;
    };
    // Each group is one spring with the one or two limits that now share it. The names equal the
    // version 2 limit names, but in version 1 data the record under them also holds spring and
    // damper.
    Group groups[3] = {
        {&m_LinearLimitSpring, {&m_LinearLimit, nullptr}, {"m_LinearLimit", nullptr}, 1},
        {&m_AngularXLimitSpring, {&m_LowAngularXLimit, &m_HighAngularXLimit}, {"m_LowAngularXLimit", "m_HighAngularXLimit"}, 2},
        {&m_AngularYZLimitSpring, {&m_AngularYLimit, &m_AngularZLimit}, {"m_AngularYLimit", "m_AngularZLimit"}, 2},
    };
    for (Group& group : groups)
    {
        bool any = false;
        SoftJointLimitSpring spring;
        for (int i = 0; i < group.count; ++i)
        {
            SoftJointLimit_Orvel4 old;
            // A read that finds no record leaves nothing to copy, so DidReadLastProperty has to be
            // asked right after it, before another transfer.
            transfer.Transfer(old, group.names[i]);
            if (!transfer.DidReadLastProperty())
                continue;
            group.limits[i]->limit = old.limit;
            group.limits[i]->bounciness = old.bounciness;
            // The contact distance is not taken from the old record; 0 makes SetupD6 use its 0.2
            // floor for a linear limit without bounce.
            group.limits[i]->contactDistance = 0.0f;
            // Two old springs merge into one by taking the larger value, separately for spring and
            // damper: low 10 / 4 and high 25 / 1 give 25 / 4. The first record found is copied, so
            // a lone record is used unchanged.
            spring.spring = any ? std::max(spring.spring, old.spring) : old.spring;
            spring.damper = any ? std::max(spring.damper, old.damper) : old.damper;
            any = true;
        }
        // With no record found the shared spring keeps its value and is not overwritten by the
        // local default.
        if (any)
            *group.spring = spring;
    }
}

// Reads or writes the stored form. The order and names of these calls make up the data layout, so
// changing one affects data already saved.
template<class TransferFunction>
void ConfigurableJoint::Transfer(TransferFunction& transfer)
{
    const TransferMetaFlags vectorFlags = (TransferMetaFlags)0x200000;
    transfer.SetVersion(2);
    JointTransferPre(transfer);
    transfer.Transfer(m_SecondaryAxis, "m_SecondaryAxis", vectorFlags);
    transfer.Transfer(m_XMotion, "m_XMotion");
    transfer.Transfer(m_YMotion, "m_YMotion");
    transfer.Transfer(m_ZMotion, "m_ZMotion");
    transfer.Transfer(m_AngularXMotion, "m_AngularXMotion");
    transfer.Transfer(m_AngularYMotion, "m_AngularYMotion");
    transfer.Transfer(m_AngularZMotion, "m_AngularZMotion");
    bool converted = false;
    // The conversion is compiled only for readers that work with a type tree, since only those
    // meet data in an older layout. Writers and other readers use the version 2 calls below.
    if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
    {
        if (transfer.IsOldVersion(1))
        {
            TransferOldLimits(transfer);
            converted = true;
        }
    }
    // Skipped after a conversion: the same names would otherwise be read again as version 2
    // records from version 1 data.
    if (!converted)
    {
        transfer.Transfer(m_LinearLimitSpring, "m_LinearLimitSpring");
        transfer.Transfer(m_LinearLimit, "m_LinearLimit");
        transfer.Transfer(m_AngularXLimitSpring, "m_AngularXLimitSpring");
        transfer.Transfer(m_LowAngularXLimit, "m_LowAngularXLimit");
        transfer.Transfer(m_HighAngularXLimit, "m_HighAngularXLimit");
        transfer.Transfer(m_AngularYZLimitSpring, "m_AngularYZLimitSpring");
        transfer.Transfer(m_AngularYLimit, "m_AngularYLimit");
        transfer.Transfer(m_AngularZLimit, "m_AngularZLimit");
    }
    transfer.Transfer(m_TargetPosition, "m_TargetPosition", vectorFlags);
    transfer.Transfer(m_TargetVelocity, "m_TargetVelocity", vectorFlags);
    transfer.Transfer(m_XDrive, "m_XDrive");
    transfer.Transfer(m_YDrive, "m_YDrive");
    transfer.Transfer(m_ZDrive, "m_ZDrive");
    transfer.Transfer(m_TargetRotation, "m_TargetRotation", vectorFlags);
    transfer.Transfer(m_TargetAngularVelocity, "m_TargetAngularVelocity", vectorFlags);
    transfer.Transfer(m_RotationDriveMode, "m_RotationDriveMode");
    transfer.Transfer(m_AngularXDrive, "m_AngularXDrive");
    transfer.Transfer(m_AngularYZDrive, "m_AngularYZDrive");
    transfer.Transfer(m_SlerpDrive, "m_SlerpDrive");
    transfer.Transfer(m_ProjectionMode, "m_ProjectionMode");
    transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
    transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
    transfer.Transfer(m_ConfiguredInWorldSpace, "m_ConfiguredInWorldSpace");
    transfer.Transfer(m_SwapBodies, "m_SwapBodies");
    // The two bools before this take single bytes, so the stream is aligned again before anything
    // that follows.
    transfer.Align();
    JointTransferPost(transfer);
}
} // namespace Orvel

// Both macros stand outside the namespace, so they take the qualified class name.
IMPLEMENT_OBJECT_CLASS(Orvel::ConfigurableJoint, ConfigurableJoint)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::ConfigurableJoint)
