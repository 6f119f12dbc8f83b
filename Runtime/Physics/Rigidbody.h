#pragma once

// The rigid body component (class 54, sealed): one dynamic actor of the
// physics layer that the colliders of its game object and of its children
// without a body of their own attach their shapes to.

#include <cstdint>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Physics/PhysicsQuery.h"

class Collider;
class Rigidbody;
struct RootMotionData;
namespace physx
{
class PxVehicleNoDrive;
struct PxWheelQueryResult;
}

enum RigidbodyInterpolation
{
    kNoInterpolation = 0,
    kInterpolate = 1,
    kExtrapolate = 2
};

/// A body's entry in the physics manager's interpolation list.
struct RigidbodyInterpolationInfo
{
    ListNode<RigidbodyInterpolationInfo> node;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Rigidbody* body = nullptr;
    int disabled = 1;
    RigidbodyInterpolationInfo() : node(this) {}
};

class Rigidbody : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(int supportedMessages) override;
    void Deactivate(Orvel::DeactivateOperation operation) override;

    void Create(bool isActive);
    void CleanupInternal(bool recreateColliders);
    void FetchPoseFromTransform();
    void UpdateInterpolationNode();
    void UpdateSortedBody();
    void WakeUp();
    static void WakeupPxActorIfPossible(physx::PxActor* actor);
    void Sleep();
    bool IsSleeping() const;
    void InvalidateAssociatedVehicle();
    /// Mass, centre of mass and inertia from the simulation shapes, keeping
    /// the values a script fixed; then the freeze constraints.
    void UpdateMassDistribution();
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetCenterOfMass() const;
    void ResetCenterOfMass();
    Vector3f GetWorldCenterOfMass() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    void ResetInertiaTensor();
    /// Mass and inertia from a density; m_Mass keeps its value.
    void SetDensity(float density);
    void SetConstraints(int constraints);
    void SetFreezeRotation(bool freeze);
    bool GetFreezeRotation() const;
    /// Pins the centre of mass on the frozen world axes and zeroes the frozen
    /// principal moments, without waking the actor.
    void ApplyConstraints();
    /// Message handlers: a transform change moves the actor (a teleport, a
    /// kinematic target or both); root motion moves a kinematic body or gives
    /// a dynamic one the velocity that follows the animation.
    void TransformChanged(int changeMask);
    void ApplyRootMotionBuiltin(RootMotionData* rootMotion);

    /// Teleports (and for a kinematic body also targets) the actor.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    /// Kinematic: the target for the next step; dynamic: a teleport.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    void Move(const Vector3f& position, const Quaternionf& rotation);
    /// The whole kinematic target, or the current one with a new rotation or
    /// position; nothing outside the scene.
    void UpdateKinematicTarget(const physx::PxTransform& target);
    void UpdateKinematicTarget(const physx::PxQuat& rotation);
    void UpdateKinematicTarget(const physx::PxVec3& position);
    /// Velocities with the frozen axes zeroed, waking the actor.
    void SetVelocity(const Vector3f& velocity);
    void SetAngularVelocity(const Vector3f& velocity);

    /// Pushes (force modes 0 force, 1 impulse, 2 velocity change, 5
    /// acceleration; others act as 0), dropped outside the scene, on a
    /// kinematic body and for a zero vector.
    void AddForce(const Vector3f& force, int mode);
    void AddRelativeForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddRelativeTorque(const Vector3f& torque, int mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int mode);
    Vector3f GetPointVelocity(const Vector3f& point) const;
    Vector3f GetRelativePointVelocity(const Vector3f& offset) const;
    /// The point of the shapes' world bounds nearest to position, and its
    /// squared distance (the world centre of mass without shapes).
    void ClosestPointOnBounds(const Vector3f& position, Vector3f& closest, float& sqrDistance) const;

    physx::PxRigidDynamic* GetActor() const { return m_Actor; }
    /// The actor's pose and velocities (zero and identity without an actor).
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    Vector3f GetVelocity() const;
    Vector3f GetAngularVelocity() const;
    /// The actor's mass (m_Mass without an actor).
    float GetMass() const;
    void SetMass(float mass);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool useGravity);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int mode);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    RigidbodyInterpolation GetInterpolation() const { return (RigidbodyInterpolation)m_Interpolate; }
    void SetInterpolation(RigidbodyInterpolation mode);
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    float GetSleepThreshold() const;
    void SetSleepThreshold(float threshold);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float value);
    float GetMaxDepenetrationVelocity() const;
    void SetMaxDepenetrationVelocity(float value);
    float GetSleepVelocity() const { return 0.0f; }
    void SetSleepVelocity(float) {}
    float GetSleepAngularVelocity() const { return 0.0f; }
    void SetSleepAngularVelocity(float) {}
    bool GetUseConeFriction() const { return false; }
    void SetUseConeFriction(bool) {}
    int GetConstraints() const { return m_Constraints; }

    /// Sweeps every shape of the body along direction (of unit length) up to
    /// distance, against the layers the body's layer collides with; the
    /// nearest hit (the body never hits itself). False without an actor.
    bool SweepTest(const Vector3f& direction, float distance, QueryTriggerInteraction qti, RaycastHit& hit);
    /// Every hit of the same sweep, valid until the next query.
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float distance, QueryTriggerInteraction qti);

    ListNode<Rigidbody> m_SortedNode;
    physx::PxRigidDynamic* m_Actor;
    /// The vehicle of the body's wheel colliders, its wheel results (one per
    /// slot, owned by the body) and its index in the vehicle lists (-1 without one).
    physx::PxVehicleNoDrive* m_Vehicle;
    physx::PxWheelQueryResult* m_VehicleWheelQueryResults;
    int32_t m_VehicleIndex;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_ActorInScene;
    bool m_ImplicitTensor;
    bool m_ImplicitCenterOfMass;
    bool m_UseGravity;
    bool m_IsKinematic;
    int32_t m_Constraints;
    int32_t m_CollisionDetection;
    int32_t m_AppliedCollisionDetection;
    bool m_DetectCollisions;
    bool m_AppliedDetectCollisions;
    uint8_t m_Interpolate;
    bool m_TransformDrivesPose;
    RigidbodyInterpolationInfo* m_InterpolationInfo;

private:
    /// Clamps the mass to 1e-7..1e9 (NaN passes unchanged) and gives it to the actor, through the
    /// mass distribution when the inertia tensor is implicit.
    void ApplyMass();
    /// Tells the wheel colliders of the body's vehicle about a mass change.
    void UpdateVehicleMass();
    /// The colliders whose shapes are on the actor, in shape order.
    void CollectColliders(dynamic_array<Collider*>& out) const;
    void BroadcastForceRecreateCollider();
    void FreeInterpolationInfo();
};
