// Rotation over lifetime and rotation by speed: angular speed from curves of
// the age or of the speed mapped into a range, with a per-particle direction.

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ModuleCurveKernels.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Adds signed angular speeds from curves to the particles' rotational speeds. RotationModule reads
// its curves by age and RotationBySpeedModule by speed; each hands that choice as a functor to
// RotationUpdateAxes, which picks the axes, and RotationUpdateAxis then picks the loop specialised
// for the curve. The loops add to what the arrays hold, so the speeds have to be reset before the
// rotation modules run in a step. UpdateProcedural instead adds integrated curves straight to the
// angles of the whole store. Random factors are recomputed from the particle's seed and a fixed
// offset, so they stay the same from step to step.
const uint32_t kRotationFlipOffset = 4281053604u;
const uint32_t kRotationBlendOffset = 1793934638u;
// Unsigned subtraction wraps, so adding this offset to a seed equals subtracting 557535583. Having
// its own offset gives rotation by speed a different blend factor from rotation over lifetime.
const uint32_t kRotationBySpeedBlendOffset = 0u - 557535583u;

/// +1, or −1 when the particle's flip draw does not exceed the threshold
/// (without a branch: the draws are random, so a branch would mispredict).
inline float RotationSign(uint32_t seed, float flipThreshold)
{
    // The comparison yields 1 or 0, which becomes +1 or −1: with a threshold of 0.25, a draw of
    // 0.6 keeps the direction and 0.1 flips it. The offset is shared by both modules and all axes,
    // so a particle given the same threshold turns the same way in each.
    return (float)(ModuleRandomFactor(seed, kRotationFlipOffset) > flipThreshold) * 2.0f - 1.0f;
}

/// The curve time of the particle: its age, or its speed mapped and clamped to 0..1.
struct AgeTime
{
    // This points into the store's array, so the functor must not outlive a resize of it.
    const float* ages;
    explicit AgeTime(const ParticleSystemParticles& ps) : ages(ps.agePercent.data()) {}
    float operator()(const ParticleSystemParticles&, unsigned long i) const { return ages[i] * 0.01f; }
};

struct SpeedTime
{
    Vector2f scaleOffset;
    const Vector3f* velocity;
    const Vector3f* animated;
    SpeedTime(const ParticleSystemParticles& ps, const Vector2f& so)
        : scaleOffset(so), velocity(ps.velocity.data()), animated(ps.animatedVelocity.data())
    {
    }
    float operator()(const ParticleSystemParticles&, unsigned long i) const
    {
        // The animated velocity counts toward the speed, so it has to be up to date before this
        // runs. With a scale of 0.25 and an offset of −0.5, a speed of 3 gives 0.25, while a speed
        // of 1 gives −0.25 and is clamped to 0.
        const float f = Magnitude(velocity[i] + animated[i]) * scaleOffset.x + scaleOffset.y;
        return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
};

template<ParticleSystemCurveEvalMode mode, class Time>
void RotationUpdateTpl(const MinMaxCurve& curve, const ParticleSystemParticles& ps, float* target,
                       float flipThreshold, unsigned long fromIndex, unsigned long toIndex, uint32_t blendOffset,
                       Time time)
{
    const CurveOnPath c(curve);
    const uint32_t* seeds = ps.randomSeed.data();
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        float r = 0.0f;
        // Constant and single-curve paths ignore r, so they skip the cost of seeding a generator
        // per particle.
        if constexpr (PathUsesRandomFactor<mode>())
            r = ModuleRandomFactor(seeds[i], blendOffset);
        const float value = EvaluateCurveOnPath<mode>(c, time(ps, i), r);
        target[i] += RotationSign(seeds[i], flipThreshold) * value;
    }
}

template<class Time>
void RotationUpdateAxis(const MinMaxCurve& curve, const ParticleSystemParticles& ps, float* target,
                        float flipThreshold, unsigned long fromIndex, unsigned long toIndex, uint32_t blendOffset,
                        Time time)
{
    // Choosing the path once per axis keeps the choice out of the particle loop, and lets x, y and
    // z use different paths.
    switch (GetSingleCurvePath(curve))
    {
    case kEMScalar:
        RotationUpdateTpl<kEMScalar>(curve, ps, target, flipThreshold, fromIndex, toIndex, blendOffset, time);
        break;
    case kEMOptimized:
        RotationUpdateTpl<kEMOptimized>(curve, ps, target, flipThreshold, fromIndex, toIndex, blendOffset, time);
        break;
    case kEMOptimizedMinMax:
        RotationUpdateTpl<kEMOptimizedMinMax>(curve, ps, target, flipThreshold, fromIndex, toIndex, blendOffset,
                                              time);
        break;
    default:
        RotationUpdateTpl<kEMSlow>(curve, ps, target, flipThreshold, fromIndex, toIndex, blendOffset, time);
        break;
    }
}

