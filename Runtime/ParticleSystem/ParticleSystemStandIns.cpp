// The least form of the particle system's other features, under the names the
// pipeline calls: procedural simulation and bounds, culling and prewarm, ray
// budgets, and the renderer's visibility events. Each is completed in place by the work that owns
// it; which systems may take the procedural path (DetermineSupportsProcedural,
// needed after every read) is complete already.

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
bool SupportsProcedural(const MinMaxCurve& curve)
{
    return CurvesSupportProcedural(curve.animationCurves, curve.minMaxState);
}
}

bool ParticleSystem::DetermineSupportsProcedural(const ParticleSystem& system)
{
    const ParticleSystem& s = system;
    if (!system.GetReadOnlyState().moveWithTransform)
        return false;
    if (s.GetEmissionModule().GetType() == 1)
        return false;
    if (s.GetExternalForcesModule().enabled || s.GetClampVelocityModule().enabled ||
        s.GetRotationBySpeedModule().enabled || s.GetCollisionModule().enabled || s.GetSubModule().enabled)
        return false;
    const RotationModule& rotation = s.GetRotationModule();
    if (rotation.enabled &&
        (!SupportsProcedural(rotation.curve) ||
         (rotation.separateAxes && !(SupportsProcedural(rotation.x) && SupportsProcedural(rotation.y)))))
        return false;
    const VelocityModule& velocity = s.GetVelocityModule();
    if (velocity.enabled &&
        !(SupportsProcedural(velocity.x) && SupportsProcedural(velocity.y) && SupportsProcedural(velocity.z)))
        return false;
    const ForceModule& force = s.GetForceModule();
    if (force.enabled && (force.randomizePerFrame || !(SupportsProcedural(force.x) && SupportsProcedural(force.y) &&
                                                      SupportsProcedural(force.z))))
        return false;
    return true;
}

void ParticleSystem::UpdateBounds(const ParticleSystem&, const ParticleSystemParticles& ps, ParticleSystemState& state)
{
    // The box of the particle positions; the origin for an empty store.
    const size_t count = ps.array_size();
    if (count == 0)
    {
        state.bounds = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    MinMaxAABB box(ps.position[0], ps.position[0]);
    for (size_t i = 1; i < count; ++i)
        box.Encapsulate(ps.position[i]);
    state.bounds = box;
}

void ParticleSystem::UpdateProcedural(ParticleSystem&, const ParticleSystemReadOnlyState&, ParticleSystemState&,
                                      ParticleSystemParticles&)
{
}

void ParticleSystem::Cull()
{
}

bool ParticleSystem::ComputePrewarmStartParameters(float& prewarmTime, float t)
{
    prewarmTime = t;
    return true;
}

void ParticleSystem::AssignRayBudgets()
{
}

void ParticleSystem::RendererBecameVisible()
{
}

void ParticleSystem::RendererBecameInvisible()
{
}
