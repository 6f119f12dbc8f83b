#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Colour over lifetime: multiplies the render colours.
class ColorModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ColorModule)
    ColorModule() : ParticleSystemModule(false) {}
    void Update(const ParticleSystemParticles& /*ps*/, ColorRGBA32* /*tempColor*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/) const {}

    MinMaxGradient gradient;
};
