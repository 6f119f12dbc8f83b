// The render-time modules of size and texture sheet: size over lifetime and by
// speed scale the render sizes, the sheet animation writes each particle's
// position in its texture sheet.

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ModuleCurveKernels.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Scales render sizes and computes sheet positions from data the particles already carry, leaving
// the particles themselves unchanged. Each size update asks GetSingleCurvePath once which form the
// curve has, then runs a loop built for that form, while the single-record versions make the same
// choice for one particle. Size results multiply into the caller's array, so it must already hold
// sizes; sheet results overwrite theirs. Random factors are computed from a particle's seed plus
// one of these offsets, so range and single versions must share an offset to agree on a particle.
const uint32_t kSizeRandomOffset = 2368504881u;
const uint32_t kSizeBySpeedRandomOffset = 0u - 209354897u;
const uint32_t kSheetFrameRandomOffset = 326370691u;
const uint32_t kSheetRowRandomOffset = 2941263940u;

/// The speed of a velocity mapped by (scale, offset) and clamped to 0..1.
inline float SizeSpeedTime(const Vector3f& velocity, const Vector2f& scaleOffset)
{
    // With scaleOffset (0.5, -1), speed 3 gives 0.5, while speed 1 gives -0.5 and is clamped to 0.
    const float s = Magnitude(velocity) * scaleOffset.x + scaleOffset.y;
    return s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
}

template<ParticleSystemCurveEvalMode mode, class Curve>
inline float SizeFactor(const Curve& curve, float t, uint32_t seed, uint32_t offset)
{
    float r = 0.0f;
    // Paths without a random factor drop this call at compile time and pass r as 0.
    if constexpr (PathUsesRandomFactor<mode>())
        r = ModuleRandomFactor(seed, offset);
    // A curve that dips below zero shrinks the particle to nothing instead of flipping the sign of
    // its size.
    return std::max(EvaluateCurveOnPath<mode>(curve, t, r), 0.0f);
}

/// The size factor of one curve at t, on the curve's own path.
float SizeFactorAnyPath(const MinMaxCurve& curve, float t, uint32_t seed, uint32_t offset)
{
    switch (GetSingleCurvePath(curve))
    {
    case kEMScalar:
        return SizeFactor<kEMScalar>(curve, t, seed, offset);
    case kEMOptimized:
        return SizeFactor<kEMOptimized>(curve, t, seed, offset);
    case kEMOptimizedMinMax:
        return SizeFactor<kEMOptimizedMinMax>(curve, t, seed, offset);
    default:
        return SizeFactor<kEMSlow>(curve, t, seed, offset);
    }
}

template<ParticleSystemCurveEvalMode mode>
void SizeUpdateTpl(const MinMaxCurve& curve, const ParticleSystemParticles& ps, float* sizes,
                   unsigned long fromIndex, unsigned long toIndex)
{
    // Built once before the loop and shared by every particle in the range.
    const CurveOnPath c(curve);
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    // agePercent runs on a 0..100 scale and the curve on 0..1, so 25 becomes 0.25. The particle at
    // toIndex is left out.
    for (unsigned long i = fromIndex; i < toIndex; ++i)
        sizes[i] *= SizeFactor<mode>(c, ages[i] * 0.01f, seeds[i], kSizeRandomOffset);
}

template<ParticleSystemCurveEvalMode mode>
void SizeBySpeedUpdateTpl(const MinMaxCurve& curve, const Vector2f& scaleOffset, const ParticleSystemParticles& ps,
                          float* sizes, unsigned long fromIndex, unsigned long toIndex)
{
    const CurveOnPath c(curve);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        // The two velocities are added before the length is taken, so opposite ones cancel:
        // (3,0,0) and (-3,0,0) give speed 0.
        const float t = SizeSpeedTime(ps.velocity[i] + ps.animatedVelocity[i], scaleOffset);
        sizes[i] *= SizeFactor<mode>(c, t, ps.randomSeed[i], kSizeBySpeedRandomOffset);
    }
}
}

void SizeModule::Update(const ParticleSystemParticles& ps, float* tempSize, unsigned long fromIndex,
                        unsigned long toIndex) const
{
    switch (GetSingleCurvePath(curve))
    {
    case kEMScalar:
    {
        // A constant needs neither age nor seed, so one factor serves the whole range. It is
        // clamped at zero just as SizeFactor does.
        const float factor = std::max(curve.scalar, 0.0f);
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            tempSize[i] *= factor;
        break;
    }
    case kEMOptimized:
        SizeUpdateTpl<kEMOptimized>(curve, ps, tempSize, fromIndex, toIndex);
        break;
    case kEMOptimizedMinMax:
        SizeUpdateTpl<kEMOptimizedMinMax>(curve, ps, tempSize, fromIndex, toIndex);
        break;
    default:
        SizeUpdateTpl<kEMSlow>(curve, ps, tempSize, fromIndex, toIndex);
        break;
    }
}

