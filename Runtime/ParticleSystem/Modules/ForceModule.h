#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class MinMaxAABB;

/// Force over lifetime: accelerates the particles.
class ForceModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ForceModule)
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false) {}
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt);
    /// Procedural path: velocity += the integral of the force over the age,
    /// position += its double integral.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps);
    void CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& matrix, float maxLifetime) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    Rand m_Random;
};
