#pragma once

// The base of the 3D colliders (class 56, abstract): one shape of the physics
// layer on the nearest rigidbody's actor, or on a static actor of its own;
// material, trigger flag, contact offset, ignored colliders and filter data.

#include <cstdint>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class GarbageCollectorThreadState;
class PhysicMaterial;
class Ray;
class Rigidbody;
class Transform;
struct RaycastHit;

/// Sets a shape's local pose (the matrix's rotation and translation) and wakes
/// the actor when it is given, dynamic, in a scene and not kinematic.
void SetShapeLocalPoseAndWakeUpActor(physx::PxShape& shape, physx::PxRigidActor* actor, const Matrix4x4f& pose);

class Collider : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Collider, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Collider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void CleanupClass() {}
    /// For the unused-asset collection (box colliders): marks the material,
    /// without loading it.
    void MarkDependencies(GarbageCollectorThreadState& state);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SupportedMessagesDidChange(int mask) override;
    void Deactivate(Orvel::DeactivateOperation operation) override;

    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    virtual bool GetIsTrigger() { return m_IsTrigger; }
    virtual Rigidbody* GetRigidbody() const;
    virtual AABB GetBounds();
    /// Builds the geometry and ends with FinalizeCreate.
    virtual void Create(const Rigidbody* ignoreRigidbody) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    virtual void ReCreate();
    virtual void CreatePhysXObjIfNeeded();
    virtual void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const;
    virtual void TransformChanged(int changeMask);
    virtual void FetchPoseFromTransform();

    bool GetEnabled() const { return m_Enabled; }
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicMaterial> material);
    /// The physics material of the named PhysicMaterial; null without one.
    physx::PxMaterial* GetPxMaterial() const;
    float GetContactOffset() const { return m_ContactOffset; }
    void SetContactOffset(float offset);
    void IgnoreCollision(Collider& other, bool ignore);
    bool ShouldIgnoreCollision(const Collider& other) const;
    void SetDisableCollision(bool disable);
    void SetupLayer();
    void RigidbodyMassDistributionChanged();
    bool HasActorRigidbody() const { return GetRigidbody() != nullptr; }
    void RecreateCollider(const Rigidbody* ignoreRigidbody);
    void CreateWithoutIgnoreAttach() { RecreateCollider(nullptr); }

    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody) const;
    void CreateShapeInternal(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int collisionDetectionMode,
                             bool disableCollision);
    void FinalizeCreate(const physx::PxGeometry& geometry, const Rigidbody* ignoreRigidbody);
    bool GetRelativePositionAndRotation(const Transform& relativeTo, Matrix4x4f& out) const;
    void GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center, Matrix4x4f& out) const;
    void FetchPoseFromTransformUtility(const Vector3f& center);
    /// The shared transform handling of the primitive colliders: the scale
    /// (mask 8), the static actor's pose or the shape's pose on the body, and
    /// the body's mass when the scale changed, mask 0x80000000 asks for it or
    /// the body sits on another game object.
    void UpdateShapeFromTransform(int changeMask);
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& outPoint, float& outSqrDistance);
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);

    void SelfPointerToWords(uint32_t& low, uint32_t& high) const;
    static Collider* WordsToPointer(uint32_t low, uint32_t high);
    /// The contact-report pair flags (shifted into word0) that a supported-messages mask asks for.
    static uint32_t ReportFlagsFromMessages(int supportedMessages);
    /// The shape flags for the trigger flag, the actor and the geometry type.
    static physx::PxShapeFlags ApplyTriggerRule(physx::PxShapeFlags flags, bool trigger, const physx::PxRigidActor& actor,
                                                physx::PxGeometryType::Enum type);

    PPtr<PhysicMaterial> m_Material;
    physx::PxShape* m_Shape;
    bool m_IsTrigger;
    bool m_Enabled;
    dynamic_array<Collider*> m_IgnoreList;
    float m_ContactOffset;

private:
    bool IsGameObjectActive() const;
    /// The world bounds of the shape at its global pose.
    physx::PxBounds3 ShapeWorldBounds() const;
};
