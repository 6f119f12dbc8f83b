// Colour over lifetime and colour by speed: the particle colours the renderer
// uses, multiplied by a gradient at the particle's age or speed.

#include <algorithm>
#include <type_traits>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleGradientEvaluation.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Each module adds its own offset to the particle's seed, so the random byte behind the age tint
// is drawn separately from the one behind the speed tint. The bulk loop and UpdateSingle of a
// module must share one offset, or a particle would change colour between the two paths.
const uint32_t kColorOverLifetimeSeedOffset = 1494990940u;
const uint32_t kColorBySpeedSeedOffset = 1089181156u;

// States 1 and 3 read gradients and so gain from the tables. The constant colour states, 0 and 2,
// have nothing to tabulate and take the general path.
MinMaxGradientEvalMode ChooseGradientEvalMode(const MinMaxGradient& gradient)
{
    if (gradient.minMaxState == 1)
        return kGEMGradient;
    if (gradient.minMaxState == 3)
        return kGEMGradientMinMax;
    return kGEMSlow;
}

/// Calls f with the update path of the gradient as a compile-time constant.
template<class F>
void ForGradientEvalMode(const MinMaxGradient& gradient, F&& f)
{
    // Each case hands f a different type, so the state is tested once per call and the particle
    // loop is compiled separately for each mode.
    switch (ChooseGradientEvalMode(gradient))
    {
    case kGEMGradient:
        return f(std::integral_constant<MinMaxGradientEvalMode, kGEMGradient>());
    case kGEMGradientMinMax:
        return f(std::integral_constant<MinMaxGradientEvalMode, kGEMGradientMinMax>());
    default:
        return f(std::integral_constant<MinMaxGradientEvalMode, kGEMSlow>());
    }
}

// The tables are filled only for the two table modes; in kGEMSlow they must not be read, and the
// gradient itself is evaluated instead.
template<MinMaxGradientEvalMode mode>
inline ColorRGBA32 EvaluateGradientFor(const MinMaxGradient& gradient, const OptimizedMinMaxGradient& tables, float t,
                                       uint32_t randomSeed, uint32_t seedOffset)
{
    // A single gradient lives in the max slot, just as case 1 of EvaluateGradientSlow reads
    // maxGradient.
    if (mode == kGEMGradient)
        return ColorRGBA32(EvaluateOptimizedGradient(tables.max, ParticleGradientTime(t)));
    if (mode == kGEMGradientMinMax)
        return EvaluateRandomGradient(tables, t, ParticleColorRandomByte(randomSeed, seedOffset));
    // Only the random states need the byte.
    const bool random = gradient.minMaxState == 2 || gradient.minMaxState == 3;
    const unsigned int f = random ? ParticleColorRandomByte(randomSeed, seedOffset) : 0u;
    return EvaluateGradientSlow(gradient, t, f);
}

float ClampedSpeedTime(const Vector3f& velocity, const Vector2f& scaleOffset)
{
    // With a scaleOffset of (0.25, -0.5), speed 4 maps to 0.5, while speed 8 maps to 1.5 and is
    // held at 1.
    const float s = Magnitude(velocity) * scaleOffset.x + scaleOffset.y;
    return s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
}
}

ColorRGBA32 EvaluateRandomGradient(const MinMaxGradient& gradient, float t, unsigned int f)
{
    // Both gradients are evaluated at t first and the packed results blended after. The low, high
    // argument order has to match the table overload and the two-colour case, or the same byte
    // would pick a different colour.
    const uint32_t high = gradient.maxGradient.EvaluateColorRGBA32(t).GetUInt32();
    const uint32_t low = gradient.minGradient.EvaluateColorRGBA32(t).GetUInt32();
    return ColorRGBA32(ParticleBlendPacked(low, high, f));
}

ColorRGBA32 EvaluateRandomGradient(const OptimizedMinMaxGradient& gradient, float t, unsigned int f)
{
    // The time is converted once, so that both tables are read at the same point.
    const uint32_t q = ParticleGradientTime(t);
    // Fewer than two keys evaluate as white on either side.
    const uint32_t low = EvaluateOptimizedGradient(gradient.min, q);
    const uint32_t high = EvaluateOptimizedGradient(gradient.max, q);
    return ColorRGBA32(ParticleBlendPacked(low, high, f));
}

