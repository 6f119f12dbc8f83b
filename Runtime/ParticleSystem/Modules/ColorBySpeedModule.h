#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Colour by speed: multiplies the render colours by a gradient of the speed.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
    ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}
    void CheckConsistency() {}
    void Update(const ParticleSystemParticles& /*ps*/, ColorRGBA32* /*tempColor*/, unsigned long /*fromIndex*/, unsigned long /*toIndex*/) const {}

    MinMaxGradient gradient;
    Vector2f range;
};