void SizeModule::UpdateSingle(const ParticleSystemParticle& particle, float& size) const
{
    // lifetime counts down: a start of 4 with 3 left gives 0.25, matching an agePercent of 25. A
    // zero start lifetime takes t = 0 instead of dividing by zero.
    const float t = particle.startLifetime != 0.0f
                        ? (particle.startLifetime - particle.lifetime) / particle.startLifetime
                        : 0.0f;
    size *= SizeFactorAnyPath(curve, t, particle.randomSeed, kSizeRandomOffset);
}

void SizeBySpeedModule::CheckConsistency()
{
    // Only the lower end moves: (2, 2) becomes (1.999, 2), which leaves a width for the inverse
    // lerp to divide by.
    range.x = std::min(range.x, range.y - 0.001f);
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& ps, float* tempSize, unsigned long fromIndex,
                               unsigned long toIndex) const
{
    const Vector2f scaleOffset = CalculateInverseLerpOffsetScale(range);
    switch (GetSingleCurvePath(curve))
    {
    case kEMScalar:
    {
        // With a constant curve the speed has no influence, so range is irrelevant here.
        const float factor = std::max(curve.scalar, 0.0f);
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            tempSize[i] *= factor;
        break;
    }
    case kEMOptimized:
        SizeBySpeedUpdateTpl<kEMOptimized>(curve, scaleOffset, ps, tempSize, fromIndex, toIndex);
        break;
    case kEMOptimizedMinMax:
        SizeBySpeedUpdateTpl<kEMOptimizedMinMax>(curve, scaleOffset, ps, tempSize, fromIndex, toIndex);
        break;
    default:
        SizeBySpeedUpdateTpl<kEMSlow>(curve, scaleOffset, ps, tempSize, fromIndex, toIndex);
        break;
    }
}

void SizeBySpeedModule::UpdateSingle(const ParticleSystemParticle& particle, float& size) const
{
    const float t =
        SizeSpeedTime(particle.velocity + particle.animatedVelocity, CalculateInverseLerpOffsetScale(range));
    size *= SizeFactorAnyPath(curve, t, particle.randomSeed, kSizeBySpeedRandomOffset);
}

void UVModule::CheckConsistency()
{
    animationType = std::min(std::max(animationType, 0), 1);
    tilesX = std::max(1, tilesX);
    // Must come before the rowIndex clamp, which uses tilesY - 1 as its upper bound: row 7 of 4
    // becomes 3.
    tilesY = std::max(1, tilesY);
    // Truncation toward zero; values outside the int range (and NaN) count as below 2.
    const float whole = std::trunc(cycles);
    // 2.7 becomes 2, while 1.9 and -3 both become 1.
    cycles = whole >= 2.0f && whole < 2147483648.0f ? whole : 1.0f;
    rowIndex = rowIndex >= 0 ? std::min(rowIndex, tilesY - 1) : 0;
    frameOverTime.scalar = std::min(frameOverTime.scalar > 0.0f ? frameOverTime.scalar : 0.0f, 1.0f);
    frameOverTime.BuildCurves();
}

void UVModule::Update(const ParticleSystemParticles& ps, float* tempSheetIndex, unsigned long fromIndex,
                      unsigned long toIndex) const
{
    if (animationType != 0 && animationType != 1)
        return;
    // The share of the sheet one row takes: 4 by 2 tiles give 1/8 * 4 = 0.5.
    const float rowSize = (1.0f / ((float)tilesX * (float)tilesY)) * (float)tilesX;
    const float fixedRowStart = std::floor((float)tilesY * ((float)rowIndex * rowSize)) * rowSize;
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        const float r1 = ModuleRandomFactor(ps.randomSeed[i], kSheetFrameRandomOffset);
        const float v = Evaluate(frameOverTime, ps.agePercent[i] * 0.01f, r1) * cycles;
        // Keeps the fraction, so cycles repeat the animation: 0.75 over 3 cycles is 2.25 and gives
        // 0.25. A whole number wraps back to 0.
        const float f = v - std::floor(v);
        if (animationType == 0)
        {
            tempSheetIndex[i] = f;
            continue;
        }
        float rowStart = fixedRowStart;
        // The row comes from the seed, so a particle keeps it for life, and the separate offset
        // keeps it apart from the frame factor. A factor of 0.6 with 4 rows picks row 2, starting
        // at 0.5.
        if (randomRow)
            rowStart = std::floor(ModuleRandomFactor(ps.randomSeed[i], kSheetRowRandomOffset) * (float)tilesY) *
                       rowSize;
        // Runs the fraction across one row only: start 0.5, size 0.25 and f 0.5 give 0.625.
        tempSheetIndex[i] = (1.0f - f) * rowStart + (rowStart + rowSize) * f;
    }
}
