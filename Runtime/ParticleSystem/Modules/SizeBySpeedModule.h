#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticle;

/// Size by speed: multiplies the render sizes by a curve of the speed.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)
    SizeBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}
    /// range.x = min(range.x, range.y - 0.001).
    void CheckConsistency();
    void Update(const ParticleSystemParticles& ps, float* tempSize, unsigned long fromIndex, unsigned long toIndex) const;
    void UpdateSingle(const ParticleSystemParticle& particle, float& size) const;

    MinMaxCurve curve;
    Vector2f range;
};
