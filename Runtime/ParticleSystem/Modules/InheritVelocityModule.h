/*
 * Holds a mode, 0 at first, and a curve for an update that may change particles but takes both
 * system states as const, so it cannot write them.
 */
#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Inherit velocity: the emitter's velocity given to the particles.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(InheritVelocityModule)
    InheritVelocityModule() : ParticleSystemModule(false), m_Mode(0) {}
    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex);

    int m_Mode;
    MinMaxCurve m_Curve;
};
