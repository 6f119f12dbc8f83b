// The procedural path of a particle system: which systems may take it, the
// regeneration of the particles from the emission records, and the bounds
// every update stores (from the settings alone for a procedural system, else
// from the particles).

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Combined with each particle's own stored seed to draw its start speed, so the same particle gets
// the same speed in every frame's replay.
const uint32_t kProceduralStartSpeedSalt = 0x96AA4DE3u;
/// 3.4e19 (bits 0x5FEBEC22): the bounds of an empty system, a point far outside any view.
const float kEmptyBoundsValue = 3.4e19f;
/// Size padding per unit of start size: a little over half the diagonal of a unit quad.
const float kSizePaddingFactor = 0.71f;
// Compared with a squared speed, so a stretched particle slower than about 0.0032 units per second
// adds no tail and the bounds never divide by a speed near zero.
const float kMinTailSpeedSquared = 0.00001f;

bool CurveAllowsProcedural(const MinMaxCurve& curve)
{
    return CurvesSupportProcedural(curve.animationCurves, curve.minMaxState);
}

float LargestAbsComponent(const Vector3f& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

// Both corners move by p, so the box grows by 2p along each axis and its centre stays put.
void PadBounds(MinMaxAABB& box, float p)
{
    const Vector3f pad(p, p, p);
    box.m_Min -= pad;
    box.m_Max += pad;
}

void AddExtraBox(MinMaxAABB& box, const MinMaxAABB& extra)
{
    box.m_Min += extra.m_Min;
    box.m_Max += extra.m_Max;
}
}

// Answers from the settings alone. CheckSupportsProcedural reads the flag kept in the state
// instead of calling this, and it also looks at the renderer and at invalidation.
bool ParticleSystem::DetermineSupportsProcedural(const ParticleSystem& system)
{
    const ParticleSystem& s = system;
    // The replay uses one emitter matrix for particles of every age, which holds only while the
    // particles move with the transform.
    if (!system.GetReadOnlyState().moveWithTransform)
        return false;
    if (s.GetEmissionModule().GetType() == 1)
        return false;
    // UpdateProcedural has no replay step for these five modules, so a system that uses one of
    // them must be simulated from frame to frame.
    if (s.GetExternalForcesModule().enabled || s.GetClampVelocityModule().enabled ||
        s.GetRotationBySpeedModule().enabled || s.GetCollisionModule().enabled || s.GetSubModule().enabled)
        return false;
    const RotationModule& rotation = s.GetRotationModule();
    // The main curve is tested with or without separate axes; x and y matter only when the axes
    // are separate.
    if (rotation.enabled &&
        (!CurveAllowsProcedural(rotation.curve) ||
         (rotation.separateAxes && !(CurveAllowsProcedural(rotation.x) && CurveAllowsProcedural(rotation.y)))))
        return false;
    const VelocityModule& velocity = s.GetVelocityModule();
    if (velocity.enabled &&
        !(CurveAllowsProcedural(velocity.x) && CurveAllowsProcedural(velocity.y) && CurveAllowsProcedural(velocity.z)))
        return false;
    const ForceModule& force = s.GetForceModule();
    // A force drawn anew each frame depends on the frames that have passed, not on the particle's
    // age alone, so no formula in the age can reproduce it.
    if (force.enabled && (force.randomizePerFrame || !(CurveAllowsProcedural(force.x) && CurveAllowsProcedural(force.y) &&
                                                      CurveAllowsProcedural(force.z))))
        return false;
    return true;
}

// UpdateBounds also chooses its branch by this answer. A stretched system is turned down because
// its bounds need the velocity of each particle; a system without a renderer is judged by its
// state alone.
bool ParticleSystem::CheckSupportsProcedural(const ParticleSystem& system)
{
    const ParticleSystemRenderer* renderer = GetParticleSystemRenderer(system);
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderModeStretch)
        return false;
    const ParticleSystemState& state = system.GetState();
    return state.supportsProcedural && !state.invalidateProcedural;
}

