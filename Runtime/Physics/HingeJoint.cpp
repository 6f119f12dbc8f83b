/*
 * Keeps a hinge's limits, spring and motor in step with one of two PhysX joints held in m_Joint: a
 * revolute joint, or a D6 joint that turns about its twist axis when the spring drives. The
 * setters for limits, spring and motor store and clamp first, then write to the layer joint if its
 * kind can take the value. A change of drive that needs the other kind goes through ReplaceJoint,
 * which carries the local frames over. Create takes the same path of release, create, write and
 * finish, and also records the reference rotation from which GetAngle measures.
 */
#include "Runtime/Physics/HingeJoint.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace Orvel
{
namespace
{
const float kHingeLimitDegrees = 177.0f;
const float kHingePi = 3.1415927f;

/// atan2(y, x) for y > 0 and |x| >= 1e-8. With x > 0 and y below 1e9 (so the
/// quotient stays far below 2^60) the C library's atan2f is atanf of the
/// quotient, bit for bit (the physics tests check it): the angle read takes
/// that path and skips atan2f's wrapper, its checks and its two further calls.
inline float HalfAngleArcTangent(float y, float x)
{
    if (x > 0.0f && y < 1e9f)
        return std::atan(y / x);
    return std::atan2(y, x);
}

// Clamps both ends first and then puts them in order, so min 30 and max -10 become -10 and 30.
// GetClampedLimits relies on that order to return lower <= upper.
void ClampHingeLimits(JointLimits& limits)
{
    limits.min = JointClamp(limits.min, -kJointClampMaximum, kJointClampMaximum);
    limits.max = JointClamp(limits.max, -kJointClampMaximum, kJointClampMaximum);
    const float low = std::min(limits.min, limits.max), high = std::max(limits.min, limits.max);
    limits.min = low;
    limits.max = high;
    limits.bounciness = JointClamp(limits.bounciness, 0.0f, kJointClampMaximum);
    limits.bounceMinVelocity = JointClamp(limits.bounceMinVelocity, 0.0f, kJointClampMaximum);
    limits.contactDistance = JointClamp(limits.contactDistance, 0.0f, kJointClampMaximum);
}

void ClampHingeSpring(JointSpring& spring)
{
    spring.spring = JointClamp(spring.spring, 0.0f, kJointClampMaximum);
    spring.damper = JointClamp(spring.damper, 0.0f, kJointClampMaximum);
    spring.targetPosition = JointClamp(spring.targetPosition, -180.0f, 180.0f);
}

void ClampHingeMotor(JointMotor& motor)
{
    motor.targetVelocity = JointClamp(motor.targetVelocity, -kJointClampMaximum, kJointClampMaximum);
    motor.force = JointClamp(motor.force, 0.0f, kJointClampMaximum);
}
}

HingeJoint::HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ReferenceRotation(0.0f, 0.0f, 0.0f, 1.0f), m_UseLimits(false), m_UseMotor(false), m_UseSpring(false),
      m_UseSpringInternal(false)
{
    m_Limits.bounceMinVelocity = 0.2f;
}

HingeJoint::~HingeJoint() {}

// Also false while there is no layer joint, so a false result alone does not allow a cast to the
// revolute type; callers test m_Joint as well.
bool HingeJoint::IsD6() const
{
    return m_Joint != nullptr && m_Joint->getConcreteType() == PxJointConcreteType::eD6;
}

// BuildUseSpringInternal rules out the spring while the motor is on, so the two flags are equal
// only when both drives are off, and then either kind of joint will do. Otherwise the joint must
// be a D6 exactly when the spring drives.
bool HingeJoint::PxJointSupportsInternalState() const
{
    return m_UseMotor == m_UseSpringInternal || IsD6() == m_UseSpringInternal;
}

void HingeJoint::ApplySetupAxesToDesc(int frameFlags)
{
    if (IsGameObjectActive() && m_Joint != nullptr)
        SetupAxes(frameFlags);
}

// The layer joint turns the other way round, so the signs flip and the ends change places: min -30
// and max 90 give lower -1.571 and upper 0.524 radians.
void HingeJoint::GetClampedLimits(float& lower, float& upper) const
{
    lower = JointDegreesToRadians(-JointClamp(m_Limits.max, -kHingeLimitDegrees, kHingeLimitDegrees));
    upper = JointDegreesToRadians(-JointClamp(m_Limits.min, -kHingeLimitDegrees, kHingeLimitDegrees));
}

// ---- writes --------------------------------------------------------------------

void HingeJoint::WriteJointLimits()
{
    PxJointAngularLimitPair pair;
    pair.restitution = m_Limits.bounciness;
    pair.bounceThreshold = m_Limits.bounceMinVelocity;
    // No stiffness and no damping make this a hard stop and not a spring.
    pair.stiffness = 0.0f;
    pair.damping = 0.0f;
    GetClampedLimits(pair.lower, pair.upper);
    // Needs the range between the limits, so it comes after GetClampedLimits has filled the pair.
    pair.contactDistance = JointContactDistance(m_Limits.contactDistance, m_Limits.bounciness, pair.upper - pair.lower, true);
    if (IsD6())
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
        // Without a range the twist is locked instead of limited. Clamping can cause this too: min
        // 180 and max 200 both end up at 177 degrees.
        d6->setMotion(PxD6Axis::eTWIST, pair.lower != pair.upper ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED);
        d6->setTwistLimit(pair);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setLimit(pair);
    WakeBothActors();
}

void HingeJoint::WriteUseLimits()
{
    // The revolute joint has a flag for its limit, but on the D6 joint the motion of the twist
    // axis is itself the switch.
    if (IsD6())
    {
        PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
        if (m_UseLimits)
        {
            float lower, upper;
            GetClampedLimits(lower, upper);
            d6->setMotion(PxD6Axis::eTWIST, lower != upper ? PxD6Motion::eLIMITED : PxD6Motion::eLOCKED);
        }
        else
            d6->setMotion(PxD6Axis::eTWIST, PxD6Motion::eFREE);
    }
    else
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, m_UseLimits);
    WakeBothActors();
}

