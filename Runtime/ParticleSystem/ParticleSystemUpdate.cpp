// The per-frame pipeline of the particle systems: phase 0 on the main thread
// (matrices, staging, caches), phase 1 in one job per listed system (emission,
// sub-steps, bounds) and phase 2 on the main thread again (sub-emitter
// commands, caches released, bounds to the renderer).

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/TypedJobEntry.h"

namespace
{
// Upper limit of a sub-step when the caller does not ask for fixed steps. Longer frames are split
// evenly in Update1.
const float kMaxSubStep = 0.03f;
// Below this Update1 does no stepping at all. The limit also keeps a step of 0 out of
// Update1Incremental, whose loop would never end with it.
const float kMinSubStep = 0.00001f;
// Up to this many systems the two job lists of BeginUpdateAll live on the stack; beyond it both
// are allocated.
const int kMaxStackJobs = 124;
// A longer job list is scheduled unsorted, in the order of the active systems.
const int kMaxSortedJobs = 64;
// Upper limit of one system's command buffer per update, however many emissions Update0 estimates.
const int kMaxSubEmitterCommands = 1024;

}

/// The frame delta; 0 (nothing to update) while there is no time manager.
float GetFrameDeltaTime()
{
    const TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? timeManager->GetDeltaTime() : 0.0f;
}

namespace
{

float GetFixedDeltaTime()
{
    // Without a time manager the result is 0, which makes a fixed-step Update1 stop at its
    // kMinSubStep test.
    const TimeManager* timeManager = GetTimeManagerPtr();
    return timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.0f;
}

// Wraps the device's member function as a plain function, so that its address fits the call table
// below.
void WaitOnCPUFence(unsigned fence)
{
    GetGfxDevice().WaitOnCPUFence(fence);
}

bool IsOnActiveGameObject(const ParticleSystem& system)
{
    return system.GetGameObjectPtr() != nullptr && system.GetGameObject().IsActive();
}

}

/// The emitter matrix and scales of a scaling mode (any unknown mode: matrix
/// as mode 1, scales as mode 2).
void CalculateEmitterMatrix(const Transform& transform, int scalingMode, Matrix4x4f& matrix, Vector3f* emitterScale,
                            Vector3f* shapeScale)
{
    const Vector3f one(1.0f, 1.0f, 1.0f);
    switch (scalingMode)
    {
    case kScalingModeHierarchy:
        matrix = transform.GetLocalToWorldMatrix();
        // Only emitterScale is tested, here and in the other modes, yet both scales are written. A
        // caller passes both pointers or neither; with neither it gets the matrix alone.
        if (emitterScale != nullptr)
        {
            *emitterScale = transform.GetWorldScaleLossy();
            *shapeScale = one;
        }
        break;
    case kScalingModeLocal:
        // Parent scales are left out and the object's own scale is put back. With a parent scaled
        // by 2 and a local scale of 3, the hierarchy mode scales by 6, this mode by 3, and the
        // shape mode leaves the matrix unscaled and puts 6 into shapeScale.
        matrix = transform.GetLocalToWorldMatrixNoScale();
        matrix.Scale(transform.GetLocalScale());
        if (emitterScale != nullptr)
        {
            *emitterScale = transform.GetLocalScale();
            *shapeScale = one;
        }
        break;
    case kScalingModeShape:
        matrix = transform.GetLocalToWorldMatrixNoScale();
        if (emitterScale != nullptr)
        {
            *emitterScale = one;
            *shapeScale = transform.GetWorldScaleLossy();
        }
        break;
    default:
        matrix = transform.GetLocalToWorldMatrixNoScale();
        matrix.Scale(transform.GetLocalScale());
        if (emitterScale != nullptr)
        {
            *emitterScale = one;
            *shapeScale = transform.GetWorldScaleLossy();
        }
        break;
    }
}

namespace
{

}

// The update functions schedule and wait through this table, so replacing an entry redirects them.
// The initialisers must stay in the order of the struct's members.
ParticleSystemJobCalls gParticleSystemJobCalls = { &ScheduleDifferentJobsConcurrent, &CompleteFenceInternal,
                                                   &WaitOnCPUFence };