// Rebuilds every particle from the emission records instead of advancing last frame's particles.
// Each record is expanded, moved to its present age by formula, and dropped once it yields
// nothing. Modules that work on the whole store follow at the end.
void ParticleSystem::UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                      ParticleSystemState& state, ParticleSystemParticles& ps)
{
    ps.array_resize(0);
    const Matrix4x4f& emitterMatrix = roState.moveWithTransform ? Matrix4x4f::identity : state.localToWorld;

    size_t total = ps.array_size();
    // Sums the particles of all records so that the store can grow once here instead of once per
    // record. A negative count adds nothing.
    for (const ParticleSystemEmitReplay& record : state.emitReplay)
        total += (size_t)std::max(record.particleCount, 0);
    ps.array_reserve(total);

    InitialModule& initial = *system.m_InitialModule;
    const Vector3f gravity = initial.GetGravity(roState, state);
    dynamic_array<ParticleSystemEmitReplay>& records = state.emitReplay;
    // The index advances only at the bottom of the body, because a record moved into slot i from
    // the end still has to be replayed in that same slot.
    for (size_t i = 0; i < records.size();)
    {
        const ParticleSystemEmitReplay record = records[i];
        // Marks where this record's particles begin. The shape module and the loop below start
        // from it, so particles of earlier records are not moved twice.
        const size_t first = ps.array_size();
        initial.GenerateProcedural(roState, state, ps, record);
        if (system.m_ShapeModule.enabled)
            system.m_ShapeModule.Start(roState, state, ps, emitterMatrix, first, record.t, true);
        const size_t count = ps.array_size();
        if (count == first)
        {
            // Every particle of the record has died: the last record takes its slot.
            records[i] = records.back();
            // Shrinks only after the last record has been copied. If the dead record is itself the
            // last one, it is copied onto itself and then cut off, which ends the loop. The order
            // of the records is not kept.
            records.resize_uninitialized(records.size() - 1);
            continue;
        }

        // The start speed curve is read at the moment of emission, as a fraction of the system's
        // length: a record at 1.5 s in a 5 s system gives 0.3. CheckConsistency keeps the length
        // at 0.1 or more, so the division is defined.
        const float normalizedT = record.t / roState.lengthInSec;
        for (size_t j = first; j < count; ++j)
        {
            const uint64_t k = j - first;
            const float r = ParticleRandomFactor(ps.randomSeed[j], kProceduralStartSpeedSalt);
            const float speed = Evaluate(initial.startSpeed, normalizedT, r);
            // Until this line the velocity is only a direction to be scaled; from here on it is
            // the start velocity.
            ps.velocity[j] *= speed;
            // The age of this particle. The first continuousCount particles are spread over time
            // and the rest share aliveTime. With aliveTime 1, carry 0.5 and emitGap 0.1, particle
            // 0 is 1.05 s old and particle 2 is 1.25 s old.
            const float tau =
                record.aliveTime + (k < record.continuousCount ? (record.carry + (float)k) * record.emitGap : 0.0f);
            // Motion under constant gravity, p + v·t + g·t²/2. It needs the start velocity, so it
            // must come before the next line adds gravity to it.
            ps.position[j] += ps.velocity[j] * tau + gravity * (tau * tau * 0.5f);
            ps.velocity[j] += gravity * tau;
        }
        ++i;
    }

    // These three take the whole store and no first index, so they run once after all records are
    // in; inside the loop they would act again on earlier particles.
    if (system.m_RotationModule->enabled)
        system.m_RotationModule->UpdateProcedural(state, ps, initial.randomizeRotationDirection);
    if (system.m_VelocityModule->enabled)
        system.m_VelocityModule->UpdateProcedural(roState, state, ps);
    if (system.m_ForceModule->enabled)
        system.m_ForceModule->UpdateProcedural(roState, state, ps);
}

