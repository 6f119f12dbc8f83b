// Velocity over lifetime (adds to the per-step animated velocity) and force
// over lifetime (accelerates the persistent velocity), with their procedural
// closed forms and bounds.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ModuleCurveKernels.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Applies velocity and force curves either step by step or in closed form. The stepwise updates
// take an index range and add the curve value at the current age; the procedural ones go over all
// particles and add the integrals from birth to that age. The latter therefore expect particles
// holding their start state, and a second call on the same data would add the whole motion again.
// Both forms draw seeded factors with the same offset, so a particle follows the same curve in
// either. The bounds come from the same integrals, taken over the full lifetime.
const uint32_t kVelocityRandomOffset = 0u - 520366028u;
const uint32_t kForceRandomOffset = 306581307u;

/// The x, y, z value of three curves at t for one particle on one path.
template<ParticleSystemCurveEvalMode mode>
inline Vector3f EvaluateVelocityCurves(const CurveOnPath& x, const CurveOnPath& y, const CurveOnPath& z, float t,
                                       uint32_t seed, uint32_t offset)
{
    // Stays zero on paths that use no random factor; otherwise each axis gets a factor of its own.
    Vector3f r(0.0f, 0.0f, 0.0f);
    if constexpr (PathUsesRandomFactor<mode>())
        r = ModuleRandomFactors3(seed, offset);
    return Vector3f(EvaluateCurveOnPath<mode>(x, t, r.x), EvaluateCurveOnPath<mode>(y, t, r.y),
                    EvaluateCurveOnPath<mode>(z, t, r.z));
}

// Adds a velocity, not a change of velocity, so no time step appears. Since it accumulates, other
// contributions already in animatedVelocity are kept.
template<ParticleSystemCurveEvalMode mode>
void VelocityUpdateTpl(const VelocityModule& module, const Matrix4x4f& m, bool transform,
                       ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex)
{
    const CurveOnPath x(module.x), y(module.y), z(module.z);
    // A local copy, which the writes through the velocity pointer in the loop cannot change.
    const Matrix4x4f turn = m;
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    Vector3f* animated = ps.animatedVelocity.data();
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        const Vector3f v = EvaluateVelocityCurves<mode>(x, y, z, ages[i] * 0.01f, seeds[i], kVelocityRandomOffset);
        animated[i] += TransformModuleVector(turn, transform, v);
    }
}

// Same loop as VelocityUpdateTpl, but the curve value is an acceleration: it is multiplied by dt
// and kept in the persistent velocity. A value of 10 over a step of 0.02 adds 0.2.
template<ParticleSystemCurveEvalMode mode>
void ForceUpdateTpl(const ForceModule& module, const Matrix4x4f& m, bool transform, ParticleSystemParticles& ps,
                    unsigned long fromIndex, unsigned long toIndex, float dt)
{
    const CurveOnPath x(module.x), y(module.y), z(module.z);
    const Matrix4x4f turn = m;
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    Vector3f* velocity = ps.velocity.data();
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        const Vector3f f = EvaluateVelocityCurves<mode>(x, y, z, ages[i] * 0.01f, seeds[i], kForceRandomOffset);
        velocity[i] += TransformModuleVector(turn, transform, f) * dt;
    }
}

template<bool optimized>
void VelocityUpdateProceduralTpl(const VelocityModule& module, const DualMinMax3DPolyCurves& integrated,
                                 const Matrix4x4f& m, bool transform, ParticleSystemParticles& ps)
{
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = ps.agePercent[i] * 0.01f;
        // The curves run over normalised age, so an integral has to be multiplied by the lifetime
        // to become a distance. A constant velocity of 2 at half of a 5 second life integrates to
        // 1, and 1 * 5 = 5 equals 2 * 2.5 seconds.
        const float lifetime = 1.0f / ps.invStartLifetime[i];
        // One set of factors serves both the displacement and the current velocity below, so the
        // two describe the same motion.
        const Vector3f r = ModuleRandomFactors3(ps.randomSeed[i], kVelocityRandomOffset);
        const Vector3f displacement(EvaluateIntegratedDual<optimized, false>(integrated.x, t, r.x),
                                    EvaluateIntegratedDual<optimized, false>(integrated.y, t, r.y),
                                    EvaluateIntegratedDual<optimized, false>(integrated.z, t, r.z));
        ps.position[i] += TransformModuleVector(m, transform, displacement * lifetime);
        // The velocity at this moment comes from the original curves, not from their integrals.
        const Vector3f value(Evaluate(module.x, t, r.x), Evaluate(module.y, t, r.y), Evaluate(module.z, t, r.z));
        ps.animatedVelocity[i] += TransformModuleVector(m, transform, value);
    }
}

