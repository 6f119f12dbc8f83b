// Rigid bodies in motion: the transform and the scripts placing and moving
// the actor, velocities with the freeze flags, forces, torques and
// explosions, velocities at points, the closest point of the bounds, and root
// motion from an Animator.
#include <cmath>
#include <limits>

#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/TimeManager.h"

using namespace physx;

namespace
{
// Change bits of the mask TransformChanged receives. They combine: 17 is a position change made by
// an animation in the physics step, while a mask with none of the bits 1, 2 and 8 moves nothing.
const int kChangedPosition = 1;
const int kChangedRotation = 2;
const int kChangedScale = 8;
const int kChangedAnimatedPhysics = 16;
const float kUnitTolerance = 0.01f;
const float kExplosionEpsilon = 1e-5f;

/// Finite, and within 0.01 of unit length.
bool IsUnitQuaternion(const Quaternionf& q)
{
    // Written out so that NaN and infinite components are refused before any arithmetic. The test
    // below is on the length, not its square: 0.995 passes, 0.98 and the zero quaternion fail. A
    // quaternion that passes is not normalised here.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0f) < kUnitTolerance;
}

/// Force modes by mode - 1 (0 outside 1..5).
PxForceMode::Enum ModeFromTable(int mode)
{
    // The mode numbers differ from PxForceMode's own values (5 means acceleration here, while
    // PhysX numbers it 3), so a mode must go through this table and not be cast.
    static const PxForceMode::Enum kTable[5] = {PxForceMode::eIMPULSE, PxForceMode::eVELOCITY_CHANGE, PxForceMode::eFORCE,
                                                PxForceMode::eFORCE, PxForceMode::eACCELERATION};
    return mode >= 1 && mode <= 5 ? kTable[mode - 1] : PxForceMode::eFORCE;
}

bool IsZero(const Vector3f& v)
{
    // Exact comparison: a tiny vector still counts as a push, -0.0 counts as zero, and a NaN
    // component makes the vector non-zero.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
}

// ---- poses ----------------------------------------------------------------------

namespace
{
/// The kinematic target the actor holds, or its pose when it holds none.
PxTransform CurrentTarget(const PxRigidDynamic& actor)
{
    PxTransform target;
    // getKinematicTarget returns false when no target is set, and then the pose stands in. Callers
    // replace one half of the result, so a pending change of the other half survives: MovePosition
    // followed by MoveRotation before a step leaves a target with both.
    if (!actor.getKinematicTarget(target))
        target = actor.getGlobalPose();
    return target;
}

void DisableInterpolation(RigidbodyInterpolationInfo* info)
{
    // A body may have no interpolation entry, so null is accepted. The entry is only flagged; it
    // stays linked and allocated.
    if (info != nullptr)
        info->disabled = 1;
}
}

void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    // An awake dynamic body is where the simulation put it while the manager writes poses back.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The skip needs all four conditions. A kinematic or sleeping body still follows its transform
    // while messages are off, and without a manager the change is always taken.
    if (manager != nullptr && !manager->GetTransformMessageEnabled() && !m_IsKinematic && !m_Actor->isSleeping())
        return;
    const Transform& transform = GetGameObject().GetComponentTransform();
    PxTransform pose, target;
    // A scale change alone also takes this branch, so mask 8 rewrites position and rotation from
    // the transform just as mask 3 does.
    if (((mask & kChangedPosition) && (mask & kChangedRotation)) || (mask & kChangedScale))
    {
        pose = PxTransform(ToPx(transform.GetPosition()), ToPx(transform.GetRotation()));
        target = pose;
    }
    else if (mask & kChangedRotation)
    {
        const PxQuat rotation = ToPx(transform.GetRotation());
        pose = m_Actor->getGlobalPose();
        pose.q = rotation;
        // Pose and target are patched separately because a kinematic body can be on its way to a
        // target that differs from its pose. Only the rotation changes in each; copying the pose
        // into the target would drop a pending move.
        target = CurrentTarget(*m_Actor);
        target.q = rotation;
    }
    else if (mask & kChangedPosition)
    {
        const PxVec3 position = ToPx(transform.GetPosition());
        pose = m_Actor->getGlobalPose();
        pose.p = position;
        target = CurrentTarget(*m_Actor);
        target.p = position;
    }
    else
        return;

    if (m_IsKinematic)
    {
        // Moved by an animation of the physics step, the body travels there in the step and pushes what is in the way.
        if ((mask & kChangedAnimatedPhysics) == 0)
            m_Actor->setGlobalPose(pose, true);
        // PhysX takes a kinematic target only for an actor that is in a scene; the pose above can
        // be set without one.
        if (m_ActorInScene)
            m_Actor->setKinematicTarget(target);
        // Records that the transform placed the kinematic body last. SetPosition, SetRotation,
        // MovePosition, MoveRotation and Move clear it again when a script takes over.
        m_TransformDrivesPose = true;
    }
    else
    {
        m_Actor->setGlobalPose(pose, true);
        DisableInterpolation(m_InterpolationInfo);
    }
}

