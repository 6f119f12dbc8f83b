#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

#include "Runtime/Objects/PPtr.h"

enum ParticleSystemSubType
{
    kParticleSystemSubTypeBirth = 0,
    kParticleSystemSubTypeCollision = 1,
    kParticleSystemSubTypeDeath = 2
};

/// Sub-emitters: other systems that emit on births, collisions and deaths.
class SubModule : public ParticleSystemModule
{
public:
    SubModule() : ParticleSystemModule(false) {}

    /// How many references of the type resolve to a system (0 to 2).
    int GetSubEmitterTypeCount(ParticleSystemSubType type) const;
    void Update(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& /*state*/, ParticleSystemParticles& /*ps*/,
                unsigned long /*fromIndex*/, unsigned long /*toIndex*/, float /*dt*/) const {}

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;
};
