#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Limit velocity over lifetime: clamps and damps the speed.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ClampVelocityModule)
    ClampVelocityModule() : ParticleSystemModule(false), separateAxis(false), inWorldSpace(false), dampen(1.0f) {}
    /// dampen into 0..1, the scalars to at least 0 (NaN to 0), fits rebuilt.
    void CheckConsistency();
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt);

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis;
    bool inWorldSpace;
    float dampen;
};