// Runs phase 0 for each active system and starts phase 1. Systems with collision are finished when
// this returns; the others may still be running until SyncJobs, so their particles must not be
// touched in between.
void ParticleSystem::BeginUpdateAll()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr)
        return;
    const float dt = GetFrameDeltaTime();
    if (dt == 0.0f)
        return;

    // Geometry jobs still behind the fence have to end before Update0 starts to change the
    // particle stores.
    SyncRenderJobs();

    dynamic_array<ParticleSystem*>& emitters = manager->activeEmitters;
    for (size_t i = 0; i < emitters.size();)
    {
        ParticleSystem& system = *emitters[i];
        if (!IsOnActiveGameObject(system))
        {
            // Removal puts another system, if any is left, into slot i, so i is not advanced;
            // advancing would skip that system for this frame.
            system.RemoveFromManager();
            continue;
        }
        // Other systems are updated at the same time in phase 1, so a job must not emit into them.
        // It records commands instead, and Update2 plays them back on the main thread.
        system.m_State->useSubEmitterCommandBuffer = true;
        Update0(system, *system.m_ReadOnlyState, *system.m_State, dt, false);
        ++i;
    }
    // Set before the early return below, so that SyncJobs still does its part for this frame.
    manager->needSync = true;
    // No system left: no budgets to share and no jobs to schedule or complete.
    if (emitters.empty() && manager->collisionJobsFence.IsEmpty())
        return;

    AssignRayBudgets();

    const int count = (int)emitters.size();
    Job stackJobs[2][kMaxStackJobs];
    Job* collisionJobs = stackJobs[0];
    Job* normalJobs = stackJobs[1];
    if (count > kMaxStackJobs)
    {
        // Each list has room for every system, because all of them may fall on the same side of
        // the collision test.
        collisionJobs = (Job*)ORVEL_MALLOC(kMemTempAlloc, sizeof(Job) * count);
        normalJobs = (Job*)ORVEL_MALLOC(kMemTempAlloc, sizeof(Job) * count);
    }
    int collisionCount = 0;
    int normalCount = 0;
    for (int i = 0; i < count; ++i)
    {
        ParticleSystem* system = emitters[i];
        // The job receives nothing but the system pointer, so the frame delta has to be stored in
        // the system before scheduling.
        system->m_DeltaTime = dt;
        const Job job = { &TypedJobEntry<ParticleSystem, &ParticleSystem::UpdateFunction>, system };
        if (system->m_CollisionModule->enabled)
            collisionJobs[collisionCount++] = job;
        else
            normalJobs[normalCount++] = job;
    }
    // The systems with the most particles go first, so a long job is less likely to start last and
    // hold up the fence.
    if (collisionCount <= kMaxSortedJobs)
        std::sort(collisionJobs, collisionJobs + collisionCount, &CompareJobs);
    if (normalCount <= kMaxSortedJobs)
        std::sort(normalJobs, normalJobs + normalCount, &CompareJobs);

    // Collision jobs are scheduled first and at high priority because this function waits for them
    // below.
    if (collisionCount > 0)
        gParticleSystemJobCalls.scheduleDifferentJobsConcurrent(manager->collisionJobsFence, collisionJobs,
                                                               collisionCount, kJobPriorityHigh);
    if (normalCount > 0)
        gParticleSystemJobCalls.scheduleDifferentJobsConcurrent(manager->jobsFence, normalJobs, normalCount,
                                                               kJobPriorityNormal);
    // Only the collision fence is completed here; jobsFence is left to SyncJobs. It may hold jobs
    // even when no system is active, which is why the early return above also asks for an empty
    // fence.
    if (!manager->collisionJobsFence.IsEmpty())
        gParticleSystemJobCalls.completeFence(manager->collisionJobsFence);

    // The same test as at the allocation. Otherwise the stack arrays would be handed to the
    // allocator.
    if (count > kMaxStackJobs)
    {
        ORVEL_FREE(kMemTempAlloc, collisionJobs);
        ORVEL_FREE(kMemTempAlloc, normalJobs);
    }
}