void Rigidbody::UpdateKinematicTarget(const PxTransform& target)
{
    if (m_Actor == nullptr || !m_ActorInScene)
        return;
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::UpdateKinematicTarget(const PxQuat& rotation)
{
    if (m_Actor == nullptr || !m_ActorInScene)
        return;
    PxTransform target = CurrentTarget(*m_Actor);
    target.q = rotation;
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::UpdateKinematicTarget(const PxVec3& position)
{
    if (m_Actor == nullptr || !m_ActorInScene)
        return;
    PxTransform target = CurrentTarget(*m_Actor);
    target.p = position;
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    PxTransform pose = m_Actor->getGlobalPose();
    pose.p = ToPx(position);
    if (m_IsKinematic)
    {
        // The target moves along with the pose; otherwise a target set earlier would carry the
        // body away from its new position in the next step. The target's rotation is kept.
        UpdateKinematicTarget(pose.p);
        m_TransformDrivesPose = false;
    }
    else
        DisableInterpolation(m_InterpolationInfo);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // Checked before anything changes, so a refused rotation leaves pose, target,
    // m_TransformDrivesPose and the interpolation entry as they were.
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    PxTransform pose = m_Actor->getGlobalPose();
    pose.q = ToPx(rotation);
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(pose.q);
        m_TransformDrivesPose = false;
    }
    else
        DisableInterpolation(m_InterpolationInfo);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // Only the target is set, so the body travels there during the next step instead of
        // jumping. Outside the scene the call leaves the pose alone.
        UpdateKinematicTarget(ToPx(position));
        m_TransformDrivesPose = false;
        return;
    }
    // Keeps the actor's present rotation and wakes it. Unlike SetPosition, this leaves the
    // interpolation entry enabled.
    m_Actor->setGlobalPose(PxTransform(ToPx(position), m_Actor->getGlobalPose().q), true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (!IsUnitQuaternion(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(ToPx(rotation));
        m_TransformDrivesPose = false;
        return;
    }
    m_Actor->setGlobalPose(PxTransform(m_Actor->getGlobalPose().p, ToPx(rotation)), true);
}

void Rigidbody::Move(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    const PxTransform pose(ToPx(position), ToPx(rotation));
    if (m_IsKinematic)
    {
        UpdateKinematicTarget(pose);
        m_TransformDrivesPose = false;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    PxVec3 v = ToPx(velocity);
    // Constraint bits 2, 4 and 8 freeze x, y and z of the world-space velocity. The frozen parts
    // are dropped here, before the actor sees them: with constraints 10, (1, 2, 3) becomes (0, 2,
    // 0).
    if (m_Constraints & 2) v.x = 0.0f;
    if (m_Constraints & 4) v.y = 0.0f;
    if (m_Constraints & 8) v.z = 0.0f;
    m_Actor->setLinearVelocity(v, true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor == nullptr)
        return;
    PxVec3 w = ToPx(velocity);
    // Bits 16, 32 and 64 do the same for rotation about the world axes: constraints 80 leave only
    // the y component.
    if (m_Constraints & 16) w.x = 0.0f;
    if (m_Constraints & 32) w.y = 0.0f;
    if (m_Constraints & 64) w.z = 0.0f;
    m_Actor->setAngularVelocity(w, true);
}

// ---- forces ---------------------------------------------------------------------

namespace
{
/// Whether a push of vector acts on the actor at all.
bool CanPush(const PxRigidDynamic* actor, bool inScene, const Vector3f& vector)
{
    // Zero vectors are dropped because the pushes are made with autowake on and would wake a
    // sleeping body for nothing. The kinematic test reads the actor's own flag, since PhysX
    // refuses forces on kinematic actors. Callers rely on the null test here before they
    // dereference m_Actor.
    return actor != nullptr && inScene && !IsZero(vector) && (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0;
}

/// A force's vector and mode for the layer: velocity changes and
/// accelerations become impulses and forces of the body's mass.
PxVec3 ForceForMode(const Vector3f& force, int mode, float mass, PxForceMode::Enum& outMode)
{
    // The PxRigidBodyExt helpers that push at a position support only forces and impulses, hence
    // the conversion. With mass 2, a velocity change of 3 becomes an impulse of 6, which gives
    // back 6 / 2 = 3.
    outMode = ModeFromTable(mode);
    if (outMode == PxForceMode::eVELOCITY_CHANGE)
    {
        outMode = PxForceMode::eIMPULSE;
        return ToPx(force) * mass;
    }
    if (outMode == PxForceMode::eACCELERATION)
    {
        outMode = PxForceMode::eFORCE;
        return ToPx(force) * mass;
    }
    return ToPx(force);
}
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (!CanPush(m_Actor, m_ActorInScene, force))
        return;
    PxForceMode::Enum pxMode;
    const PxVec3 f = ForceForMode(force, mode, m_Mass, pxMode);
    m_Actor->addForce(f, pxMode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    if (!CanPush(m_Actor, m_ActorInScene, force))
        return;
    PxForceMode::Enum pxMode;
    const PxVec3 f = ForceForMode(force, mode, m_Mass, pxMode);
    // Applied at the centre of mass, the force has no lever arm and adds no torque. Both the force
    // and the point are in the actor's local space.
    PxRigidBodyExt::addLocalForceAtLocalPos(*m_Actor, f, m_Actor->getCMassLocalPose().p, pxMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (!CanPush(m_Actor, m_ActorInScene, torque))
        return;
    // The mode goes to PhysX unconverted: a torque's velocity change or acceleration depends on
    // the inertia tensor, so multiplying by the mass would not do.
    m_Actor->addTorque(ToPx(torque), ModeFromTable(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (!CanPush(m_Actor, m_ActorInScene, torque))
        return;
    // Turned by the actor's rotation into world space, which is what AddTorque expects; AddTorque
    // also maps the mode.
    AddTorque(FromPx(m_Actor->getGlobalPose().q.rotate(ToPx(torque))), mode);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode)
{
    if (!CanPush(m_Actor, m_ActorInScene, force))
        return;
    PxForceMode::Enum pxMode;
    const PxVec3 f = ForceForMode(force, mode, m_Mass, pxMode);
    PxRigidBodyExt::addForceAtPos(*m_Actor, f, ToPx(position), pxMode, true);
}

void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode)
{
    if (m_Actor == nullptr || !m_ActorInScene)
        return;
    // A positive modifier lowers the centre, so the push gains an upward part: from position (0,
    // 0, 0) with modifier 2 it comes from (0, -2, 0).
    const Vector3f centre(position.x, position.y - upwardsModifier, position.z);
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnBounds(position, closest, sqrDistance);
    // The lowered centre decides where and which way; the distance stays the one from the given position.
    if (upwardsModifier != 0.0f)
    {
        float unused;
        ClosestPointOnBounds(centre, closest, unused);
    }
    float falloff = 1.0f;
    // The push fades linearly: at distance 4 with radius 10, t is 0.4 and 60% of the force
    // remains. At or beyond the radius the product is zero and AddForceAtPosition drops it. A
    // radius of 1e-5 or less, negative ones included, means full force at every distance.
    if (radius > kExplosionEpsilon)
    {
        float t = std::sqrt(sqrDistance) / radius;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        falloff = 1.0f - t;
    }
    Vector3f direction = closest - centre;
    const float length = Magnitude(direction);
    if (length > kExplosionEpsilon)
        direction = direction / length;
    else
    {
        // The centre is on or inside the bounds: push from it towards the centre of mass.
        direction = GetWorldCenterOfMass() - centre;
        // When the centre of mass coincides with the centre too, no direction is left to
        // normalise, so straight up is used. The other result of this branch is not normalised, so
        // its length scales the push.
        if (Magnitude(direction) <= kExplosionEpsilon)
            direction = Vector3f(0.0f, 1.0f, 0.0f);
    }
    AddForceAtPosition(direction * (falloff * force), closest, mode);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& point) const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Takes a world point and adds the spin's share to the linear velocity: with angular velocity
    // (0, 0, 2), a point 3 along x from the centre of mass gains (0, 6, 0).
    return FromPx(PxRigidBodyExt::getVelocityAtPos(*m_Actor, ToPx(point)));
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& offset) const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // The offset counts from the actor's origin along the world axes; the body's rotation is not
    // applied to it.
    return FromPx(PxRigidBodyExt::getVelocityAtPos(*m_Actor, m_Actor->getGlobalPose().p + ToPx(offset)));
}

void Rigidbody::ClosestPointOnBounds(const Vector3f& position, Vector3f& closest, float& sqrDistance) const
{
    // Without an actor the outputs stay at these values: the position itself at distance zero.
    closest = position;
    sqrDistance = 0.0f;
    if (m_Actor == nullptr)
        return;
    if (m_Actor->getNbShapes() == 0)
    {
        closest = GetWorldCenterOfMass();
        sqrDistance = SqrMagnitude(position - closest);
        return;
    }
    sqrDistance = std::numeric_limits<float>::infinity();
    const PxTransform actorPose = m_Actor->getGlobalPose();
    PxShape* shapes[8];
    // Shapes are read in pages of eight. A short page ends the loop, so 11 shapes take two reads
    // (8 and 3), and exactly 8 take a second read that returns none.
    for (PxU32 start = 0;; start += 8)
    {
        const PxU32 count = m_Actor->getShapes(shapes, 8, start);
        for (PxU32 i = 0; i < count; ++i)
        {
            const PxShape& shape = *shapes[i];
            const PxTransform pose = actorPose * shape.getLocalPose();
            PxBounds3 bounds;
            switch (shape.getGeometryType())
            {
                case PxGeometryType::eBOX:
                {
                    PxBoxGeometry g;
                    shape.getBoxGeometry(g);
                    // An inflation of 1 keeps the bounds tight; PhysX would otherwise enlarge them
                    // slightly by default.
                    bounds = PxGeometryQuery::getWorldBounds(g, pose, 1.0f);
                    break;
                }
                case PxGeometryType::eSPHERE:
                {
                    PxSphereGeometry g;
                    shape.getSphereGeometry(g);
                    bounds = PxGeometryQuery::getWorldBounds(g, pose, 1.0f);
                    break;
                }
                case PxGeometryType::eCAPSULE:
                {
                    PxCapsuleGeometry g;
                    shape.getCapsuleGeometry(g);
                    bounds = PxGeometryQuery::getWorldBounds(g, pose, 1.0f);
                    break;
                }
                default:
                    bounds.minimum = bounds.maximum = pose.p;
                    break;
            }
            const MinMaxAABB box(FromPx(bounds.minimum), FromPx(bounds.maximum));
            Vector3f point;
            float distance;
            CalculateClosestPoint(position, AABB(box), point, distance);
            // Strictly nearer only, so of several shapes at the same distance the first one's
            // point is kept.
            if (distance < sqrDistance)
            {
                sqrDistance = distance;
                closest = point;
            }
        }
        if (count < 8)
            break;
    }
}

// ---- root motion ----------------------------------------------------------------

void Rigidbody::ApplyRootMotionBuiltin(RootMotionData* rootMotion)
{
    // didApply makes the motion count once: a second call with the same data does nothing.
    if (m_Actor == nullptr || rootMotion == nullptr || rootMotion->didApply)
        return;
    if (m_IsKinematic)
    {
        // The order lets the two calls add up: SetPosition writes the actor's pose, and
        // SetRotation then reads that pose back and changes only its rotation.
        SetPosition(FromPx(m_Actor->getGlobalPose().p) + rootMotion->deltaPosition);
        SetRotation(rootMotion->targetRotation);
        rootMotion->didApply = true;
        return;
    }
    const PxTransform pose = m_Actor->getGlobalPose();
    const PxVec3 v = m_Actor->getLinearVelocity();
    const TimeManager* time = GetTimeManagerPtr();
    // Turns the step's displacement into a velocity: 0.1 in a step of 0.02 is 0.1 * 50 = 5 per
    // second. Without a time manager the displacement is used as it is.
    const float invDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    const PxVec3 wanted = ToPx(rootMotion->deltaPosition) * invDeltaTime;
    // Along the body's up axis the animation's velocity and the body's own blend by the gravity weight.
    const float weight = rootMotion->gravityWeight;
    const PxVec3 dl = pose.q.rotateInv(wanted);
    const PxVec3 vl = pose.q.rotateInv(v);
    // Sideways motion comes wholly from the animation. With weight 0.25, an animated 4 and a
    // current -2 give 0.75 * 4 + 0.25 * -2 = 2.5 upwards; weight 1 leaves the body's own rise or
    // fall.
    const PxVec3 local(dl.x, (1.0f - weight) * dl.y + weight * vl.y, dl.z);

    if ((m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0 && m_ActorInScene)
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0f, 0.0f, 0.0f);
        const PxVec3 f = ToPx(gravity) * -(1.0f - weight);
        if (!(f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) && (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            m_Actor->addForce(f, PxForceMode::eFORCE, true);
    }
    PxVec3 world = pose.q.rotate(local);
    // The freeze bits refer to world axes, so they can be applied only after the blended velocity
    // is rotated back out of body space.
    if (m_Constraints & 2) world.x = 0.0f;
    if (m_Constraints & 4) world.y = 0.0f;
    if (m_Constraints & 8) world.z = 0.0f;
    m_Actor->setLinearVelocity(world, true);
    // Comes last because the blend above uses the orientation from before this turn. A target
    // rotation that is not of unit length is reported and skipped, yet the motion still counts as
    // applied.
    MoveRotation(rootMotion->targetRotation);
    rootMotion->didApply = true;
}