void HingeJoint::WriteJointSpring()
{
    // The cast is unchecked: callers must know that m_Joint is a D6 joint, either from IsD6 or
    // because they have just created it for the spring.
    PxD6Joint* d6 = static_cast<PxD6Joint*>(m_Joint);
    if (m_UseSpringInternal)
    {
        // The force limit is the largest finite float, so in practice the spring is not capped.
        // The last argument makes the drive a force and not an acceleration, so the bodies' mass
        // matters.
        d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(m_Spring.spring, m_Spring.damper, 3.4028235e38f, false));
        // A quaternion holds half the angle, and the sign is flipped as for the limits. A target
        // of 90 degrees gives h = -0.785 and the rotation (-0.707, 0, 0, 0.707), a turn of -90
        // degrees about x.
        const float h = -0.5f * JointDegreesToRadians(m_Spring.targetPosition);
        d6->setDrivePosition(PxTransform(PxVec3(0.0f, 0.0f, 0.0f), PxQuat(std::sin(h), 0.0f, 0.0f, std::cos(h))));
    }
    else
        d6->setDrive(PxD6Drive::eTWIST, PxD6JointDrive(0.0f, 0.0f, 3.4028235e38f, false));
    WakeBothActors();
}

void HingeJoint::WriteJointMotor()
{
    PxRevoluteJoint* revolute = static_cast<PxRevoluteJoint*>(m_Joint);
    // Turned into radians with the sign flipped: 90 degrees per second becomes -1.571.
    revolute->setDriveVelocity(JointDegreesToRadians(-m_Motor.targetVelocity));
    revolute->setDriveForceLimit(m_Motor.force);
    revolute->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, m_Motor.freeSpin != 0);
    WakeBothActors();
}

void HingeJoint::WriteUseMotor()
{
    static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, m_UseMotor);
    WakeBothActors();
}

// ---- setters -------------------------------------------------------------------

