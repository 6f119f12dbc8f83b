// Culling of particle systems whose renderer left every view, their catch-up
// when it comes back, and the start parameters of a restarting simulation
// (prewarm, catch-up and script Simulate).

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Without a time manager the clock reads 0.
double CullingCurrentTime()
{
    const TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? timeManager->GetCurTime() : 0.0;
}

// Without a time manager the step is 0, which ComputePrewarmStartParameters turns down in its
// precision check.
float PrewarmFixedDeltaTime()
{
    const TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.0f;
}

// Keeps rounding in the emission loop from adding an extra step at its end, and nudges the carried
// emission fraction upward.
const float kPrewarmEmissionEpsilon = 0.0001f;
}

// Throws away the live and staged particles and the emission records, and keeps only the moment of
// culling. RendererBecameVisible rebuilds the particles from the time that has passed since.
void ParticleSystem::Cull()
{
    if (!IsWorldPlaying())
        return;
    ParticleSystemState& state = *m_State;
    state.culled = true;
    m_Particles->array_resize(0);
    m_ParticlesStaging.array_resize(0);
    state.emitReplay.clear();
    state.cullTime = CullingCurrentTime();
    RemoveFromManager();
}

// Culls only a system that can be rebuilt from its time alone. Script emission sets
// invalidateProcedural, so a system holding such particles keeps running out of view.
void ParticleSystem::RendererBecameInvisible()
{
    const ParticleSystemRenderer* renderer = GetParticleSystemRenderer(*this);
    if (renderer == nullptr || !renderer->IsInScene())
        return;
    const ParticleSystemState& state = *m_State;
    if (state.culled || renderer->GetRenderMode() == kParticleRenderModeStretch)
        return;
    if (!state.supportsProcedural || state.invalidateProcedural || !IsWorldPlaying())
        return;
    Cull();
}

// The culled flag is cleared before the playing check, so a system stopped while out of view does
// not stay marked as culled.
void ParticleSystem::RendererBecameVisible()
{
    ParticleSystemState& state = *m_State;
    if (!state.culled)
        return;
    state.culled = false;
    if (!state.playing || !IsWorldPlaying())
        return;

    const ParticleSystemReadOnlyState& roState = *m_ReadOnlyState;
    const double elapsed = CullingCurrentTime() - state.cullTime;
    // The last particle can be born at the end of the duration and live one start lifetime more.
    // With a duration of 5, a lifetime of 2, a time of 1 and 7 seconds out of view, 8 > 7 means
    // nothing is left to show.
    const float end = m_InitialModule->startLifetime.scalar + roState.lengthInSec;
    if (!roState.looping && (double)state.time + elapsed > (double)end)
    {
        // The system ended while nobody saw it.
        state.needRestart = true;
        state.stopEmitting = true;
        m_Particles->array_resize(0);
        m_ParticlesStaging.array_resize(0);
        state.emitReplay.clear();
        RemoveFromManager();
        // The store is empty by now, so the bounds do not keep the extent of the dropped
        // particles.
        UpdateBounds(*this, *m_Particles, state);
        Update2(*this, roState, state, false);
        return;
    }

    // Total time since the start, counting completed loops. Three loops of 5 seconds plus a time
    // of 2 give 17; after 4 seconds out of view the system is simulated to 21.
    const float cyclePosition = (float)state.numLoops * roState.lengthInSec + state.time;
    const float t = (float)(elapsed + (double)cyclePosition);
    Simulate(t, true);
    Play(true);
}

// Finds where in the cycle a restarted run must begin (state.time) and how long it must simulate
// (prewarmTime) to look as it would at time t. Only the last particle lifetime before t matters,
// since older particles are dead. Returns false when a non-looping system has outlived its
// particles or the numbers are too large for float steps.
bool ParticleSystem::ComputePrewarmStartParameters(float& prewarmTime, float t)
{
    const ParticleSystemReadOnlyState& roState = *m_ReadOnlyState;
    ParticleSystemState& state = *m_State;
    const float f = PrewarmFixedDeltaTime();
    const float length = roState.lengthInSec;

    float lifetime = m_InitialModule->startLifetime.FindMinMax().y;
    if (!roState.looping && t > lifetime + length)
        return false;
    if (m_SubModule->enabled)
        lifetime = std::max(lifetime, CalculateSubEmitterMaximumLifeTime(lifetime, 0));
    else
        lifetime = std::max(lifetime, 0.0f);

    // The remainder goes into prewarmTime, so the start lies a whole number of fixed steps from
    // zero when the lifetime does. With f 0.5, t 8.25, lifetime 2 and length 5, r is 0.25, start
    // 6, prewarmTime 2.25 and state.time 1.
    const float r = std::fmod(t, f);
    float start = t - lifetime - r;
    prewarmTime = lifetime + r;
    // Without prewarm nothing exists before time 0. For t 1.25 and lifetime 2 the start moves from
    // -1 to 0 and prewarmTime shrinks to 1.25.
    if (!roState.prewarm)
    {
        start = std::max(start, 0.0f);
        if (!(t > lifetime + r))
            prewarmTime = t;
    }

    // Only a prewarmed system can still be negative here. A start of -7 with length 5 moves to -2
    // and then 3; span stays 7, so the emission loop below runs from 3 to 10.
    const bool negative = start < 0.0f;
    const float span = std::fabs(start);
    bool precise = true;
    while (start < 0.0f && precise)
    {
        // A start too far back for the cycle length to move it (or not a
        // number) would never come into the cycle.
        const float next = start + length;
        precise = next > start;
        start = next;
    }
    const float end = span + start;
    state.time = std::fmod(start, length);

    // If adding f no longer changes the value, the emission loop below would never end. The
    // comparisons are negated so that a NaN, as from a step of 0, also fails.
    if (!precise || !(f + end > end) || !(f + start > start))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          GetInstanceID());
        return false;
    }

    // Bring the emission phase to where the prewarmed run starts.
    ParticleSystemEmissionState primed;
    // The emitter is taken as standing still, so emission that depends on its movement adds
    // nothing here.
    const Vector3f still(0.0f, 0.0f, 0.0f);
    for (float x = start; m_EmissionModule.enabled && end > x + kPrewarmEmissionEpsilon; x += f)
    {
        unsigned long amount = 0;
        unsigned long continuous = 0;
        EmissionModule::Emit(primed, amount, continuous, m_EmissionModule.GetRandom(), m_EmissionModule.m_EmissionData,
                             still, std::fmod(x, length), std::fmod(x + f, length), f, length);
    }
    const float carry = primed.m_ToEmitAccumulator;
    // Only the fraction of a particle still owed is handed over; the emitted amounts are
    // discarded. After a negative start the fraction is mirrored, so a carry of 0.3 becomes about
    // 0.7.
    state.emissionState.m_ToEmitAccumulator = (negative ? 1.0f - carry : carry) + kPrewarmEmissionEpsilon;
    return true;
}
