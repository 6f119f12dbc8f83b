#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// External forces: wind zones acting on the particles.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
    ExternalForcesModule() : ParticleSystemModule(false), multiplier(1.0f) {}
    /// Main thread, before the update: gathers the wind zones.
    void Allocate(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& /*state*/) {}
    /// In the update, before the simulation.
    void Cache(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& /*state*/) {}
    /// Main thread, after the update.
    void FreeCache(ParticleSystemState& /*state*/) {}
    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/, float /*dt*/) {}

    float multiplier;
};
