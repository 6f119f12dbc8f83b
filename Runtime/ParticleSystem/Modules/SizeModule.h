#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticlesTempData;

/// Size over lifetime: multiplies the render sizes.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}
    void Update(const ParticleSystemParticles& /*ps*/, float* /*tempSize*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/) const {}

    MinMaxCurve curve;
};
