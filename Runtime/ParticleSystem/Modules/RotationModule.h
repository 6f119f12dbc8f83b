#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Rotation over lifetime: angular speed per particle.
class RotationModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(RotationModule)
    RotationModule() : ParticleSystemModule(false), separateAxes(false) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, float /*randomizeRotationDirection*/, unsigned long /*fromIndex*/,
                unsigned long /*toIndex*/) const {}

    /// Turns the regenerated particles of the procedural path by their age.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& ps,
                          float randomizeRotationDirection);

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
};
