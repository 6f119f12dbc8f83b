// The least form of the particle system's other features, under the names the
// pipeline calls: emission and particle start, sub-emitters, procedural
// simulation and bounds, culling and prewarm, ray budgets, and the renderer.
// Each is completed in place by the work that owns it.

#include <algorithm>

#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRendererStandIn.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

void ParticleSystem::KillParticle(const ParticleSystemReadOnlyState&, ParticleSystemState&,
                                  ParticleSystemParticles& ps, size_t index)
{
    // The last particle moves into the slot.
    const size_t last = ps.array_size() - 1;
    if (index != last)
        ps.element_assign(index, last);
    ps.array_resize(last);
}

void ParticleSystem::StartModules(ParticleSystem&, const ParticleSystemReadOnlyState&, ParticleSystemState&,
                                  const ParticleSystemEmissionState&, const Vector3f&, const Matrix4x4f&,
                                  ParticleSystemParticles&, size_t, float, float, size_t, float)
{
}

void ParticleSystem::StartParticlesProcedural(ParticleSystem&, ParticleSystemParticles&, float, float, size_t, size_t)
{
}

int ParticleSystem::SetupSubEmitters(ParticleSystem&, ParticleSystemState&)
{
    return 0;
}

size_t ParticleSystem::CalculateMaximumSubEmitterEmitCount(ParticleSystem&, ParticleSystemState&, float, bool)
{
    return 0;
}

void ParticleSystem::PlaybackSubEmitterCommandBuffer(ParticleSystem&, ParticleSystemState&, bool)
{
}

bool ParticleSystem::DetermineSupportsProcedural(const ParticleSystem&)
{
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

void ParticleSystem::RendererCullingOutputReady(BaseRenderer**, uint64_t, const Camera*)
{
}

int GetParticleSystemRendererRenderMode(const ParticleSystem&)
{
    return kParticleRenderModeNone;
}

bool HasParticleSystemRenderer(const ParticleSystem&)
{
    return false;
}

void ParticleSystemRendererCombineBoundsRec(const ParticleSystem&, MinMaxAABB&, bool)
{
}

void ParticleSystemRendererUpdate(ParticleSystem&, const AABB&)
{
}

void ParticleSystemRendererSetUsesAxisOfRotationRec(ParticleSystem& system, bool)
{
    system.SetUsesAxisOfRotation();
}
