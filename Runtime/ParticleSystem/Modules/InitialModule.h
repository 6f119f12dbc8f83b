#pragma once

#include "Runtime/Math/Vector3.h"
#include <cstddef>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemEmitParams;
struct ParticleSystemEmitReplay;
struct ParticleSystemParticle;
struct ParticleSystemEmitReplay;

/// The main module: start values, the particle limit and gravity.
class InitialModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(InitialModule)
    InitialModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void CheckConsistency();

    /// Gravity into the velocities, animated velocities cleared and, when the
    /// rotation modules rebuild it, the rotational speed.
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt,
                bool resetRotationalSpeed) const;
    /// The physics world's gravity (or the default one) times gravityModifier,
    /// in the simulation's space.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const;
    /// Lets the next gravity without physics warn again (the warning comes once per process; for tests).
    static void ResetStrippedPhysicsGravityWarning();
    /// Start values of the particles from fromIndex to the end of ps, from the
    /// curves at the normalized time t / lengthInSec and the module's generator.
    void Start(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
               ParticleSystemParticles& ps, const Matrix4x4f& matrix, unsigned long fromIndex, float t);
    /// Fills, in each of count records, every value whose flag in params is off.
    void StartExternal(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                       const ParticleSystemParticles& ps, const Matrix4x4f& matrix,
                       const ParticleSystemEmitParams& params, ParticleSystemParticle* records, size_t count);

    /// Appends the particles of one recorded emission that are still alive.
    void GenerateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, const ParticleSystemEmitReplay& replay);

    Rand& GetRandom() { return m_Random; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    float gravityModifier;
    int maxNumParticles;
    bool rotation3D;
    /// The old stored "inheritVelocity" (version 1 data only).
    float inheritVelocity;
    Rand m_Random;
};

/// The start colour of a gradient at normalized time t for the random byte randomFactor.
ColorRGBA32 Evaluate(const MinMaxGradient& gradient, float t, unsigned int randomFactor);
