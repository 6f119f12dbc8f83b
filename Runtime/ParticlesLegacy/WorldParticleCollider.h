#pragma once

// The legacy world particle collider (class 76): each frame, after the
// animator, it casts one ray per moving particle of the emitter on its game
// object along the particle's motion of the frame; a hit reflects and damps
// the velocity, puts the particle back in front of the surface, takes energy
// from it, optionally messages both game objects, and removes particles left
// too slow or without energy.

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/ParticlesLegacy/ParticleStruct.h"

class WorldParticleCollider : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(WorldParticleCollider, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The Reset defaults, so that a collider used before a reset or a read is defined.
    WorldParticleCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WorldParticleCollider() override;

    void Reset() override;

    /// One frame of collisions for the emitter's particles.
    void UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info, float deltaTime);

    float m_BounceFactor;
    float m_CollisionEnergyLoss;
    BitField m_CollidesWith;
    bool m_SendCollisionMessage;
    float m_MinKillVelocity;

private:
    void SetDefaults();
};
