#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// The main module: start values, the particle limit and gravity.
class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    void ResetSeed(const ParticleSystemReadOnlyState& roState);
    void CheckConsistency() {}

    void Update(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
                ParticleSystemParticles& /*ps*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/, float /*dt*/,
                bool /*rotationSpeedInUse*/) const {}
    void Start(const ParticleSystemReadOnlyState& /*roState*/, const ParticleSystemState& /*state*/,
               ParticleSystemParticles& /*ps*/, const Matrix4x4f& /*matrix*/, unsigned long /*fromIndex*/, float /*t*/) {}

    Rand& GetRandom() { return m_Random; }

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    float randomizeRotationDirection;
    float gravityModifier;
    int maxNumParticles;
    bool rotation3D;
    /// The old stored "inheritVelocity" (version 1 data only).
    float inheritVelocity;
    Rand m_Random;
};
