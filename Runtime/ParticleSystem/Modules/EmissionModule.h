#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Carried emission between steps.
struct ParticleSystemEmissionState
{
    float m_ParticleSpacing = 0.0f;
    float m_ToEmitAccumulator = 0.0f;

    void Clear()
    {
        m_ParticleSpacing = 0.0f;
        m_ToEmitAccumulator = 0.0f;
    }
};

/// What an emission evaluates: the type, the rate and up to four bursts.
struct ParticleSystemEmissionData
{
    enum { kMaxNumBursts = 4 };

    int m_Type;
    MinMaxCurve rate;
    float time[kMaxNumBursts];            // stored as "time0" .. "time3"
    uint16_t cnt[kMaxNumBursts];          // "cnt0" .. "cnt3"
    uint16_t cntmax[kMaxNumBursts];       // "cntmax0" .. "cntmax3"
    uint8_t m_BurstCount;
};

/// How many particles each step emits.
class EmissionModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(EmissionModule)
    EmissionModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void CheckConsistency();

    /// The particles of one step: the rate over the step (or over the distance
    /// travelled) plus the carried fraction, and the bursts due in the step.
    static void Emit(ParticleSystemEmissionState& emissionState, unsigned long& amountOfParticlesToEmit,
                     unsigned long& numContinuous, Rand& random, const ParticleSystemEmissionData& emissionData,
                     const Vector3f& velocity, float fromT, float toT, float dt, float length);

    /// The burst particles whose times lie in [t0, t1), counts drawn between
    /// each burst's minimum and maximum.
    static int AccumulateBursts(const ParticleSystemEmissionData& data, float t0, float t1, Rand& random);

    Rand& GetRandom() { return m_Random; }
    const ParticleSystemEmissionData& GetEmissionDataRef() const { return m_EmissionData; }
    ParticleSystemEmissionData& GetEmissionDataRef() { return m_EmissionData; }
    int GetType() const { return m_EmissionData.m_Type; }

    ParticleSystemEmissionData m_EmissionData;
    Rand m_Random;
};
