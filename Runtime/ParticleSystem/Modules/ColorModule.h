#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

struct ParticleSystemParticle;

/// The update path of a gradient-driven loop, chosen once per call.
enum MinMaxGradientEvalMode
{
    kGEMGradient = 0,        // one gradient through its optimized table
    kGEMGradientMinMax = 1,  // random between two gradients through the tables
    kGEMSlow = 2             // per particle by the gradient's state
};

/// Colour over lifetime: multiplies the render colours.
class ColorModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(ColorModule)
    ColorModule() : ParticleSystemModule(false) {}
    /// Multiplies colors[fromIndex..toIndex) by the gradient at each particle's age.
    void Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                unsigned long toIndex) const;
    /// The same for one record.
    void UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;

private:
    template<MinMaxGradientEvalMode mode>
    void UpdateTpl(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                   unsigned long toIndex) const;
};

/// A blend of the gradient's min and max gradients at t by the byte f (direct evaluation).
ColorRGBA32 EvaluateRandomGradient(const MinMaxGradient& gradient, float t, unsigned int f);
/// The same on the optimized tables.
ColorRGBA32 EvaluateRandomGradient(const OptimizedMinMaxGradient& gradient, float t, unsigned int f);
/// The gradient colour a general-path loop uses for a particle at t with random byte f.
ColorRGBA32 EvaluateGradientSlow(const MinMaxGradient& gradient, float t, unsigned int f);
/// The random byte of a per-particle colour: (Get() >> 15) & 255 of a generator
/// seeded with randomSeed + offset.
inline unsigned int ParticleColorRandomByte(uint32_t randomSeed, uint32_t offset)
{
    return (Rand(randomSeed + offset).Get() >> 15) & 0xFFu;
}
