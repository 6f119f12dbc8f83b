#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class MinMaxAABB;

/// Velocity over lifetime: adds to the animated velocity.
class VelocityModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(VelocityModule)
    VelocityModule() : ParticleSystemModule(false), inWorldSpace(false) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/) {}

    /// Moves the regenerated particles of the procedural path by the module's effect over their age.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps);
    /// The box the module's effect can add over maxLifetime.
    void CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};
