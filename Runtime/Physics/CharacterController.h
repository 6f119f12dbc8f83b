#pragma once

// Character controller (class 143, sealed): an upright capsule that moves
// without a rigid body through the physics layer's capsule controller, made
// by one process-wide controller manager. Moves slide along walls, climb steps
// and slopes up to a limit and report what they touched to the game object as
// "OnControllerColliderHit". The controller's capsule shape is the collider's
// shape, so queries and contact reports see it as an ordinary collider.

#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

struct RootMotionData;

/// The pre-filter of a controller's moves: never its own shape, nor shapes of
/// layers it does not collide with, ignored pairs, or colliders on its own
/// game object and below it.
class ControllerContactFilter : public physx::PxQueryFilterCallback
{
public:
    ControllerContactFilter() : m_CharacterControllerShape(nullptr) {}
    explicit ControllerContactFilter(physx::PxShape* shape) : m_CharacterControllerShape(shape) {}
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& hitFlags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& filterData, const physx::PxQueryHit& hit) override;
    ~ControllerContactFilter() override {}
    void setCharacterControllerShape(physx::PxShape* shape) { m_CharacterControllerShape = shape; }

    physx::PxShape* m_CharacterControllerShape;
};

/// Records the shapes and controllers a move touched, for Move to dispatch.
class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    struct RecordedControllerColliderHit
    {
        Collider* collider;
        Vector3f point;
        Vector3f normal;
        Vector3f moveDirection;
        float moveLength;
    };
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit& hit) override;
    virtual ~ControllerHitReport() {}

    std::vector<RecordedControllerColliderHit> m_RecordedHits;

private:
    void onHit(const physx::PxControllerHit& hit, Collider* collider);
};

/// Whether two controllers collide: their layers and ignored pairs.
class ControllerFilterCallback : public physx::PxControllerFilterCallback
{
public:
    ~ControllerFilterCallback() override {}
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    CharacterController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CharacterController() override;

    static void InitializeClass();
    static void CleanupClass() {}
    static void CreateControllerManager();
    static void UpdateControllerManager();
    static void CleanupControllerManager();
    /// The manager of the dynamics scene; null outside physics' lifetime.
    static physx::PxControllerManager* GetControllerManager();
    static ControllerHitReport& GetHitReport();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int changeMask) override;

    int Move(const Vector3f& displacement);
    bool SimpleMove(const Vector3f& speed);
    bool IsGrounded() const { return (m_CollisionFlags & 4u) != 0; }
    Vector3f GetVelocity() const { return m_Velocity; }
    uint32_t GetCollisionFlags() const { return m_CollisionFlags; }
    void ApplyRootMotionBuiltin(RootMotionData* rootMotion);

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float degrees);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetSkinWidth(float width);
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    Vector3f GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);

    /// (layer radius, layer height) of the capsule under the lossy world scale.
    Vector2f GetGlobalExtents() const;
    Vector3f GetWorldCenterPosition() const;
    /// Logs every invalid property with the component's instance ID; true when there is none.
    bool ArePropertiesValidExplainErrors();

    physx::PxCapsuleController* GetController() const { return m_Controller; }
    /// Drops the controller without releasing it (its manager is going).
    void ForgetController();
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    // Stored fields (after the Collider's).
    float m_Height;
    float m_Radius;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_SkinWidth;
    float m_MinMoveDistance;
    Vector3f m_Center;

private:
    /// The scaled capsule: r and h before the layer's clamps.
    void ScaledCapsule(float& r, float& h) const;
    void Resize();
    void ReleaseController();

    physx::PxCapsuleController* m_Controller;
    ControllerContactFilter m_ContactFilter;
    bool m_DetectCollisions;
    float m_VerticalSpeed;
    Vector3f m_Velocity;
    Vector3f m_SimpleMoveVelocity;
    uint32_t m_CollisionFlags;
    double m_LastMoveTime;
};
