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
    DECLARE_PARTICLE_MODULE_TRANSFER(SubModule)
    SubModule() : ParticleSystemModule(false) {}

    /// How many references of the type resolve to a system (0 to 2).
    int GetSubEmitterTypeCount(ParticleSystemSubType type) const;
    /// Birth emission of the particles fromIndex .. toIndex − 1 over a step of
    /// dt, into each birth record of the state; the fraction of a particle left
    /// over is carried in the particle's emit accumulator of that record.
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
                unsigned long fromIndex, unsigned long toIndex, float dt) const;

    /// The resolved systems of the six references in field order (birth 0 and
    /// 1, collision 0 and 1, death 0 and 1), packed from slot 0 of a six-slot
    /// array whose other slots are null; returns how many.
    int GetSubEmitterPtrs(ParticleSystem** systems) const;
    /// The resolved references of one type packed to the front; returns their number.
    int GetSubEmitterPtrsBirth(ParticleSystem** systems) const;
    int GetSubEmitterPtrsCollision(ParticleSystem** systems) const;
    int GetSubEmitterPtrsDeath(ParticleSystem** systems) const;

    /// On a six-slot array: every system that appears again in a later slot
    /// is cleared, so only its last occurrence stays.
    static void RemoveDuplicatePtrs(ParticleSystem** systems);

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;
};

/// Whether a sub-emitter slot holds a system.
bool IsUsingSubEmitter(ParticleSystem* system);
