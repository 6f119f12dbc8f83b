#pragma once

// The cloth component (class 183): turns the mesh of the skinned mesh
// renderer on its game object into one cloth of the physics layer, in the
// clothing scene, tied to the skinned pose by a pair of coefficients per
// particle. Settings, creation, the per-frame acceleration, fading, sleep and
// teardown are in Cloth.cpp; the collision shapes and the vertex exchange with
// the renderer in ClothSkinning.cpp.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;
class SkinnedMeshRenderer;
class SphereCollider;
class CapsuleCollider;
class Transform;

#include "Platform/PhysX/PxPhysicsAPI.h"

/// One per particle: how far it may leave its skinned position, and how far
/// it may sink behind the skinned surface. Grown entries hold the largest
/// finite float in both fields (unconstrained).
struct ClothConstrainCoefficients
{
    float maxDistance = FLT_MAX;
    float collisionSphereDistance = FLT_MAX;

    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

namespace Orvel
{
class Cloth : public Behaviour
{
    DECLARE_OBJECT_CLASS(Cloth, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef std::pair<PPtr<SphereCollider>, PPtr<SphereCollider> > SphereColliderPair;

    Cloth(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Cloth() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Object and behaviour overrides.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void LateUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// The configuration fields to their defaults (no ApplyConfiguration).
    void ResetConfiguration();
    /// Pushes every stored setting through its setter, in table order.
    void ApplyConfiguration();
    /// Builds the fabric and the cloth from the renderer's mesh.
    void Create();
    /// Releases the cloth and its fabric and clears the renderer link.
    void Cleanup();

    // Settings (setters clamp with an error and store; with a cloth they apply at once).
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    bool GetUseTethers() const { return m_UseTethers; }
    void SetUseTethers(bool value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
    void SetWorldAccelerationScale(float value);
    float GetFriction() const { return m_Friction; }
    void SetFriction(float value);
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    void SetCollisionMassScale(float value);
    bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
    void SetUseContinuousCollision(bool value);
    bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
    void SetUseVirtualParticles(bool value);
    unsigned int GetSolverFrequency() const { return m_SolverFrequency; }
    void SetSolverFrequency(unsigned int value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);
    float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
    void SetWorldVelocityScale(float value);
    /// Copies as many pairs as the cloth holds from coefficients.
    void SetCoefficients(const ClothConstrainCoefficients* coefficients);
    const dynamic_array<ClothConstrainCoefficients>& GetCoefficients() const { return m_Coefficients; }

    /// Fades to enabled (1) or disabled (0) over time seconds; enabling a
    /// disabled cloth first enables it.
    void SetEnabledFading(bool enabled, float time);
    /// One more (true) or one fewer (false) reason to hold the cloth asleep.
    void SetSuspended(bool suspended);
    /// Moves the cloth with its root bone without inertia from the jump.
    void ClearTransformMotion();

    // Colliders and the vertex exchange with the renderer.
    void SetupColliders();
    void UpdateColliders();
    void SetUpSkinnedBuffers(void* vertices, void* normals, void* tangents, size_t stride);
    void ReadBackSkinnedBuffers();
    void UpdateNormals();

    /// The simulated particles' world bounds, read by the renderer.
    const AABB& GetWorldAABB() const { return m_WorldBounds; }
    physx::PxCloth* GetPxCloth() const { return m_Cloth; }
    void* GetSkinnedVertices() const { return m_SkinnedVertices; }
    void* GetSkinnedNormals() const { return m_SkinnedNormals; }
    size_t GetSkinnedStride() const { return m_SkinnedStride; }

    // Configuration (serialized).
    float m_BendingStiffness;
    float m_StretchingStiffness;
    bool m_UseTethers;
    bool m_UseGravity;
    float m_Damping;
    Vector3f m_ExternalAcceleration;
    Vector3f m_RandomAcceleration;
    float m_WorldVelocityScale;
    float m_WorldAccelerationScale;
    float m_Friction;
    float m_CollisionMassScale;
    bool m_UseContinuousCollision;
    bool m_UseVirtualParticles;
    AABB m_WorldBounds;
    unsigned int m_SolverFrequency;
    float m_SleepThreshold;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    dynamic_array<PPtr<CapsuleCollider> > m_CapsuleColliders;
    dynamic_array<SphereColliderPair> m_SphereColliders;

    // Run-time state.
    dynamic_array<int> m_SphereColliderIDs;
    dynamic_array<physx::PxClothCollisionSphere> m_CollisionSpheres;
    physx::PxCloth* m_Cloth;
    physx::PxScene* m_ClothScene;
    PPtr<Mesh> m_Mesh;
    uint32_t m_NumParticles;
    uint32_t m_NumMeshVertices;
    dynamic_array<uint16_t> m_VertexToParticle;
    dynamic_array<uint16_t> m_Indices;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<Vector3f> m_Normals;
    void* m_SkinnedVertices;
    void* m_SkinnedNormals;
    size_t m_SkinnedStride;
    float m_EnabledFading;
    float m_EnabledFadingTarget;
    float m_EnabledFadingTime;
    int32_t m_SuspendCount;
    bool m_PutToSleep;
    bool m_NeedsWakeUp;
    bool m_ResetParticles;
    bool m_HasFixedParticles;
    Vector3f m_LastRootPosition;
    BehaviourListNode m_LateUpdateNode;

private:
    SkinnedMeshRenderer* GetRendererPtr() const;
    void ApplySleepRule();
    void SetBoundsFromCloth();
};
}

/// The process-wide xorshift-128 generator every cloth draws its random acceleration from.
struct ClothRandom : Rand
{
    ClothRandom() : Rand(1) {}
    uint32_t Next() { return Get(); }
    /// (w AND 0x7FFFFF) × 2^-23 of the next draw, in [0, 1).
    float NextFloat();
};
extern ClothRandom gClothRand;