// Completes the remaining jobs and runs phase 2 once: needSync is cleared afterwards, so a second
// call in the same frame goes straight to the render jobs.
void ParticleSystem::SyncJobs()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr)
        return;
    if (manager->needSync)
    {
        if (!manager->jobsFence.IsEmpty())
            gParticleSystemJobCalls.completeFence(manager->jobsFence);
        // With a zero delta phase 2 is not run and needSync stays set, so a later call with time
        // passing still does it.
        if (GetFrameDeltaTime() == 0.0f)
            return;
        dynamic_array<ParticleSystem*>& emitters = manager->activeEmitters;
        // Starts only after the fence is complete, because playing back one system's commands
        // emits into other systems.
        for (size_t i = 0; i < emitters.size(); ++i)
            Update2(*emitters[i], *emitters[i]->m_ReadOnlyState, *emitters[i]->m_State, false);
        manager->needSync = false;
    }
    SyncRenderJobs();
}

// A fence value of 0 means that there is nothing to wait for. It is reset after the wait, so one
// fence is waited for once.
void ParticleSystem::SyncRenderJobs()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr || manager->geometryFence == 0)
        return;
    gParticleSystemJobCalls.waitOnCPUFence(manager->geometryFence);
    manager->geometryFence = 0;
}

// Keeps the newest fence only; SyncRenderJobs waits for it before the particle stores are changed
// again.
void ParticleSystem::OnGeometryJobsScheduled(unsigned fence)
{
    if (gParticleSystemManager != nullptr)
        gParticleSystemManager->geometryFence = fence;
}

void ParticleSystem::EndUpdateAll()
{
    // Must come first: the collision events and particle counts used below are final only after
    // the jobs and phase 2.
    SyncJobs();
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& emitters = manager->activeEmitters;
    for (size_t i = 0; i < emitters.size(); ++i)
    {
        ParticleSystem& system = *emitters[i];
        if (system.m_CollisionModule->GetUsesCollisionMessages() && IsOnActiveGameObject(system))
        {
            // The swap turns the events recorded by the finished jobs into the set to be sent, so
            // it has to precede the sending. The loop reads the list size anew on each turn, as
            // sending may change the list.
            system.m_Particles->collisionEvents.SwapCollisionEventArrays();
            system.m_Particles->collisionEvents.SendCollisionEvents(system);
        }
    }
    for (size_t i = 0; i < emitters.size();)
    {
        ParticleSystem& system = *emitters[i];
        ParticleSystemState& state = *system.m_State;
        // A system leaves the list when it has stopped emitting and its last particle is gone. One
        // that is not playing stays listed. As in BeginUpdateAll, i stands still after a removal.
        if (system.m_Particles->array_size() == 0 && state.playing && state.stopEmitting)
        {
            state.playing = false;
            system.RemoveFromManager();
        }
        else
        {
            ++i;
        }
    }
}

// Orders by falling particle count. The comparison is strict, so equal counts are equivalent, as
// std::sort requires.
bool ParticleSystem::CompareJobs(const Job& a, const Job& b)
{
    return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() >
           static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
}

void ParticleSystem::UpdateFunction(ParticleSystem* system)
{
    Update1(*system, *system->m_Particles, system->m_DeltaTime, false, false, system->m_RayBudget);
}

// Runs the three phases in a row on the calling thread. No job runs alongside, so the command
// buffer is switched off and sub-emitters emit at once into their targets' staging stores.
void ParticleSystem::Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool useProcedural, int rayBudget)
{
    system.m_State->useSubEmitterCommandBuffer = false;
    Update0(system, *system.m_ReadOnlyState, *system.m_State, dt, fixedTimeStep);
    Update1(system, *system.m_Particles, dt, fixedTimeStep, useProcedural, rayBudget);
    Update2(system, *system.m_ReadOnlyState, *system.m_State, false);
}

Matrix4x4f ParticleSystem::CalculateLocalToWorldMatrix(const Transform& transform) const
{
    Matrix4x4f matrix;
    // The null scale pointers ask for the matrix only, so the scales held in the state are not
    // disturbed.
    CalculateEmitterMatrix(transform, m_ReadOnlyState->scalingMode, matrix, nullptr, nullptr);
    return matrix;
}

