#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Colour over lifetime: multiplies the render colours.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    void Update(const ParticleSystemParticles& /*ps*/, ColorRGBA32* /*tempColor*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/) const {}

    MinMaxGradient gradient;
};