// The first integral gives the gained velocity and the second the gained distance. Only the
// force's own share is added to position; the travel due to the start velocity is not included
// here.
template<bool optimized>
void ForceUpdateProceduralTpl(const DualMinMax3DPolyCurves& integrated, const DualMinMax3DPolyCurves& twice,
                              const Matrix4x4f& m, bool transform, ParticleSystemParticles& ps)
{
    const size_t count = ps.array_size();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = ps.agePercent[i] * 0.01f;
        const float lifetime = 1.0f / ps.invStartLifetime[i];
        // Seeded factors stay fixed for a particle's life, which the closed form relies on. Both
        // integrals must use the same ones.
        const Vector3f r = ModuleRandomFactors3(ps.randomSeed[i], kForceRandomOffset);
        const Vector3f i1(EvaluateIntegratedDual<optimized, false>(integrated.x, t, r.x),
                          EvaluateIntegratedDual<optimized, false>(integrated.y, t, r.y),
                          EvaluateIntegratedDual<optimized, false>(integrated.z, t, r.z));
        const Vector3f i2(EvaluateIntegratedDual<optimized, true>(twice.x, t, r.x),
                          EvaluateIntegratedDual<optimized, true>(twice.y, t, r.y),
                          EvaluateIntegratedDual<optimized, true>(twice.z, t, r.z));
        // Two integrations over normalised age need the lifetime squared. A constant force of 2 at
        // half of a 4 second life gives 0.25 * 16 = 4, the same as ½ * 2 * 2².
        ps.position[i] += TransformModuleVector(m, transform, i2 * (lifetime * lifetime));
        // Integrated once, so scaled by the lifetime once: in the same example 1 * 4 = 4, or 2 * 2
        // seconds.
        ps.velocity[i] += TransformModuleVector(m, transform, i1 * lifetime);
    }
}

// Fills either out.optimized or out.poly, never both, so whoever evaluates the result must use the
// same optimized flag.
void BuildIntegratedCurve(DualMinMaxPolyCurves& out, const MinMaxCurve& curve, bool optimized, bool twice)
{
    if (optimized)
    {
        // The integration happens in place on out, so the module's own curve keeps its values.
        out.optimized = curve.optimizedCurves;
        if (twice)
            out.optimized.DoubleIntegrate();
        else
            out.optimized.Integrate();
        return;
    }
    BuildCurves(out.poly, curve.animationCurves, curve.scalar, curve.minMaxState);
    if (twice)
        out.poly.DoubleIntegrate();
    else
        out.poly.Integrate();
}

/// The box of the integrals of three curves over 0..1 times scale, turned by
/// matrix when the values are in world space.
void CalculateIntegratedBounds(MinMaxAABB& box, const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z,
                               bool twice, float scale, bool inWorldSpace, const Matrix4x4f& matrix)
{
    // Each result holds the minimum in x and the maximum in y. They cover the whole course of the
    // integral, not just its end, so a path that goes out and comes back is still enclosed.
    const Vector2f rx = twice ? x.FindMinMaxDoubleIntegrated() : x.FindMinMaxIntegrated();
    const Vector2f ry = twice ? y.FindMinMaxDoubleIntegrated() : y.FindMinMaxIntegrated();
    const Vector2f rz = twice ? z.FindMinMaxDoubleIntegrated() : z.FindMinMaxIntegrated();
    // Regroups the three ranges into a minimum and a maximum corner. A range of -1..3 with scale 2
    // becomes -2..6; a negative scale would swap the corners, so scale must not be below zero.
    box = MinMaxAABB(Vector3f(rx.x, ry.x, rz.x) * scale, Vector3f(rx.y, ry.y, rz.y) * scale);
    if (inWorldSpace)
    {
        // A separate result box, so the transform does not write into the box it is reading.
        MinMaxAABB turned;
        TransformAABBSlow(box, matrix, turned);
        box = turned;
    }
}

bool AllOptimized(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    // One flag selects the evaluator for all three axes, so a single curve without the optimized
    // form sends the other two down the general path as well.
    return x.usesOptimizedCurves && y.usesOptimizedCurves && z.usesOptimizedCurves;
}
}

void BuildIntegratedCurves(DualMinMax3DPolyCurves& out, const MinMaxCurve& x, const MinMaxCurve& y,
                           const MinMaxCurve& z, bool optimized, bool twice)
{
    // All axes get the same two flags, which the evaluating templates take as one choice for the
    // whole set.
    BuildIntegratedCurve(out.x, x, optimized, twice);
    BuildIntegratedCurve(out.y, y, optimized, twice);
    BuildIntegratedCurve(out.z, z, optimized, twice);
}

void VelocityModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                            ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex)
{
    const Matrix4x4f* m = nullptr;
    // Decides from the system's and the module's space settings whether vectors must be turned.
    // The branches below dereference m whatever the answer, so it has to point at a matrix after
    // this call.
    const bool transform =
        GetTransformationMatrix(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld, state.worldToLocal);
    const MinMaxCurve* curves[] = { &x, &y, &z };
    // The mode is chosen for the three curves together, because each loop is built for one mode on
    // all axes.
    switch (GetCurveEvalMode(curves, 3))
    {
    case kEMScalar:
    {
        // Constant curves give every particle the same vector, so it is turned once before the
        // loop.
        const Vector3f v = TransformModuleVector(*m, transform, Vector3f(x.scalar, y.scalar, z.scalar));
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            ps.animatedVelocity[i] += v;
        break;
    }
    case kEMOptimizedMinMax:
        VelocityUpdateTpl<kEMOptimizedMinMax>(*this, *m, transform, ps, fromIndex, toIndex);
        break;
    case kEMOptimized:
        VelocityUpdateTpl<kEMOptimized>(*this, *m, transform, ps, fromIndex, toIndex);
        break;
    default:
        VelocityUpdateTpl<kEMSlow>(*this, *m, transform, ps, fromIndex, toIndex);
        break;
    }
}

void VelocityModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                      ParticleSystemParticles& ps)
{
    const Matrix4x4f* m = nullptr;
    const bool transform =
        GetTransformationMatrix(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld, state.worldToLocal);
    const bool optimized = AllOptimized(x, y, z);
    DualMinMax3DPolyCurves integrated;
    // Built afresh on each call, so edits to the curves take effect at once. The flag passed here
    // must match the template argument below.
    BuildIntegratedCurves(integrated, x, y, z, optimized, false);
    if (optimized)
        VelocityUpdateProceduralTpl<true>(*this, integrated, *m, transform, ps);
    else
        VelocityUpdateProceduralTpl<false>(*this, integrated, *m, transform, ps);
}

void VelocityModule::CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& matrix, float maxLifetime) const
{
    // A single integration, scaled by the longest lifetime, mirrors the displacement that
    // UpdateProcedural adds at full age.
    CalculateIntegratedBounds(box, x, y, z, false, maxLifetime, inWorldSpace, matrix);
}

void ForceModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                         ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex, float dt)
{
    const Matrix4x4f* m = nullptr;
    const bool transform =
        GetTransformationMatrix(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld, state.worldToLocal);
    // Takes precedence over the seeded paths: the factors change with every call, so the same
    // particle can get a different force each step.
    if (randomizePerFrame)
    {
        // New factors every call from the module's own generator, three a particle in index order.
        for (unsigned long i = fromIndex; i < toIndex; ++i)
        {
            // Separate statements fix the draw order as x, y, z; C++ leaves the order of
            // constructor arguments open. All three are drawn whatever the curves need, so the
            // generator advances evenly.
            const float rx = m_Random.GetFloat();
            const float ry = m_Random.GetFloat();
            const float rz = m_Random.GetFloat();
            const float t = ps.agePercent[i] * 0.01f;
            const Vector3f f(Evaluate(x, t, rx), Evaluate(y, t, ry), Evaluate(z, t, rz));
            ps.velocity[i] += TransformModuleVector(*m, transform, f) * dt;
        }
        return;
    }
    const MinMaxCurve* curves[] = { &x, &y, &z };
    switch (GetCurveEvalMode(curves, 3))
    {
    case kEMScalar:
    {
        // dt is folded into the shared vector, leaving one addition per particle.
        const Vector3f f = TransformModuleVector(*m, transform, Vector3f(x.scalar, y.scalar, z.scalar)) * dt;
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            ps.velocity[i] += f;
        break;
    }
    case kEMOptimizedMinMax:
        ForceUpdateTpl<kEMOptimizedMinMax>(*this, *m, transform, ps, fromIndex, toIndex, dt);
        break;
    case kEMOptimized:
        ForceUpdateTpl<kEMOptimized>(*this, *m, transform, ps, fromIndex, toIndex, dt);
        break;
    default:
        ForceUpdateTpl<kEMSlow>(*this, *m, transform, ps, fromIndex, toIndex, dt);
        break;
    }
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                   ParticleSystemParticles& ps)
{
    const Matrix4x4f* m = nullptr;
    const bool transform =
        GetTransformationMatrix(m, !roState.moveWithTransform, inWorldSpace, state.localToWorld, state.worldToLocal);
    const bool optimized = AllOptimized(x, y, z);
    DualMinMax3DPolyCurves integrated;
    DualMinMax3DPolyCurves twice;
    // The single integrals drive velocity and the double ones position; both sets come from the
    // same curves and flag.
    BuildIntegratedCurves(integrated, x, y, z, optimized, false);
    BuildIntegratedCurves(twice, x, y, z, optimized, true);
    if (optimized)
        ForceUpdateProceduralTpl<true>(integrated, twice, *m, transform, ps);
    else
        ForceUpdateProceduralTpl<false>(integrated, twice, *m, transform, ps);
}

void ForceModule::CalculateProceduralBounds(MinMaxAABB& box, const Matrix4x4f& matrix, float maxLifetime) const
{
    // Uses the double integral and the squared lifetime, as the position term of UpdateProcedural
    // does: a longest life of 3 scales the box by 9.
    CalculateIntegratedBounds(box, x, y, z, true, maxLifetime * maxLifetime, inWorldSpace, matrix);
}
