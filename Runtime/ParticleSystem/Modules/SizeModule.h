#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticlesTempData;
struct ParticleSystemParticle;

/// Size over lifetime: multiplies the render sizes.
class SizeModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(SizeModule)
    SizeModule() : ParticleSystemModule(false) {}
    void Update(const ParticleSystemParticles& ps, float* tempSize, unsigned long fromIndex, unsigned long toIndex) const;
    /// The same for one record.
    void UpdateSingle(const ParticleSystemParticle& particle, float& size) const;

    MinMaxCurve curve;
};