void ParticleSystem::Update0(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                             ParticleSystemState& state, float dt, bool fixedTimeStep)
{
    // Keeps the position of the last matrix before that is recomputed. Update1 derives the
    // velocity from the two: a move from x = 1 to x = 2 in 0.02 s gives 50. Without a Transform
    // the matrix stays, and the velocity comes out as zero.
    state.emitterPosition = state.localToWorld.GetPosition();
    if (system.GetGameObjectPtr() != nullptr)
        if (Transform* transform = system.GetGameObject().QueryComponentTransform())
            CalculateEmitterMatrix(*transform, roState.scalingMode, state.localToWorld, &state.emitterScale,
                                   &state.shapeScale);
    // Particles staged since the last update join the main store here, before the emission
    // estimate below and before the jobs start.
    AddStagingBuffer(system);

    const SubModule& sub = *system.m_SubModule;
    if (sub.enabled)
    {
        // The particles carry one emission accumulator per birth sub-emitter, so the number has to
        // be set before Update1 emits.
        const int births = sub.GetSubEmitterTypeCount(kParticleSystemSubTypeBirth);
        if (births > 0)
            system.SetUsesEmitAccumulator(births);
    }
    const int subEmitters = sub.enabled ? SetupSubEmitters(system, state) : 0;

    if (state.useSubEmitterCommandBuffer)
    {
        int capacity = 0;
        if (subEmitters > 0)
        {
            // For example, 300 emissions for 2 sub-emitters give 600 commands, while 800 for 2
            // give 1600 and are cut to 1024. The minimum is taken in size_t, so a huge product
            // cannot turn negative in the cast to int.
            const size_t k = CalculateMaximumSubEmitterEmitCount(system, state, dt, fixedTimeStep) * subEmitters;
            capacity = (int)std::min(k, (size_t)kMaxSubEmitterCommands);
        }
        // With no capacity nothing is allocated. Otherwise the memory is temporary and lasts until
        // ClearSubEmitterCommandBuffer in Update2.
        if (capacity > 0)
            state.subEmitterCommandBuffer = (SubEmitterEmitCommand*)ORVEL_MALLOC_ALIGNED(
                kMemTempAlloc, sizeof(SubEmitterEmitCommand) * capacity, 16);
        state.subEmitterCommandCount = 0;
        state.subEmitterCommandCapacity = capacity;
    }

    // What the modules need from the main thread is obtained here, used by Update1 and given back
    // in Update2. An Update0 without its Update2 would keep it.
    if (system.m_ExternalForcesModule->enabled)
        system.m_ExternalForcesModule->Allocate(roState, state);
    if (system.m_CollisionModule->enabled)
        system.m_CollisionModule->Allocate(roState, state);
    if (system.m_ShapeModule.enabled)
        system.m_ShapeModule.AcquireMeshData();
}

