// The constraint rows our joints add to Bullet's (internal to Platform/PhysX):
// limits with their contact distance, restitution and spring, locks, and
// drives that are implicit springs and dampers with a target velocity and a
// force limit; and the twist and swing of one frame relative to another.
#pragma once

#include "Platform/PhysX/PhysXInternal.h"

namespace physx
{
namespace internal
{
/// The share of a joint's drift corrected in one step (Bullet's default is 0.2).
const float kJointErp = 0.8f;

/// One finished row: Bullet's Jacobian for both bodies, the velocity it asks
/// for, its constraint force mixing and the bounds of its impulse.
struct JointRow
{
    btVector3 linear, angularA, angularB;
    btScalar rhs, cfm, lower, upper;
};

/// The rows one constraint adds in a step, measured before the solver runs
/// (getInfo1) and copied into Bullet's arrays (getInfo2). Each row's
/// coordinate x grows with the relative motion of body B against body A along
/// the row's direction (an angle about an axis, or a distance along one).
class JointRows
{
public:
    static const int kMaxRows = 12;

    /// Starts a step of the two bodies; dt is the step's length.
    void Begin(const btRigidBody& a, const btRigidBody& b, float dt);
    /// The next row turns B against A about axis (world space, unit length).
    void Angular(const btVector3& axis);
    /// The next row moves B's point against the same point carried by A along
    /// direction (world space, unit length).
    void Linear(const btVector3& direction, const btVector3& point);

    /// Holds the coordinate at its target; error is how far past it the
    /// coordinate is.
    void Lock(float error);
    /// Keeps the coordinate from growing by more than slack (its distance to
    /// the limit, negative beyond it). Hard limits act from the contact
    /// distance on, letting the coordinate reach the limit exactly, bounce
    /// back with the restitution above the bounce threshold and are pulled
    /// back when beyond; a limit with a spring pushes back only, once the
    /// step would carry the coordinate beyond the limit. Rows of limits come
    /// after the drives on the same bodies, so that a limit wins.
    /// False (and no row) when the limit does not act this step.
    bool Limit(float slack, const PxJointLimitParameters& limit);
    /// A force of stiffness x -error plus damping x (target velocity - the
    /// coordinate's velocity), capped by forceLimit and by [lower, upper]
    /// (forces; acceleration: stiffness and damping per unit of effective mass).
    void Drive(float error, float targetVelocity, float stiffness, float damping, float forceLimit, bool acceleration,
               float lower = -SIMD_INFINITY, float upper = SIMD_INFINITY);
    /// Drives the coordinate's velocity to target with a force within [lower, upper].
    void Velocity(float target, float lower, float upper);

    int Count() const { return m_Count; }
    /// Writes the rows into Bullet's arrays from row first on.
    void Write(btTypedConstraint::btConstraintInfo2* info, int first) const;
    /// The coordinate's velocity of the row being built (external forces of the step included).
    float Speed() const { return m_Speed; }

private:
    JointRow& Next();
    float EffectiveInverseMass(const JointRow& r) const;
    /// The velocity of the row's coordinate, external forces of the step included.
    float RowSpeed(const JointRow& r) const;
    void Finish(JointRow& r);

    const btRigidBody* m_A = nullptr;
    const btRigidBody* m_B = nullptr;
    float m_Dt = 0.02f;
    float m_Speed = 0, m_InverseMass = 0;
    btVector3 m_VelocityA, m_SpinA, m_VelocityB, m_SpinB;  // with the step's forces
    bool m_Open = false;
    JointRow m_Rows[kMaxRows];
    int m_Count = 0;
};

/// The rotation of frame B relative to frame A split into a twist about A's x
/// axis, done first, and a swing that turns that axis away.
struct JointSwingTwist
{
    /// No turn.
    JointSwingTwist() : twist(0), swing(0), swingY(0), swingZ(0), swingAxis(0, 0, 0) {}
    /// From the relative rotation (B in A's coordinates).
    explicit JointSwingTwist(const btQuaternion& relative);
    float twist;        // radians, in [-pi, pi]
    float swing;        // the swing's angle, in [0, pi]
    float swingY, swingZ;  // the swing as a rotation vector's y and z (radians)
    btVector3 swingAxis;   // the swing's axis in A's coordinates (zero without a swing)
};

/// The angle in [-pi, pi] that differs from a by a whole number of turns.
float JointWrapAngle(float a);
} // namespace internal
} // namespace physx
