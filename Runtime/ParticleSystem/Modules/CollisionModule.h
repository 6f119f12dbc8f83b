#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

#include "Runtime/Objects/PPtr.h"

class Transform;

/// Collision with planes or the world.
class CollisionModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(CollisionModule)
    enum { kMaxNumPrimitives = 6 };

    CollisionModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void CheckConsistency() {}

    /// Main thread, before the update: gathers the colliders.
    void Allocate(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& /*state*/) {}
    /// In the update, before the simulation.
    void Cache(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& /*state*/) {}
    /// Main thread, after the update.
    void FreeCache(ParticleSystemState& /*state*/) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& /*state*/, ParticleSystemParticles& /*ps*/,
                unsigned long /*fromIndex*/, float /*dt*/) {}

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
};
