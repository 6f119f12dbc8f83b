#pragma once

#include "Runtime/ParticleSystem/Modules/ColorModule.h"

/// Colour by speed: multiplies the render colours by a gradient of the speed.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
    ColorBySpeedModule() : ParticleSystemModule(false), range(0.0f, 1.0f) {}
    /// Keeps the low end of the speed range below the high end.
    void CheckConsistency();
    /// Multiplies colors[fromIndex..toIndex) by the gradient at each particle's mapped speed.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                unsigned long toIndex) const;
    void UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
    Vector2f range;

private:
    template<MinMaxGradientEvalMode mode>
    void UpdateTpl(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                   unsigned long toIndex) const;
};
