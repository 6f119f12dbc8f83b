#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class MinMaxAABB;

/// Force over lifetime: accelerates the particles.
class ForceModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ForceModule)
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/, float /*dt*/) {}

    /// Moves the regenerated particles of the procedural path by the module's effect over their age.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps);
    /// The box the module's effect can add over maxLifetime.
    void CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    Rand m_Random;
};