void HingeJoint::SetLimits(const JointLimits& limits)
{
    m_Limits = limits;
    ClampHingeLimits(m_Limits);
    // The order matters on a D6 joint: WriteJointLimits sets the twist to limited or locked even
    // when limits are off, and WriteUseLimits then sets it free again.
    if (m_Joint != nullptr)
    {
        WriteJointLimits();
        WriteUseLimits();
    }
}

void HingeJoint::SetSpring(const JointSpring& spring)
{
    m_Spring = spring;
    ClampHingeSpring(m_Spring);
    // On a revolute joint the values just wait in m_Spring; WriteStateOnNewJoint writes them when
    // a D6 joint takes over for the spring.
    if (m_Joint != nullptr && IsD6())
        WriteJointSpring();
}

void HingeJoint::SetMotor(const JointMotor& motor)
{
    m_Motor = motor;
    ClampHingeMotor(m_Motor);
    // While a D6 joint is in place the values wait in m_Motor until a revolute joint is created.
    if (m_Joint != nullptr && !IsD6())
        WriteJointMotor();
}

void HingeJoint::SetUseLimits(bool value)
{
    m_UseLimits = value;
    if (m_Joint != nullptr)
        WriteUseLimits();
}

void HingeJoint::SetUseMotor(bool value)
{
    m_UseMotor = value;
    m_UseSpringInternal = BuildUseSpringInternal();
    if (m_Joint == nullptr)
        return;
    // Replaces the joint only when a drive is wanted that the present kind cannot give. With the
    // spring flag set, turning the motor on makes the internal spring flag false while the joint
    // is a D6, so a revolute one takes over; turning it off swaps back. With both drives off the
    // joint stays as it is.
    if (m_UseSpringInternal != m_UseMotor && IsD6() != m_UseSpringInternal)
        return ReplaceJoint();
    if (!IsD6())
    {
        // The target speed and force need no write here, since WriteStateOnNewJoint and SetMotor
        // keep them current on a revolute joint even while the motor is off.
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, value);
        WakeBothActors();
    }
}

void HingeJoint::SetUseSpring(bool value)
{
    m_UseSpring = value;
    m_UseSpringInternal = BuildUseSpringInternal();
    if (m_Joint == nullptr)
        return;
    // With the motor on, the internal flag stays false whatever the spring flag says, so a
    // revolute joint is left alone and the spring waits until the motor is switched off.
    if (m_UseMotor != m_UseSpringInternal && IsD6() != m_UseSpringInternal)
        return ReplaceJoint();
    if (IsD6())
        WriteJointSpring();
}

// ---- the layer joint -------------------------------------------------------------

void HingeJoint::GetLocalFrames(PxTransform& frame0, PxTransform& frame1) const
{
    frame0 = frame1 = PxTransform();
    if (m_Joint == nullptr)
        return;
    frame0 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR0);
    frame1 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR1);
}

// The old joint goes before the new one is made, so m_Joint is null afterwards if there are no
// actors or creation fails. Local frames are lost with it: callers read them first with
// GetLocalFrames.
void HingeJoint::ReleaseAndCreateJoint()
{
    if (m_Joint != nullptr)
    {
        m_Joint->release();
        m_Joint = nullptr;
    }
    PxRigidActor *actor0, *actor1;
    if (!GetJointCreationActors(*this, actor0, actor1))
        return;
    if (m_UseSpringInternal)
    {
        PxD6Joint* d6 = PxD6JointCreate(*GetDynamicsSDK(), actor0, PxTransform(), actor1, PxTransform());
        m_Joint = d6;
        if (d6 == nullptr)
            return;
        // With the three linear axes and both swings locked, only the twist about the frame's x
        // axis is left, which makes the D6 joint behave as a hinge.
        d6->setMotion(PxD6Axis::eX, PxD6Motion::eLOCKED);
        d6->setMotion(PxD6Axis::eY, PxD6Motion::eLOCKED);
        d6->setMotion(PxD6Axis::eZ, PxD6Motion::eLOCKED);
        // Provisional: WriteUseLimits sets this motion again and locks it when the limits leave no
        // range.
        d6->setMotion(PxD6Axis::eTWIST, m_UseLimits ? PxD6Motion::eLIMITED : PxD6Motion::eFREE);
        d6->setMotion(PxD6Axis::eSWING1, PxD6Motion::eLOCKED);
        d6->setMotion(PxD6Axis::eSWING2, PxD6Motion::eLOCKED);
    }
    else
        m_Joint = PxRevoluteJointCreate(*GetDynamicsSDK(), actor0, PxTransform(), actor1, PxTransform());
    WakeBothActors();
}