ColorRGBA32 EvaluateGradientSlow(const MinMaxGradient& gradient, float t, unsigned int f)
{
    // t has no effect in states 0 and 2, and f has none in states 0 and 1. State 3 and any
    // unexpected value end in the default case, a blend of the two gradients.
    switch (gradient.minMaxState)
    {
    case 0:
        return gradient.maxColor;
    case 2:
        return ColorRGBA32(ParticleBlendPacked(gradient.minColor.GetUInt32(), gradient.maxColor.GetUInt32(), f));
    case 1:
        return gradient.maxGradient.EvaluateColorRGBA32(t);
    default:
        return EvaluateRandomGradient(gradient, t, f);
    }
}

template<MinMaxGradientEvalMode mode>
void ColorModule::UpdateTpl(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                            unsigned long toIndex) const
{
    // The tables are local to the call, which keeps the method const and leaves the module
    // unchanged; their cost is paid once per call, not per particle.
    OptimizedMinMaxGradient tables;
    if (mode != kGEMSlow)
        gradient.InitializeOptimized(tables);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        // agePercent runs on a 0 to 100 scale, so an age of 25 is looked up at 0.25.
        const ColorRGBA32 c = EvaluateGradientFor<mode>(gradient, tables, ps.agePercent[i] * 0.01f, ps.randomSeed[i],
                                                        kColorOverLifetimeSeedOffset);
        // The result is multiplied into what the array already holds, so the caller must fill
        // colors beforehand, and a second call would tint twice.
        colors[i] = MultiplyParticleColor(colors[i], c);
    }
}

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                         unsigned long toIndex) const
{
    // Only the type of the lambda's argument matters: its value member becomes the template
    // argument of UpdateTpl.
    ForGradientEvalMode(gradient, [&](auto mode) { UpdateTpl<decltype(mode)::value>(ps, colors, fromIndex, toIndex); });
}

void ColorModule::UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& color) const
{
    // A record stores the lifetime left, not the age: with 5 at the start and 2 left, t is 0.6. A
    // start lifetime of 0 gives t = 0 and avoids the division.
    const float t = particle.startLifetime != 0.0f
                        ? (particle.startLifetime - particle.lifetime) / particle.startLifetime
                        : 0.0f;
    // The byte comes from a temporary generator seeded by the particle, so repeated calls return
    // the same colour and no shared generator moves.
    const unsigned int f = ParticleColorRandomByte(particle.randomSeed, kColorOverLifetimeSeedOffset);
    color = MultiplyParticleColor(color, EvaluateGradientSlow(gradient, t, f));
}

void ColorBySpeedModule::CheckConsistency()
{
    // Only the low end moves: (5, 5) becomes (4.999, 5) and a reversed (3, 1) becomes (0.999, 1).
    range.x = std::min(range.x, range.y - 0.001f);
}

template<MinMaxGradientEvalMode mode>
void ColorBySpeedModule::UpdateTpl(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                                   unsigned long toIndex) const
{
    OptimizedMinMaxGradient tables;
    if (mode != kGEMSlow)
        gradient.InitializeOptimized(tables);
    // The mapping depends on the range alone, so one computation serves the whole loop.
    const Vector2f scaleOffset = CalculateInverseLerpOffsetScale(range);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        // Speed is the length of the summed velocities, so opposite parts cancel, and
        // animatedVelocity must already hold this step's value.
        const float t = ClampedSpeedTime(ps.velocity[i] + ps.animatedVelocity[i], scaleOffset);
        const ColorRGBA32 c = EvaluateGradientFor<mode>(gradient, tables, t, ps.randomSeed[i], kColorBySpeedSeedOffset);
        colors[i] = MultiplyParticleColor(colors[i], c);
    }
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, unsigned long fromIndex,
                                unsigned long toIndex) const
{
    ForGradientEvalMode(gradient, [&](auto mode) { UpdateTpl<decltype(mode)::value>(ps, colors, fromIndex, toIndex); });
}

void ColorBySpeedModule::UpdateSingle(const ParticleSystemParticle& particle, ColorRGBA32& color) const
{
    const float t = ClampedSpeedTime(particle.velocity + particle.animatedVelocity,
                                     CalculateInverseLerpOffsetScale(range));
    const unsigned int f = ParticleColorRandomByte(particle.randomSeed, kColorBySpeedSeedOffset);
    color = MultiplyParticleColor(color, EvaluateGradientSlow(gradient, t, f));
}