void ParticleSystem::Update1(ParticleSystem& system, ParticleSystemParticles& ps, float dt, bool fixedTimeStep,
                             bool useProcedural, int rayBudget)
{
    const ParticleSystemReadOnlyState& roState = *system.m_ReadOnlyState;
    ParticleSystemState& state = *system.m_State;
    state.rayBudget = rayBudget;
    // Update0 may have changed localToWorld, so the inverse is renewed before emission or a module
    // uses it.
    InvertMatrix4x4_General3D(state.localToWorld.GetPtr(), state.worldToLocal.GetPtr());

    if (state.firstUpdate)
    {
        // On the first update the old position does not come from a previous frame. Setting it to
        // the current one makes the emitter velocity zero instead of a leap.
        state.emitterPosition = state.localToWorld.GetPosition();
        system.ArmStartDelay();
        state.firstUpdate = false;
    }
    // A tiny dt would blow up the quotient, so the velocity of the last update is kept then, and
    // also while the system is not playing.
    if (dt > 0.0001f && state.playing)
    {
        state.emitterVelocity = roState.moveWithTransform
                                    ? Vector3f(0.0f, 0.0f, 0.0f)
                                    : (state.localToWorld.GetPosition() - state.emitterPosition) / dt;
    }

    // Needed before anything below writes to particles, since the arrays must match what the
    // enabled modules use.
    AllocateParticleArrays(system);
    if (system.m_ExternalForcesModule->enabled)
        system.m_ExternalForcesModule->Cache(roState, state);
    if (system.m_CollisionModule->enabled)
        system.m_CollisionModule->Cache(roState, state);

    // A negative speed counts as 0. With variable steps the sub-step then falls under kMinSubStep
    // and the update ends early.
    const float scaled = std::max(0.0f, roState.speed) * dt;
    float subStep;
    // Within kMaxSubStep the frame is one step. Beyond it, it is split evenly: 0.1 s needs
    // ceil(3.33) = 4 steps of 0.025 s, so no short step remains at the end.
    if (fixedTimeStep)
        subStep = GetFixedDeltaTime();
    else if (scaled <= kMaxSubStep)
        subStep = scaled;
    else
        subStep = scaled / std::ceil(scaled / kMaxSubStep);
    // This return also leaves out the bounds, which stay as the last update computed them.
    if (subStep < kMinSubStep)
        return;

    if (state.playing)
    {
        // Time that does not fill a step is carried over: with fixed steps of 0.02 s, a frame of
        // 0.05 s runs two steps and leaves 0.01 s for the next one.
        state.accumulatedDt += scaled;
        EmissionModule& emission = system.m_EmissionModule;
        // Emission of type 1 is worked out once for the whole frame, before the sub-steps.
        // Update1Incremental leaves this type out, otherwise it would emit twice.
        if (emission.GetType() == 1 && !state.stopEmitting)
        {
            const float from = state.time;
            float to = state.time + state.accumulatedDt;
            // With a length of 5 s, a time of 4.9 and 0.3 s accumulated, a looping system ends at
            // 0.2 and any other at 5.
            to = roState.looping ? std::fmod(to, roState.lengthInSec) : std::min(roState.lengthInSec, to);
            size_t continuous = 0;
            const size_t amount = EmitFromModules(system, roState, state.emissionState, continuous,
                                                  state.emitterVelocity, from, to, scaled);
            StartParticles(system, ps, 0.0f, to, scaled, continuous, amount, 0.0f);
        }
        Update1Incremental(system, roState, state, ps, 0, subStep, useProcedural);
        // Runs after the stepping, which has just advanced the ages of the recorded emissions.
        if (useProcedural)
            UpdateProcedural(system, roState, state, ps);
    }
    UpdateBounds(system, ps, state);
}

void ParticleSystem::Update1Incremental(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                        ParticleSystemState& state, ParticleSystemParticles& ps,
                                        unsigned long fromIndex, float dt, bool useProcedural)
{
    // The start delay uses up time before any step runs. A delay of 0.5 with 0.02 accumulated
    // leaves 0.48 and no time to simulate; a delay of 0.01 with 0.02 ends and leaves 0.01 for the
    // loop.
    if (state.delayT > 0.0f)
    {
        const float d = state.delayT - state.accumulatedDt;
        if (d > 0.0f)
        {
            state.delayT = d;
            state.accumulatedDt = 0.0f;
        }
        else
        {
            state.delayT = 0.0f;
            state.accumulatedDt = -d;
        }
    }

    float step = dt;
    while (state.accumulatedDt >= step)
    {
        // A large backlog is worked off in coarse steps to limit the number of turns: up to 10 s
        // above 1000 s and up to 1 s above 100 s, but no longer than the system's length. The last
        // 100 s run at the normal step again.
        if (state.accumulatedDt > 1000.0f)
            step = std::min(roState.lengthInSec, 10.0f);
        else if (state.accumulatedDt > 100.0f)
            step = std::min(roState.lengthInSec, 1.0f);
        else
            step = dt;

        // The times before and after Tick bound the interval whose emission is computed further
        // down.
        const float before = state.time;
        state.Tick(roState, step);
        const float after = state.time;
        if (after >= roState.lengthInSec && !roState.looping)
        {
            state.needRestart = true;
            state.stopEmitting = true;
        }

        if (useProcedural)
        {
            // Procedural particles are not stepped. The recorded emissions only grow older, and
            // UpdateProcedural works from them after the loop.
            for (ParticleSystemEmitReplay& replay : state.emitReplay)
                replay.aliveTime += step;
        }
        else
        {
            // Modules set the velocities first, then the particles age and move, then sub-emitters
            // and collision see the result. Emission follows, so new particles are not also moved
            // by this pass. The count is read again after SimulateParticles, which may have
            // removed particles.
            UpdateModulesPreSimulationIncremental(system, roState, state, ps, fromIndex, ps.array_size(), step);
            SimulateParticles(roState, state, ps, fromIndex, step);
            if (system.m_SubModule->enabled)
                system.m_SubModule->Update(roState, state, ps, fromIndex, ps.array_size(), step);
            if (system.m_CollisionModule->enabled)
                system.m_CollisionModule->Update(roState, state, ps, fromIndex, step);
        }

        EmissionModule& emission = system.m_EmissionModule;
        if (emission.GetType() != 1 && !state.stopEmitting)
        {
            size_t continuous = 0;
            const size_t amount = EmitFromModules(system, roState, state.emissionState, continuous,
                                                  state.emitterVelocity, before, after, step);
            if (useProcedural)
            {
                StartParticlesProcedural(system, ps, 0.0f, after, step, continuous, amount, 0.0f);
            }
            else
            {
                // Counts the steps still to come after this one. With 0.075 s accumulated and
                // steps of 0.025 s the result is 2, then 1, then 0; the maximum catches a slightly
                // negative result from rounding.
                const float frameOffset = std::max(0.0f, state.accumulatedDt / step - 1.0f);
                StartParticles(system, ps, 0.0f, after, step, continuous, amount, frameOffset);
            }
        }

        state.accumulatedDt -= step;
        // Particles staged during this step enter the main store now, so the next step simulates
        // them with the others.
        AddStagingBuffer(system);
        // With external forces on, the bounds are renewed between steps. After the last step this
        // is not needed, because Update1 does it.
        if (state.accumulatedDt >= step && !useProcedural && system.m_ExternalForcesModule->enabled)
            UpdateBounds(system, ps, state);
    }
}

