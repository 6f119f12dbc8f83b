#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ParticleSystem/PlaneColliderCache.h"

class Transform;
class IRaycast;
class IPhysics2D;
struct BatchedRaycastResult;

/// Collision with planes or the world.
class CollisionModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(CollisionModule)
    enum { kMaxNumPrimitives = 6 };

    CollisionModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    /// Clamps the curve scalars (dampen and energy loss 0..1, bounce 0..2)
    /// and keeps the collision radius scale at 0.01 or more.
    void CheckConsistency();

    /// Main thread, before the update: the world planes of the resolvable
    /// plane references, in order (planes only).
    void Allocate(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state);
    /// In the update, before the simulation: the planes into local space when
    /// the system simulates there.
    void Cache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state);
    /// Main thread, after the update: frees the planes.
    void FreeCache(ParticleSystemState& state);
    /// Detects and applies the contacts of the particles fromIndex .. end for a step of dt.
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
                unsigned long fromIndex, float dt);

    Rand& GetRandom() { return m_Random; }

    bool GetUsesCollisionMessages() const { return collisionMessages; }
    int GetQuality() const { return quality; }
    bool IsWorldCollision() const { return type == 1; }

    int type;
    int collisionMode;
    PPtr<Transform> m_Primitives[kMaxNumPrimitives]; // "plane0" .. "plane5"
    MinMaxCurve m_Dampen;
    MinMaxCurve m_Bounce;
    MinMaxCurve m_EnergyLossOnCollision;
    float minKillSpeed;
    float radiusScale;
    uint32_t collidesWith;
    int maxCollisionShapes;
    int quality;
    float voxelSize;
    bool collisionMessages;
    bool collidesWithDynamic;
    bool interiorCollisions;
    Rand m_Random;
    /// Planes found by rays, by cell and direction class, reused by the
    /// particles not traced in a frame.
    PlaneColliderCache_dense_hashmap planeColliderCache;
};

/// What one collision update passes to its steps.
struct ParticleSystemCollisionParameters
{
    const MinMaxCurve* bounce = nullptr;
    const MinMaxCurve* energyLoss = nullptr;
    const MinMaxCurve* dampen = nullptr;
    float minKillSpeedSqr = 0.0f;
    float radiusScale = 1.0f;
    PlaneColliderCache_dense_hashmap* planeColliderCache = nullptr;
    IRaycast* raycast = nullptr;
    IPhysics2D* physics2D = nullptr;
    int64_t rayBudget = 0;
    unsigned long firstParticleToTrace = 0;
    float voxelSize = 0.5f;
};

/// The contact plane of one particle; a distance of the largest float means none.
struct CollisionEntry
{
    static constexpr float kNoContact = 3.4028235e38f;

    Plane plane;
    /// Bit 0: the plane came from a ray along the particle's own step; bits 1-31: the collider ID.
    uint32_t tracedAndCollider = 0;
    int rigidbodyOrColliderInstanceID = 0;

    bool IsTraced() const { return (tracedAndCollider & 1u) != 0; }
    int GetColliderInstanceID() const { return (int32_t)tracedAndCollider >> 1; }
    void Set(bool traced, int colliderInstanceID)
    {
        tracedAndCollider = ((uint32_t)colliderInstanceID << 1) | (traced ? 1u : 0u);
    }
    void SetColliderInstanceID(int colliderInstanceID) { Set(IsTraced(), colliderInstanceID); }
};

/// The contacts found for one collision update.
struct CollisionInfo
{
    unsigned long rayCount = 0;
    unsigned long cachedCount = 0;
    unsigned long planeHitCount = 0;
    dynamic_array<CollisionEntry> entries{ kMemTempAlloc };
};

/// First plane within the collision radius of each particle from fromIndex.
void PlaneCollision(CollisionInfo& info, const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                    const ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params, int fromIndex,
                    float dt);
/// Contacts of the particles from fromIndex with the scene's colliders, by rays
/// along their steps or, beyond the ray budget, from the voxel cache.
void WorldCollision(CollisionInfo& info, const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                    const ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params,
                    unsigned long fromIndex, int collidesWith, bool collidesWithDynamic, int maxCollisionShapes,
                    bool interiorCollisions, float dt);
/// Cached planes for the particles from .. to − 1; returns how many had one.
int ReadCache(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
              const ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params, CollisionInfo& info,
              unsigned long from, const unsigned long& to, float dt);
/// The detection step of an update on its own.
void UpdateCollisionPlanes(CollisionInfo& info, bool isWorld, unsigned int collidesWith, bool collidesWithDynamic,
                           int maxCollisionShapes, bool interiorCollisions, const ParticleSystemReadOnlyState& roState,
                           ParticleSystemState& state, const ParticleSystemCollisionParameters& params,
                           ParticleSystemParticles& ps, unsigned long fromIndex, float dt);
/// Applies the contacts found; kills the particles that die of them.
void PerformPlaneCollisions(bool isWorld, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                            ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params,
                            CollisionInfo& info, Rand& rand, int fromIndex, float dt);
/// Bounce, dampen and lifetime loss of particle index at hit; its collision
/// sub-emitters and, for a collider, a collision event.
void CalculateCollisionResponse(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                ParticleSystemParticles& ps, unsigned long index,
                                const ParticleSystemCollisionParameters& params, const Vector3f& position,
                                const Vector3f& velocity, const BatchedRaycastResult& hit, Rand& rand);
