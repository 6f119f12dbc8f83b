#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class MinMaxAABB;

/// Velocity over lifetime: adds to the animated velocity.
class VelocityModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(VelocityModule)
    VelocityModule() : ParticleSystemModule(false), inWorldSpace(false) {}
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex);
    /// Procedural path: moves every particle by the integral over its age and
    /// adds the current value to its animated velocity.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps);
    /// The displacement box of a particle over maxLifetime seconds.
    void CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& matrix, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};
