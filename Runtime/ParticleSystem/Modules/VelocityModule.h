#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Velocity over lifetime: adds to the animated velocity.
class VelocityModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(VelocityModule)
    VelocityModule() : ParticleSystemModule(false), inWorldSpace(false) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/) {}

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
};
