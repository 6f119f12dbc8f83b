#pragma once

// Wheel collider (class 146, sealed): one wheel of the no-drive vehicle of the
// nearest rigidbody (its own or an ancestor's): a suspension spring along a
// ray, a wheel with mass and damping, and a tire whose grip follows the two
// friction curves. It makes no shape of its own; each wheel is one slot of
// the body's vehicle, cast and stepped by the vehicle lists.

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/JointRecords.h"
#include "Runtime/Physics/WheelTireForce.h"

namespace physx
{
class PxVehicleNoDrive;
}

class WheelCollider : public Collider
{
    DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    WheelCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WheelCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SmartReset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    bool SupportsMaterial() const override { return false; }
    Rigidbody* GetRigidbody() const override { return m_AttachedRigidbody; }
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void CreatePhysXObjIfNeeded() override;
    void TransformChanged(int changeMask) override;

    // Stored settings; each setter pushes to a live wheel.
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    float GetForceAppPointDistance() const { return m_ForceAppPointDistance; }
    void SetForceAppPointDistance(float distance);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    void SetWheelDampingRate(float rate);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    // Drive inputs of a live wheel.
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    void SetSteerAngle(float degrees);
    float GetSteerAngle() const;
    void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

    // Queries of a live wheel (0, false or outputs untouched otherwise).
    bool IsGrounded() const;
    bool GetGroundHit(WheelHit& hit) const;
    void GetLocalPose(Vector3f& position, Quaternionf& rotation) const;
    void GetWorldPose(Vector3f& position, Quaternionf& rotation) const;
    float GetRpm() const;
    float GetSprungMass() const;
    physx::PxVehicleNoDrive* GetVehicleNoDrive() const;
    bool IsInitialized() const { return IsLive(); }
    int GetWheelIndex() const { return m_WheelIndex; }
    void RigidbodyMassDistributionChanged();
    int CreateWheelIfNeeded();
    void RecreateCollider(const Rigidbody* ignoreRigidbody);
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody) const;
    /// The rotation and translation (no scale) from the wheel's local space to
    /// the space of the body that would carry it: identity when the wheel's
    /// own active body carries it; without a carrying ancestor, the space of
    /// the root.
    physx::PxTransform FindRigidBodyToWheelTransform(const Rigidbody* ignoreRigidbody) const;
    /// Whether the wheel has a body attached.
    bool HasActorRigidBody() const { return m_AttachedRigidbody != nullptr; }
    Vector3f GetGlobalCenter() const;
    float GetGlobalRadius() const;
    float GetGlobalSuspensionDistance() const;
    float GetGlobalSpringTargetPosition() const { return m_SuspensionSpring.targetPosition; }
    float GetGlobalForceAppPointDistance() const;
    /// Sets the wheel's filter word 0 to the game object's layer (live wheels).
    void UpdateWheelLayer();

    /// Recomputes the centre offsets and sprung masses of the vehicle's enabled
    /// slots for the mass (the body argument is not used).
    static void UpdateVehicleSpringCMOffsetsAndMasses(Rigidbody* body, physx::PxVehicleNoDrive* vehicle, float mass);

    Vector3f m_Center;
    float m_Radius;
    JointSpring m_SuspensionSpring;
    float m_SuspensionDistance;
    float m_ForceAppPointDistance;
    float m_Mass;
    float m_WheelDampingRate;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;  // right behind the forward curve: the tire reads both
    Rigidbody* m_AttachedRigidbody;
    int32_t m_WheelIndex;

private:
    bool IsLive() const;
    bool IsActiveAndEnabled() const;
    void WakeVehicle() const;
    float WorldScaleY() const;
    void FinalizeCreate(const Rigidbody* ignoreRigidbody);
    void AddWheelToExistingVehicle(Rigidbody& body, physx::PxVehicleNoDrive& vehicle, unsigned slot);
    void AddWheelToRecreatedVehicle(Rigidbody& body);
    void ComputeWheelCentreOfMassOffset();
    void PushSuspensionTravel();
    void PushForcePoints();
    void PushWheelRadiusAndInertia();
};