// Brings a joint fresh from ReleaseAndCreateJoint up to the stored settings and gives it the
// frames of its predecessor. Does nothing if creation failed.
void HingeJoint::WriteStateOnNewJoint(const PxTransform& frame0, const PxTransform& frame1)
{
    if (m_Joint == nullptr)
        return;
    WriteUseLimits();
    if (m_UseLimits)
        WriteJointLimits();
    if (m_UseSpringInternal)
        WriteJointSpring();
    if (m_UseMotor && !IsD6())
    {
        static_cast<PxRevoluteJoint*>(m_Joint)->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        WakeBothActors();
    }
    // Written with the motor off too, so that SetUseMotor later needs only to set the flag.
    if (!IsD6())
        WriteJointMotor();
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR0, frame0);
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR1, frame1);
    WakeBothActors();
}

// A joint replaced by the use-flag setters is finished like a created one, so
// that its break values, flags and user data (through which a break finds
// the component) are set.
void HingeJoint::ReplaceJoint()
{
    // Must be read before the release. m_ReferenceRotation is left alone, so GetAngle goes on from
    // the same zero when spring and motor change places.
    PxTransform frame0, frame1;
    GetLocalFrames(frame0, frame1);
    ReleaseAndCreateJoint();
    WriteStateOnNewJoint(frame0, frame1);
    FinalizeCreate(false);
}

void HingeJoint::Create()
{
    // Loading writes the use flags directly and not through the setters, so the derived flag is
    // worked out again before it chooses the kind of joint.
    m_UseSpringInternal = BuildUseSpringInternal();
    if (GetOwnRigidbody() == nullptr || GetDynamicsSDK() == nullptr)
        return;
    PxTransform frame0, frame1;
    GetLocalFrames(frame0, frame1);
    // The frames carried over belong to the bodies of the joint replaced: when
    // a body changed (the connected body was set to another), they are built
    // again from anchor and axis, as the joints that keep their layer joint do.
    PxRigidActor* before[2] = {nullptr, nullptr};
    if (m_Joint != nullptr)
        m_Joint->getActors(before[0], before[1]);
    const bool hadJoint = m_Joint != nullptr;
    ReleaseAndCreateJoint();
    WriteStateOnNewJoint(frame0, frame1);
    FinalizeCreate(false);
    // FinalizeCreate rebuilds the frames when the joint's actors differ from the bodies' actors,
    // but a joint just created may already have the new ones. Hence the comparison with the old
    // joint's actors, which are used as addresses only.
    if (hadJoint && m_Joint != nullptr)
    {
        PxRigidActor* after[2];
        m_Joint->getActors(after[0], after[1]);
        if (after[0] != before[0] || after[1] != before[1])
            SetupAxes(kJointFrameBoth);
    }
    const Rigidbody* own = GetOwnRigidbody();
    const Rigidbody* connected = GetConnectedRigidbody();
    const Quaternionf q0 = own->m_Actor != nullptr ? FromPxQuat(own->m_Actor->getGlobalPose().q) : Quaternionf::identity();
    const Quaternionf q1 = connected != nullptr && connected->m_Actor != nullptr ? FromPxQuat(connected->m_Actor->getGlobalPose().q)
                                                                                 : Quaternionf::identity();
    // Chosen so that GetAngle starts at zero: there q0 * conj(q1) is multiplied by q1 * conj(q0),
    // which gives the identity as long as the bodies keep their relative rotation.
    m_ReferenceRotation = q1 * Conjugate(q0);
}