/// The axes of a rotation module on the given arrays: x, y and curve with
/// separate axes (when the store holds the x and y arrays), else curve alone.
template<class Module, class Time>
void RotationUpdateAxes(const Module& module, ParticleSystemParticles& ps, float flipThreshold,
                        unsigned long fromIndex, unsigned long toIndex, uint32_t blendOffset, Time time)
{
    // Without rotational speeds in the store there is no array to add to.
    if (!ps.usesRotationalSpeed || fromIndex >= toIndex)
        return;
    if (module.separateAxes && ps.uses3DRotation)
    {
        RotationUpdateAxis(module.x, ps, ps.rotationalSpeed[0].data(), flipThreshold, fromIndex, toIndex,
                           blendOffset, time);
        RotationUpdateAxis(module.y, ps, ps.rotationalSpeed[1].data(), flipThreshold, fromIndex, toIndex,
                           blendOffset, time);
    }
    // The z axis is driven in both cases. The axes share one blend offset, so a particle has the
    // same blend factor on each of them.
    RotationUpdateAxis(module.curve, ps, ps.rotationalSpeed[2].data(), flipThreshold, fromIndex, toIndex,
                       blendOffset, time);
}

template<bool optimized>
void RotationUpdateProceduralTpl(const DualMinMaxPolyCurves& integrated, const ParticleSystemParticles& ps,
                                 float* target, float flipThreshold)
{
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = ps.agePercent[i] * 0.01f;
        // The offset is the one RotationModule::Update passes, so the procedural and stepped paths
        // blend a particle with the same factor.
        const float r = ModuleRandomFactor(ps.randomSeed[i], kRotationBlendOffset);
        const float value = EvaluateIntegratedDual<optimized, false>(integrated, t, r);
        // The integral runs over normalized age, and dividing by the inverse lifetime turns it
        // into seconds. A steady speed of 90 at half of a 4 second life integrates to 45, and 45 /
        // 0.25 = 180, which is 90 for 2 seconds.
        target[i] += RotationSign(ps.randomSeed[i], flipThreshold) * value / ps.invStartLifetime[i];
    }
}

void RotationUpdateProceduralAxis(const MinMaxCurve& curve, const ParticleSystemParticles& ps, float* target,
                                  float flipThreshold)
{
    DualMinMaxPolyCurves integrated;
    if (curve.usesOptimizedCurves)
    {
        // Integrate changes the curves in place, so it works on a copy and leaves the module's own
        // fits as they were. Just one form of the dual is filled here, and the template argument
        // has to name that same form.
        integrated.optimized = curve.optimizedCurves;
        integrated.optimized.Integrate();
        RotationUpdateProceduralTpl<true>(integrated, ps, target, flipThreshold);
        return;
    }
    // Without optimized fits, the general form is built from the animation curves on each call,
    // with the scalar passed in.
    BuildCurves(integrated.poly, curve.animationCurves, curve.scalar, curve.minMaxState);
    integrated.poly.Integrate();
    RotationUpdateProceduralTpl<false>(integrated, ps, target, flipThreshold);
}
}

void RotationModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                            ParticleSystemParticles& ps, float flipThreshold, unsigned long fromIndex,
                            unsigned long toIndex) const
{
    RotationUpdateAxes(*this, ps, flipThreshold, fromIndex, toIndex, kRotationBlendOffset, AgeTime(ps));
}

// Adds to the rotations rather than replacing them, so they must already hold the start values,
// and a second call on the same particles would add the turn twice.
void RotationModule::UpdateProcedural(const ParticleSystemState&, ParticleSystemParticles& ps,
                                      float flipThreshold) const
{
    if (ps.array_size() == 0)
        return;
    if (separateAxes && ps.uses3DRotation)
    {
        RotationUpdateProceduralAxis(x, ps, ps.rotation[0].data(), flipThreshold);
        RotationUpdateProceduralAxis(y, ps, ps.rotation[1].data(), flipThreshold);
    }
    RotationUpdateProceduralAxis(curve, ps, ps.rotation[2].data(), flipThreshold);
}

void RotationBySpeedModule::CheckConsistency()
{
    // The gap keeps the range from having zero width when it is inverted into a scale: 1 and 1
    // become 1 and 1.001. A NaN upper end also fails the comparison and is replaced.
    const float lowest = range.x + 0.001f;
    range.y = range.y > lowest ? range.y : lowest;
}

void RotationBySpeedModule::Update(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                                   ParticleSystemParticles& ps, float flipThreshold, unsigned long fromIndex,
                                   unsigned long toIndex) const
{
    // The range is turned into a scale and offset once per call, which leaves one multiply and one
    // add per particle. This relies on the ordered range that CheckConsistency establishes.
    RotationUpdateAxes(*this, ps, flipThreshold, fromIndex, toIndex, kRotationBySpeedBlendOffset,
                       SpeedTime(ps, CalculateInverseLerpOffsetScale(range)));
}