// Stores the box that encloses the system. A procedural system is bounded by the extremes of its
// settings, which covers particles of every age; other systems are bounded by the particles they
// hold. Both boxes are then padded for the drawn size of a particle.
void ParticleSystem::UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& ps,
                                  ParticleSystemState& state)
{
    const size_t count = ps.array_size();
    if (count == 0)
    {
        // Returns before any padding, and before the code below reads particle 0.
        const Vector3f far(kEmptyBoundsValue, kEmptyBoundsValue, kEmptyBoundsValue);
        state.bounds = MinMaxAABB(far, far);
        return;
    }

    const ParticleSystemRenderer* renderer = GetParticleSystemRenderer(system);
    // Without a renderer the mode counts as billboard. The stretch and mesh branches below
    // therefore run only when renderer is not null, and they use it without a test.
    const int mode = renderer != nullptr ? (int)renderer->GetRenderMode() : (int)kParticleRenderModeBillboard;
    const InitialModule& initial = system.GetInitialModule();

    if (CheckSupportsProcedural(system))
    {
        const float lifetime = initial.startLifetime.FindMinMax().y;
        const Vector2f speed = initial.startSpeed.FindMinMax();
        // The farthest travel along z at the lowest and the highest start speed. Speeds of -1..5
        // over a lifetime of 2 give -2 and 10, and the box then spans -2..10 on z, with the origin
        // inside.
        const float a = speed.x * lifetime;
        const float b = speed.y * lifetime;
        MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        box.Encapsulate(Vector3f(0.0f, 0.0f, a));
        box.Encapsulate(Vector3f(0.0f, 0.0f, b));
        if (system.GetShapeModule().enabled)
            system.GetShapeModule().CalculateProceduralBounds(box, state.emitterScale, Vector2f(a, b));

        // The fall over the longest life. Young particles have hardly fallen, so the box is
        // stretched towards the fall and not shifted: gravity of -9.81 on y for 2 s lowers the
        // minimum by 19.62 and leaves the maximum alone.
        const Vector3f drop = initial.GetGravity(system.GetReadOnlyState(), state) * (lifetime * lifetime * 0.5f);
        for (int axis = 0; axis < 3; ++axis)
        {
            box.m_Max[axis] += std::max(0.0f, drop[axis]);
            box.m_Min[axis] += std::min(0.0f, drop[axis]);
        }
        if (system.GetVelocityModule().enabled)
        {
            // Starts as a zero box, so extra holds only the displacement this module can cause,
            // which is then added to the positions found so far.
            MinMaxAABB extra(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            system.GetVelocityModule().CalculateProceduralBounds(extra, state.worldToLocal, lifetime);
            AddExtraBox(box, extra);
        }
        if (system.GetForceModule().enabled)
        {
            MinMaxAABB extra(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            system.GetForceModule().CalculateProceduralBounds(extra, state.worldToLocal, lifetime);
            AddExtraBox(box, extra);
        }
        state.bounds = box;
    }
    else
    {
        // Starts from the first particle instead of a zero box, which would pull the origin into
        // the bounds.
        MinMaxAABB box(ps.position[0], ps.position[0]);
        for (size_t i = 1; i < count; ++i)
            box.Encapsulate(ps.position[i]);
        if (mode == kParticleRenderModeStretch)
        {
            const ParticleSystemRendererData& settings = renderer->GetData();
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
                const float speedSquared = SqrMagnitude(v);
                if (speedSquared > kMinTailSpeedSquared)
                {
                    // Times v, this gives a tail of lengthScale × size + velocityScale × speed. At
                    // speed 4, size 0.5, lengthScale 2 and velocityScale 0.1 the scale is 0.35 and
                    // the tail 1.4 long, being 1 + 0.4.
                    const float scale =
                        (1.0f / std::sqrt(speedSquared)) * settings.lengthScale * ps.size[i] + settings.velocityScale;
                    box.Encapsulate(ps.position[i] - v * scale);
                }
            }
        }
        state.bounds = box;
    }

    // Multiplies the largest value of each size setting, whether or not one particle reaches them
    // all together. A start size of 2 with a size curve that peaks at 1.5 pads by 2 × 0.71 × 1.5 =
    // 2.13.
    float padding = initial.startSize.FindMinMax().y * kSizePaddingFactor;
    if (system.GetSizeModule().enabled)
        padding *= system.GetSizeModule().curve.FindMinMax().y;
    if (system.GetSizeBySpeedModule().enabled)
        padding *= system.GetSizeBySpeedModule().curve.FindMinMax().y;
    // Applied before the mesh factor, so that state.maxSize is scaled by the mesh extent as well.
    padding = std::max(padding, state.maxSize);
    // The extent is 0 while no mesh is cached, and multiplying by it would wipe out the padding.
    if (mode == kParticleRenderModeMesh && renderer->GetData().maxMeshExtent != 0.0f)
        padding *= renderer->GetData().maxMeshExtent;
    PadBounds(state.bounds, padding);
    // Every axis gets the largest pivot component: a pivot of (0.5, -2, 0) pads by 2 all round.
    if (renderer != nullptr)
        PadBounds(state.bounds, LargestAbsComponent(renderer->GetData().pivot));
}