float HingeJoint::GetAngle() const
{
    if (m_Joint == nullptr)
        return 0.0f;
    const Rigidbody* own = GetOwnRigidbody();
    if (own == nullptr || own->m_Actor == nullptr)
        return 0.0f;
    const Rigidbody* connected = GetConnectedRigidbody();
    const Quaternionf q0 = FromPxQuat(own->m_Actor->getGlobalPose().q);
    // Hinged to the world, the connected rotation is the identity: its product
    // would give q0 again (at most a zero of the other sign, which no step
    // below tells apart), so it is left out. The same holds for a reference
    // rotation that is the identity (the bodies kept their relative rotation
    // from creation, as most do), as long as m is finite: an infinity times
    // the identity's zeros would give a NaN instead.
    Quaternionf m = q0;
    if (connected != nullptr && connected->m_Actor != nullptr)
        m = q0 * Conjugate(FromPxQuat(connected->m_Actor->getGlobalPose().q));
    const Quaternionf& r = m_ReferenceRotation;
    const bool identityReference = r.x == 0.0f && r.y == 0.0f && r.z == 0.0f && r.w == 1.0f;
    if (!identityReference || !std::isfinite(m.x + m.y + m.z + m.w))
        m = m * r;
    const Vector3f xyz(m.x, m.y, m.z);
    // The vector part has the length of the sine of half the angle, so below 1e-8 there is no turn
    // worth measuring and no usable direction to compare with the axis.
    if (SqrMagnitude(xyz) < 1e-16f)
        return 0.0f;
    // Sine and cosine of the half angle give the half angle itself: for a quarter turn both are
    // 0.7071, half is 0.7854 and angle becomes 90. A cosine near zero means half a turn, and a
    // negative one gives an angle above 180.
    const float half = std::fabs(m.w) < 1e-8f ? kHingePi * 0.5f : HalfAngleArcTangent(Magnitude(xyz), m.w);
    float angle = half / kHingePi * 360.0f;
    const Vector3f w = JointRotate(q0, m_Axis);
    // The vector part points along the axis or against it, and this tells the direction of the
    // turn. A 90 degree turn against the axis becomes 270 here and -90 in the next step. Only the
    // sign of the product counts, not the length of m_Axis.
    if (Dot(xyz, w) < 0.0f)
        angle = 360.0f - angle;
    if (angle > 180.0f)
        angle -= 360.0f;
    return angle;
}

float HingeJoint::GetVelocity() const
{
    const Rigidbody* own = GetOwnRigidbody();
    if (m_Joint == nullptr || own == nullptr || own->m_Actor == nullptr)
        return 0.0f;
    const Rigidbody* connected = GetConnectedRigidbody();
    const Vector3f w0 = FromPx(own->m_Actor->getAngularVelocity());
    const Vector3f w1 = connected != nullptr && connected->m_Actor != nullptr ? FromPx(connected->m_Actor->getAngularVelocity())
                                                                              : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f w = JointRotate(FromPxQuat(own->m_Actor->getGlobalPose().q), m_Axis);
    // The negative factor turns connected minus own into own minus connected, and the rest
    // converts radians to degrees. With the connected body at rest and the own one turning at 1
    // radian per second about a unit axis, the result is about 57.3.
    return Dot(w1 - w0, w) * -0.5f / kHingePi * 360.0f;
}

// Fields filled by loading have not passed through the setters, so the same clamps are applied
// here. The layer joint is not touched.
void HingeJoint::CheckConsistency()
{
    Super::CheckConsistency();
    ClampHingeLimits(m_Limits);
    ClampHingeMotor(m_Motor);
    ClampHingeSpring(m_Spring);
}

template<class TransferFunction>
void HingeJoint::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the stored layout. Each flag is followed by Align, so that the
    // structure after it starts on an aligned position.
    JointTransferPre(transfer);
    transfer.Transfer(m_UseSpring, "m_UseSpring");
    transfer.Align();
    transfer.Transfer(m_Spring, "m_Spring");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_Limits, "m_Limits");
    JointTransferPost(transfer);
}
} // namespace Orvel

IMPLEMENT_OBJECT_CLASS(Orvel::HingeJoint, HingeJoint)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::HingeJoint)