void ParticleSystem::Update2(ParticleSystem& system, const ParticleSystemReadOnlyState&, ParticleSystemState& state,
                             bool)
{
    // The commands have to be played before the buffer is cleared in the next statement.
    if (state.subEmitterCommandCount > 0)
        PlaybackSubEmitterCommandBuffer(system, state, false);
    state.ClearSubEmitterCommandBuffer();

    // Freed whether or not the modules are enabled now, so one that was switched off after Update0
    // keeps nothing.
    system.m_CollisionModule->FreeCache(state);
    system.m_ExternalForcesModule->FreeCache(state);
    system.m_ShapeModule.ReleaseMeshData();
    // Takes in what other systems' sub-emitters have staged here so far, before the bounds are
    // gathered for the renderer.
    AddStagingBuffer(system);

    if (ParticleSystemRenderer* renderer = GetParticleSystemRenderer(system))
    {
        MinMaxAABB box;
        ParticleSystemRenderer::CombineBoundsRec(system, box, true);
        // Turns the corners into centre and half size: 0 to 4 on one axis gives centre 2 and
        // extent 2.
        const AABB bounds((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
        renderer->Update(bounds);
    }

    if (state.scalingModeChanged)
    {
        // Cleared before the notice is sent, so a change raised in response to it is not lost.
        state.scalingModeChanged = false;
        if (system.GetGameObjectPtr() != nullptr)
            if (Transform* transform = system.GetGameObject().QueryComponentTransform())
                transform->SendTransformChanged(Transform::kChangedScale);
    }
}

void ParticleSystem::AddStagingBuffer(ParticleSystem& system)
{
    ParticleSystemParticles& staging = system.m_ParticlesStaging;
    const size_t m = staging.array_size();
    if (m == 0)
        return;
    ParticleSystemParticles& ps = *system.m_Particles;
    const size_t n = ps.array_size();
    // Each store keeps to the maximum by itself: the staged particles beyond
    // the room the main store has left, or that it cannot grow for, are dropped.
    const size_t limit = system.LimitParticleCount(n + m);
    // The test keeps the unsigned difference from wrapping when the store is already at or above
    // the limit. With 95 particles, 10 staged and a limit of 100, room is 5 and the staging store
    // is cut to 5.
    const size_t room = limit > n ? limit - n : 0;
    if (room < m)
        staging.array_resize(room);
    // The main store must grow first, as the merge writes into space that exists already, starting
    // at index n.
    if (staging.array_size() != 0 && ps.array_resize(n + staging.array_size()))
        ps.array_merge_preallocated(staging, (int)n, ps.usesAxisOfRotation, ps.numEmitAccumulators > 0);
    // Emptied whether or not the merge took place, so dropped particles are not tried again.
    staging.array_resize(0);
}

void ParticleSystem::SimulateParticles(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                       ParticleSystemParticles& ps, unsigned long fromIndex, float dt)
{
    size_t i = fromIndex;
    size_t live = ps.array_size();
    while (i < live)
    {
        // Age runs in percent of the lifetime: a particle living 2 s gains 0.5 * 100 * 0.02 = 1 in
        // a step of 0.02 s.
        ps.agePercent[i] += ps.invStartLifetime[i] * 100.0f * dt;
        // Exactly 100 still lives. After a kill i is not advanced, so the particle now in that
        // slot is aged as well; live is passed along to be lowered.
        if (ps.agePercent[i] > 100.0f)
            KillParticle(roState, state, ps, i, live);
        else
            ++i;
    }
    // The store shrinks once, after the loop. The data pointers below are taken afterwards, so
    // they belong to the final arrays.
    ps.array_resize(live);

    const size_t count = ps.array_size();
    Vector3f* position = ps.position.data();
    const Vector3f* velocity = ps.velocity.data();
    const Vector3f* animated = ps.animatedVelocity.data();
    for (size_t q = fromIndex; q < count; ++q)
        position[q] += (velocity[q] + animated[q]) * dt;

    if (ps.usesRotationalSpeed)
    {
        // Without 3D rotation only axis 2 is in use, and the arrays of the other two axes are not
        // touched.
        const int firstAxis = ps.uses3DRotation ? 0 : 2;
        for (int axis = firstAxis; axis < 3; ++axis)
        {
            float* rotation = ps.rotation[axis].data();
            const float* speed = ps.rotationalSpeed[axis].data();
            for (size_t q = fromIndex; q < count; ++q)
                rotation[q] += speed[q] * dt;
        }
    }
}

void ParticleSystem::UpdateModulesPreSimulationIncremental(const ParticleSystem& system,
                                                           const ParticleSystemReadOnlyState& roState,
                                                           const ParticleSystemState& state,
                                                           ParticleSystemParticles& ps, unsigned long fromIndex,
                                                           unsigned long toIndex, float dt)
{
    // Nothing to do for an empty range, such as a system without particles.
    if (fromIndex == toIndex)
        return;
    const InitialModule& initial = *system.m_InitialModule;
    const bool rotationSpeedInUse = system.m_RotationModule->enabled || system.m_RotationBySpeedModule->enabled;
    // Runs without an enabled test and before the others, which build on the values it leaves. It
    // is told whether a later module will supply rotation speeds.
    initial.Update(roState, state, ps, fromIndex, toIndex, dt, rotationSpeedInUse);
    if (system.m_RotationModule->enabled)
        system.m_RotationModule->Update(roState, state, ps, initial.randomizeRotationDirection, fromIndex, toIndex);
    if (system.m_VelocityModule->enabled)
        system.m_VelocityModule->Update(roState, state, ps, fromIndex, toIndex);
    if (system.m_InheritVelocityModule->enabled)
        system.m_InheritVelocityModule->Update(roState, state, ps, fromIndex, toIndex);
    if (system.m_ForceModule->enabled)
        system.m_ForceModule->Update(roState, state, ps, fromIndex, toIndex, dt);
    if (system.m_ExternalForcesModule->enabled)
        system.m_ExternalForcesModule->Update(roState, state, ps, fromIndex, toIndex, dt);
    // Placed after velocity and forces so that it limits their combined result. Rotation by speed
    // comes after it and therefore sees the limited speed.
    if (system.m_ClampVelocityModule->enabled)
        system.m_ClampVelocityModule->Update(roState, state, ps, fromIndex, toIndex, dt);
    if (system.m_RotationBySpeedModule->enabled)
        system.m_RotationBySpeedModule->Update(roState, state, ps, initial.randomizeRotationDirection, fromIndex,
                                               toIndex);
}

void ParticleSystem::UpdateModulesPostSimulationIncremental(const ParticleSystem& system,
                                                            const ParticleSystemReadOnlyState& roState,
                                                            ParticleSystemState& state, ParticleSystemParticles& ps,
                                                            unsigned long fromIndex, float dt)
{
    // The same pair, in the same order, also stands in Update1Incremental; a change to one belongs
    // in the other too.
    if (system.m_SubModule->enabled)
        system.m_SubModule->Update(roState, state, ps, fromIndex, ps.array_size(), dt);
    if (system.m_CollisionModule->enabled)
        system.m_CollisionModule->Update(roState, state, ps, fromIndex, dt);
}

// One complete step for the particles from fromIndex to the end, without advancing the system's
// time or emitting.
void ParticleSystem::UpdateModulesIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                              ParticleSystemState& state, ParticleSystemParticles& ps,
                                              unsigned long fromIndex, float dt)
{
    UpdateModulesPreSimulationIncremental(system, roState, state, ps, fromIndex, ps.array_size(), dt);
    SimulateParticles(roState, state, ps, fromIndex, dt);
    UpdateModulesPostSimulationIncremental(system, roState, state, ps, fromIndex, dt);
}

void ParticleSystem::UpdateModulesNonIncremental(const ParticleSystemNonIncrementalModules& modules,
                                                 const ParticleSystemParticles& ps,
                                                 ParticleSystemParticlesTempData& renderValues,
                                                 unsigned long fromIndex, unsigned long toIndex)
{
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        // The stored particles are const here. Rendering values start from fresh copies each time,
        // so the modules' effects do not pile up from frame to frame.
        renderValues.color[i] = ps.color[i];
        renderValues.size[i] = ps.size[i];
    }
    if (modules.color->enabled)
        modules.color->Update(ps, renderValues.color, fromIndex, toIndex);
    if (modules.colorBySpeed->enabled)
        modules.colorBySpeed->Update(ps, renderValues.color, fromIndex, toIndex);
    if (modules.size->enabled)
        modules.size->Update(ps, renderValues.size, fromIndex, toIndex);
    if (modules.sizeBySpeed->enabled)
        modules.sizeBySpeed->Update(ps, renderValues.size, fromIndex, toIndex);

    // Red and blue change places only after both colour modules are done, because those work on
    // the normal channel order.
    if (GetGraphicsCaps().needsToSwizzleVertexColors && fromIndex < toIndex)
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            std::swap(renderValues.color[i].r, renderValues.color[i].b);

    // With the module on, sheetIndex is passed on untested, so the caller must supply it. With it
    // off a null array is accepted, and an existing one is filled with 0 so that no old values
    // remain.
    if (modules.uv->enabled)
        modules.uv->Update(ps, renderValues.sheetIndex, fromIndex, toIndex);
    else if (renderValues.sheetIndex != nullptr)
        for (unsigned long i = fromIndex; i < toIndex; ++i)
            renderValues.sheetIndex[i] = 0.0f;
}

