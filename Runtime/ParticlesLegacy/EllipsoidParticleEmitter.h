#pragma once

// The ellipsoid emitter (class 15): new particles start inside an ellipsoid
// (or a shell of it) around the emitter, optionally moving along directions
// derived from their start point.

#include "Runtime/ParticlesLegacy/ParticleEmitter.h"

/// The ellipsoid emitter's generator (seed 3).
extern Rand gEllipsoidEmitterRand;

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter, ParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~EllipsoidParticleEmitter() override;

    /// Add and remove the ellipsoid generator's reset in the after-scene-load list.
    static void InitializeClass();
    static void CleanupClass();

    void SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset, const Matrix3x3f& localRotation,
                        int firstIndex) override;
    /// One new particle: 11 draws, 12 with a random rotation.
    void SetupParticle(Particle& p, const Vector3f& velocityOffset, const Matrix3x3f& localRotation, float deltaTime);

    /// Half extents along the emitter's local axes.
    Vector3f m_Ellipsoid;
    /// The inner share of the volume left empty (1 emits from the surface only).
    float m_MinEmitterRange;
};

/// Puts gEllipsoidEmitterRand back to its seed (an after-scene-load callback).
void ResetEllipsoidEmitterRand();

/// What both shape emitters do to a new particle, drawing from their own generator.
namespace LegacyEmission
{
/// The start position: a random point of the emitter's path during the frame,
/// moved by the inherited velocity for a random part of it, plus the shape point.
void StartPosition(ParticleEmitter& emitter, Rand& rand, Particle& p, const Vector3f& velocityOffset,
                   const Matrix3x3f& localRotation, const Vector3f& shapePoint, float deltaTime);
/// A random velocity uniform in a ball stretched by "rndVelocity".
void AddRandomVelocity(const ParticleEmitter& emitter, Rand& rand, Particle& p, const Matrix3x3f& localRotation);
/// Rotation (drawn only with "rndRotation") and angular velocity.
void SetSpin(const ParticleEmitter& emitter, Rand& rand, Particle& p);
/// White, and the size between "minSize" and "maxSize".
void SetColorAndSize(const ParticleEmitter& emitter, Rand& rand, Particle& p);
/// The frame's delta time (0 without a time manager).
float FrameDeltaTime();
}
