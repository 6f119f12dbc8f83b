#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Force over lifetime: accelerates the particles.
class ForceModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ForceModule)
    ForceModule() : ParticleSystemModule(false), inWorldSpace(false), randomizePerFrame(false) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/, float /*dt*/) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    Rand m_Random;
};