bool GetTransformationMatrix(const Matrix4x4f*& out, bool simulationInWorldSpace, bool valuesInWorldSpace,
                             const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal)
{
    if (simulationInWorldSpace == valuesInWorldSpace)
    {
        out = &Matrix4x4f::identity;
        return false;
    }
    // The matrix leads from the space of the values to that of the simulation: local values in a
    // world-space simulation need localToWorld. The result points at the caller's own matrix,
    // which must outlive its use; false means identity, so the multiplication can be skipped.
    out = simulationInWorldSpace ? &localToWorld : &worldToLocal;
    return true;
}

bool GetTransformationMatrices(const Matrix4x4f*& out, const Matrix4x4f*& back, bool simulationInWorldSpace,
                               bool valuesInWorldSpace, const Matrix4x4f& localToWorld,
                               const Matrix4x4f& worldToLocal)
{
    if (simulationInWorldSpace == valuesInWorldSpace)
    {
        out = &Matrix4x4f::identity;
        back = &Matrix4x4f::identity;
        return false;
    }
    // As above, with back leading from simulation space to the space of the values, so applying
    // out and then back returns the original value. It relies on worldToLocal being the current
    // inverse, which Update1 renews.
    out = simulationInWorldSpace ? &localToWorld : &worldToLocal;
    back = simulationInWorldSpace ? &worldToLocal : &localToWorld;
    return true;
}
