// Limit velocity over lifetime (pulls the speed towards a limit, by length or
// per axis) and inherit velocity (the emitter's motion given to the particles).

#include <cmath>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// The two offsets differ, so the limit and the inherit kernels ask for different random factors
// even though both pass the same particle seed. Changing either one gives existing systems other
// random values.
const uint32_t kClampRandomOffset = 322376503u;
const uint32_t kInheritRandomOffset = 3401255u;

/// s pulled towards l by d when it exceeds l.
inline float LimitPull(float s, float l, float d)
{
    // A speed at or under the limit passes unchanged. With s = 10, l = 4 and d = 0.5 the result is
    // 7; d = 1 lands exactly on the limit and d = 0 does nothing.
    return s > l ? s * (1.0f - d) + l * d : s;
}

template<ParticleSystemCurveEvalMode mode>
void MagnitudeUpdateTpl(const MinMaxCurve& magnitude, ParticleSystemParticles& ps, unsigned long fromIndex,
                        unsigned long toIndex, float d)
{
    const CurveOnPath c(magnitude);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        float r = 0.0f;
        // Tested at compile time, so the instantiations that need no random factor skip the draw
        // and leave r at 0.
        if constexpr (PathUsesRandomFactor<mode>())
            r = ModuleRandomFactor(ps.randomSeed[i], kClampRandomOffset);
        const float limit = EvaluateCurveOnPath<mode>(c, ps.agePercent[i] * 0.01f, r);
        // The limit applies to the total motion. velocity alone excludes animatedVelocity, so that
        // part is added here and taken off again when the result is stored.
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        const float s = Magnitude(v);
        // Guards the division for a particle almost at rest; its total velocity then becomes
        // exactly zero.
        const Vector3f dir = s > 1e-5f ? v / s : Vector3f(0.0f, 0.0f, 0.0f);
        ps.velocity[i] = dir * LimitPull(s, limit, d) - ps.animatedVelocity[i];
    }
}

/// The scalar to at least 0, NaN to 0, and the fits rebuilt.
void ClampCurveScalarNonNegative(MinMaxCurve& curve)
{
    curve.scalar = curve.scalar > 0.0f ? curve.scalar : 0.0f;
    // The fits have the scalar multiplied in, so without a rebuild the optimized paths would go on
    // using the old value.
    curve.BuildCurves();
}

template<ParticleSystemCurveEvalMode mode>
void InheritUpdateTpl(const MinMaxCurve& curve, ParticleSystemParticles& ps, unsigned long fromIndex,
                      unsigned long toIndex, const Vector3f* source)
{
    const CurveOnPath c(curve);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        float r = 0.0f;
        if constexpr (PathUsesRandomFactor<mode>())
            r = ModuleRandomFactor(ps.randomSeed[i], kInheritRandomOffset);
        const float value = EvaluateCurveOnPath<mode>(c, ps.agePercent[i] * 0.01f, r);
        // Adds to animatedVelocity, keeping what is already there. A null source selects the
        // particle's own initialVelocity; otherwise all particles share one vector, so a source of
        // (2, 0, 0) and a value of 0.5 add 1 on x.
        ps.animatedVelocity[i] += (source != nullptr ? *source : ps.initialVelocity[i]) * value;
    }
}
}

void ClampVelocityModule::CheckConsistency()
{
    // A NaN dampen takes the lower bound.
    dampen = std::min(dampen > 0.0f ? dampen : 0.0f, 1.0f);
    // All four curves are corrected whatever separateAxis says, so the flag can be switched later
    // without another check.
    ClampCurveScalarNonNegative(x);
    ClampCurveScalarNonNegative(y);
    ClampCurveScalarNonNegative(z);
    ClampCurveScalarNonNegative(magnitude);
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                 ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex,
                                 float dt)
{
    // Makes the pull independent of the frame rate: dampen is the share removed per 1/30 second.
    // At 0.5, one step of 1/30 gives d = 0.5, while a step of 1/60 gives about 0.293, and two of
    // those also leave half of the excess. dampen must not exceed 1, or pow would get a negative
    // base.
    const float d = 1.0f - std::pow(1.0f - dampen, dt * 30.0f);
    if (!separateAxis)
    {
        // The form is chosen once for the range, which keeps the choice out of the particle loop.
        switch (GetSingleCurvePath(magnitude))
        {
        case kEMScalar:
            MagnitudeUpdateTpl<kEMScalar>(magnitude, ps, fromIndex, toIndex, d);
            break;
        case kEMOptimized:
            MagnitudeUpdateTpl<kEMOptimized>(magnitude, ps, fromIndex, toIndex, d);
            break;
        case kEMOptimizedMinMax:
            MagnitudeUpdateTpl<kEMOptimizedMinMax>(magnitude, ps, fromIndex, toIndex, d);
            break;
        default:
            MagnitudeUpdateTpl<kEMSlow>(magnitude, ps, fromIndex, toIndex, d);
            break;
        }
        return;
    }

    // M takes the module's vectors into simulation space; back is its inverse.
    const Matrix4x4f* m = nullptr;
    const Matrix4x4f* back = nullptr;
    const bool transform = GetTransformationMatrices(m, back, !roState.moveWithTransform, inWorldSpace,
                                                     state.localToWorld, state.worldToLocal);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        const float t = ps.agePercent[i] * 0.01f;
        const Vector3f r = ModuleRandomFactors3(ps.randomSeed[i], kClampRandomOffset);
        const Vector3f v = TransformModuleVector(*back, transform, ps.velocity[i] + ps.animatedVelocity[i]);
        const Vector3f limit(Evaluate(x, t, r.x), Evaluate(y, t, r.y), Evaluate(z, t, r.z));
        // The limit works on the absolute value and the sign is put back afterwards, because a
        // negative component would never exceed a non-negative limit. With v.x = -10, a limit of 4
        // and d = 0.5, the result is -7.
        const Vector3f clamped(std::copysign(LimitPull(std::fabs(v.x), limit.x, d), v.x),
                               std::copysign(LimitPull(std::fabs(v.y), limit.y, d), v.y),
                               std::copysign(LimitPull(std::fabs(v.z), limit.z, d), v.z));
        ps.velocity[i] = TransformModuleVector(*m, transform, clamped) - ps.animatedVelocity[i];
    }
}

void InheritVelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex)
{
    // Positions are then relative to the emitter and follow its motion already, so inheriting it
    // would count it twice.
    if (roState.moveWithTransform)
        return;
    const bool initialMode = m_Mode == 0;
    // The initial mode's constant forms were applied once at birth.
    if (initialMode && (m_Curve.minMaxState == kMMCScalar || m_Curve.minMaxState == kMMCTwoConstants))
        return;
    // Must come before the kernels, which read ps.initialVelocity whenever source is null.
    if (initialMode && !ps.usesInitialVelocity)
        return;
    const Vector3f* source = initialMode ? nullptr : &state.emitterVelocity;
    switch (GetSingleCurvePath(m_Curve))
    {
    case kEMScalar:
        InheritUpdateTpl<kEMScalar>(m_Curve, ps, fromIndex, toIndex, source);
        break;
    case kEMOptimized:
        InheritUpdateTpl<kEMOptimized>(m_Curve, ps, fromIndex, toIndex, source);
        break;
    case kEMOptimizedMinMax:
        InheritUpdateTpl<kEMOptimizedMinMax>(m_Curve, ps, fromIndex, toIndex, source);
        break;
    default:
        InheritUpdateTpl<kEMSlow>(m_Curve, ps, fromIndex, toIndex, source);
        break;
    }
}
