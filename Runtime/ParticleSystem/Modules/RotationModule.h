#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Rotation over lifetime: angular speed per particle.
class RotationModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(RotationModule)
    RotationModule() : ParticleSystemModule(false), separateAxes(false) {}
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, float flipThreshold, unsigned long fromIndex,
                unsigned long toIndex) const;
    /// Procedural path: adds the integral of the curves over the age to the rotations.
    void UpdateProcedural(const ParticleSystemState& state, ParticleSystemParticles& ps, float flipThreshold) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
};
