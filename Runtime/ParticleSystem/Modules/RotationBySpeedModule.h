#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Rotation by speed: angular speed from a curve of the speed.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(RotationBySpeedModule)
    RotationBySpeedModule() : ParticleSystemModule(false), separateAxes(false), range(0.0f, 1.0f) {}
    /// Keeps range.y at least range.x + 0.001.
    void CheckConsistency();
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, float flipThreshold, unsigned long fromIndex,
                unsigned long toIndex) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
    Vector2f range;
};
