/*
 * Builds a particle system, lists it for the frame pipeline and drives its playback from the main
 * thread. Three flags in the shared state carry playback: playing, needRestart and stopEmitting;
 * Play, Stop, Pause, Clear and Simulate only combine them, and being listed in the manager decides
 * whether the pipeline updates the system. InitializeClass must run before a system can be listed,
 * because it creates the manager. Simulate bypasses the list and runs the three update stages in
 * place. The settings, both particle stores and the modules are shared with those stages, so jobs
 * must be synced before Deactivate empties the stores.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Renderers/Renderer.h"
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
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"

// Created by InitializeClass and null again after CleanupClass; AddToManager and RemoveFromManager
// do nothing while it is null.
ParticleSystemManager* gParticleSystemManager = nullptr;

namespace
{
const uint32_t kGlobalSeedStart = 4919;
uint32_t gGlobalRandomSeed = kGlobalSeedStart;

/// The parent-changed bit and the bit of a change inherited from an ancestor.
const int kParentingChanged = 0x20;
const int kInheritedChange = 0x100;
// Bounds only the memory reserved when a system is listed, not the number of particles it may
// hold.
const unsigned long kMaxReservedParticles = 50000;
/// The awake mode that never starts a system by its play-on-awake setting.
const int kAwakeFromLoadWithoutPlayOnAwake = 16;

// A system without a renderer counts as not stretched. Play and Simulate ask this because a
// stretched system must not take the procedural path.
bool RendersStretched(const ParticleSystem& system)
{
    const ParticleSystemRenderer* renderer = GetParticleSystemRenderer(system);
    return renderer != nullptr && renderer->GetRenderMode() == kParticleRenderModeStretch;
}

// The cast relies on the handler being registered under this class's ID, and GetInt on the
// registration as MessageData::kInt.
void OnTransformChanged(void* receiver, int /*messageID*/, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->TransformChanged(data.GetInt());
}

void OnDidDeleteMesh(void* receiver, int /*messageID*/, MessageData& /*data*/)
{
    static_cast<ParticleSystem*>(receiver)->DidDeleteMesh();
}

void OnDidModifyMesh(void* receiver, int /*messageID*/, MessageData& /*data*/)
{
    static_cast<ParticleSystem*>(receiver)->DidModifyMesh();
}

ParticleSystem* QuerySystem(const Orvel::GameObject& go)
{
    return static_cast<ParticleSystem*>(go.QueryComponentExactTypeImplementation(ClassTraits_ParticleSystem::kClassID));
}

bool IsActiveOnGameObject(const Orvel::Component& component)
{
    return component.GetGameObjectPtr() != nullptr && component.GetGameObject().IsActive();
}

void ParticleSystemBeginUpdateAll()
{
    ParticleSystem::BeginUpdateAll();
}

void ParticleSystemEndUpdateAll()
{
    ParticleSystem::EndUpdateAll();
}

void cleanupAfterLoad()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}
}

void ParticleSystemCleanupAfterLoad()
{
    cleanupAfterLoad();
}

uint32_t GetGlobalRandomSeed()
{
    return ++gGlobalRandomSeed;
}

void ResetGlobalRandomSeed()
{
    gGlobalRandomSeed = kGlobalSeedStart;
}

ParticleSystemManager::ParticleSystemManager()
    : activeEmitters(kMemDynamicArray)
    , geometryFence(0)
    , needSync(false)
{
    activeEmitters.reserve(32);
    // The destructor takes the callback off again, so it is registered just as long as the manager
    // exists.
    GlobalCallbacks::Get().rendererCullingOutputReady8.Register(&ParticleSystem::RendererCullingOutputReady);
}

ParticleSystemManager::~ParticleSystemManager()
{
    GlobalCallbacks::Get().rendererCullingOutputReady8.Unregister(&ParticleSystem::RendererCullingOutputReady);
    activeEmitters.clear_dealloc();
}

ParticleSystem::ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_DeltaTime(1.0f)
    , m_LastCollisionQuality(0)
    , m_RayBudgetSkipInterval(0)
    , m_RayBudgetSkipCountdown(0)
    , m_RayBudget(0)
    , m_EmittersIndex(-1)
{
    // Most modules are separate allocations because eight of them may have to outlive this object
    // together with the main store; the shape and emission modules are plain members and go with
    // it.
    m_State = ORVEL_NEW(ParticleSystemState, kMemParticles)();
    m_ReadOnlyState = ORVEL_NEW(ParticleSystemReadOnlyState, kMemParticles)();
    m_InitialModule = ORVEL_NEW(InitialModule, kMemParticles)();
    m_SizeModule = ORVEL_NEW(SizeModule, kMemParticles)();
    m_RotationModule = ORVEL_NEW(RotationModule, kMemParticles)();
    m_ColorModule = ORVEL_NEW(ColorModule, kMemParticles)();
    m_UVModule = ORVEL_NEW(UVModule, kMemParticles)();
    m_VelocityModule = ORVEL_NEW(VelocityModule, kMemParticles)();
    m_InheritVelocityModule = ORVEL_NEW(InheritVelocityModule, kMemParticles)();
    m_ForceModule = ORVEL_NEW(ForceModule, kMemParticles)();
    m_ExternalForcesModule = ORVEL_NEW(ExternalForcesModule, kMemParticles)();
    m_ClampVelocityModule = ORVEL_NEW(ClampVelocityModule, kMemParticles)();
    m_SizeBySpeedModule = ORVEL_NEW(SizeBySpeedModule, kMemParticles)();
    m_RotationBySpeedModule = ORVEL_NEW(RotationBySpeedModule, kMemParticles)();
    m_ColorBySpeedModule = ORVEL_NEW(ColorBySpeedModule, kMemParticles)();
    m_CollisionModule = ORVEL_NEW(CollisionModule, kMemParticles)();
    m_SubModule = ORVEL_NEW(SubModule, kMemParticles)();
    m_Particles = ORVEL_NEW(ParticleSystemParticles, kMemParticles)();
}

ParticleSystem::~ParticleSystem()
{
    ThreadedCleanup();
}

void ParticleSystem::ThreadedCleanup()
{
    // Only the modules that rendering does not read are freed directly. The other eight go to
    // ReleaseParticles with the store, because a geometry job may still be using them.
    ORVEL_DELETE(m_State, kMemParticles);
    ORVEL_DELETE(m_ReadOnlyState, kMemParticles);
    ORVEL_DELETE(m_VelocityModule, kMemParticles);
    ORVEL_DELETE(m_InheritVelocityModule, kMemParticles);
    ORVEL_DELETE(m_ForceModule, kMemParticles);
    ORVEL_DELETE(m_ExternalForcesModule, kMemParticles);
    ORVEL_DELETE(m_ClampVelocityModule, kMemParticles);
    ORVEL_DELETE(m_CollisionModule, kMemParticles);
    ORVEL_DELETE(m_SubModule, kMemParticles);
    m_State = nullptr;
    m_ReadOnlyState = nullptr;
    // After this call the eight module pointers may already be dangling; they are not cleared, so
    // nothing may follow them from here on.
    ReleaseParticles(m_Particles, GetNonIncrementalModules());
    m_Particles = nullptr;
}

void ParticleSystem::ReleaseParticles(ParticleSystemParticles* particles,
                                      const ParticleSystemNonIncrementalModules& modules)
{
    // Unless this was the last reference, everything stays alive for the remaining holder, which
    // must make the same call with the same module pointers. The struct holds them as const for
    // its readers, hence the casts below.
    if (particles == nullptr || particles->AddRef(-1) != 0)
        return;
    ORVEL_DELETE(const_cast<ColorModule*>(modules.color), kMemParticles);
    ORVEL_DELETE(const_cast<ColorBySpeedModule*>(modules.colorBySpeed), kMemParticles);
    ORVEL_DELETE(const_cast<InitialModule*>(modules.initial), kMemParticles);
    ORVEL_DELETE(const_cast<RotationModule*>(modules.rotation), kMemParticles);
    ORVEL_DELETE(const_cast<RotationBySpeedModule*>(modules.rotationBySpeed), kMemParticles);
    ORVEL_DELETE(const_cast<SizeModule*>(modules.size), kMemParticles);
    ORVEL_DELETE(const_cast<SizeBySpeedModule*>(modules.sizeBySpeed), kMemParticles);
    ORVEL_DELETE(const_cast<UVModule*>(modules.uv), kMemParticles);
    ORVEL_DELETE(particles, kMemParticles);
}

ParticleSystemNonIncrementalModules ParticleSystem::GetNonIncrementalModules() const
{
    ParticleSystemNonIncrementalModules modules = { m_ColorModule, m_ColorBySpeedModule, m_InitialModule,
                                                    m_RotationModule, m_RotationBySpeedModule, m_SizeModule,
                                                    m_SizeBySpeedModule, m_UVModule };
    return modules;
}

void ParticleSystem::MainThreadCleanup()
{
    // A system listed while inactive (or destroyed without a deactivation)
    // leaves the manager's list before it goes.
    RemoveFromManager();
    m_ShapeModule.MainThreadCleanup();
    Super::MainThreadCleanup();
}

void ParticleSystem::InitializeClass()
{
    // The manager comes first, before the player loop gets callbacks that work on its list.
    gParticleSystemManager = ORVEL_NEW(ParticleSystemManager, kMemParticles)();
    const int classID = ClassTraits_ParticleSystem::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnTransformChanged, MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteMesh, &OnDidDeleteMesh, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyMesh, &OnDidModifyMesh, 0);
    gPlayerLoopCallbacks.ParticleSystemBeginUpdateAll = &ParticleSystemBeginUpdateAll;
    gPlayerLoopCallbacks.ParticleSystemEndUpdateAll = &ParticleSystemEndUpdateAll;
    GlobalCallbacks::Get().cleanupAfterLoad.RegisterOnce(&cleanupAfterLoad);
}

void ParticleSystem::CleanupClass()
{
    ORVEL_DELETE(gParticleSystemManager, kMemParticles);
    // Clearing the pointer turns a late AddToManager or RemoveFromManager into a no-op instead of
    // an access to freed memory.
    gParticleSystemManager = nullptr;
}

// Manager membership

void ParticleSystem::AddToManager()
{
    // An index of -1 means not listed, so calling this twice cannot enter a system twice.
    if (m_EmittersIndex != -1 || gParticleSystemManager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& emitters = gParticleSystemManager->activeEmitters;
    emitters.push_back(this);
    m_EmittersIndex = (int)emitters.size() - 1;
    // Reserving the expected peak up front spares regrowing the store during updates. With a rate
    // of 10, a lifetime of 5 and no bursts this asks for 50 particles, or fewer if the system's
    // maximum is lower.
    m_Particles->array_reserve(LimitParticleCount(std::min(CalculateMaxActiveParticles(), kMaxReservedParticles)));
}

void ParticleSystem::RemoveFromManager()
{
    if (m_EmittersIndex == -1 || gParticleSystemManager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& emitters = gParticleSystemManager->activeEmitters;
    const int index = m_EmittersIndex;
    // Removal takes constant time by moving the last entry into the gap, so list order is not
    // kept. Removing A from [A, B, C] gives [C, B] and C gets index 0.
    ParticleSystem* last = emitters.back();
    emitters[index] = last;
    last->m_EmittersIndex = index;
    emitters.resize_uninitialized(emitters.size() - 1);
    // This must come after the write to last->m_EmittersIndex: when this system is itself the last
    // entry, that line has just stored its old index again.
    m_EmittersIndex = -1;
}

unsigned long ParticleSystem::LimitParticleCount(unsigned long n) const
{
    // A negative maximum counts as 0; without the clamp, the conversion to unsigned would turn it
    // into a huge limit.
    const unsigned long maximum = std::min((unsigned long)std::max(m_InitialModule->maxNumParticles, 0),
                                           (unsigned long)kMaxLiveParticles);
    return std::min(maximum, n);
}

unsigned long ParticleSystem::CalculateMaxActiveParticles() const
{
    // The upper ends of both curves are used, so this is an estimate for reserving memory and not
    // a count of live particles.
    const float lifetime = m_InitialModule->startLifetime.FindMinMax().y;
    const float rate = m_EmissionModule.m_EmissionData.rate.FindMinMax().y;
    const float continuousFloat = std::ceil(rate * lifetime);
    // A negative or undefined product counts as no continuous particles, one
    // beyond the counter's range as the largest count (not converted).
    const unsigned long kLargest = std::numeric_limits<unsigned long>::max();
    // As a float, kLargest rounds up to the next power of two, so the >= catches each value that
    // would not fit the integer type. A NaN fails both comparisons and ends as 0.
    const unsigned long continuous = continuousFloat >= (float)kLargest ? kLargest
                                     : continuousFloat > 0.0f           ? (unsigned long)continuousFloat
                                                                        : 0;

    const ParticleSystemEmissionData& data = m_EmissionModule.m_EmissionData;
    const int bursts = std::min((int)data.m_BurstCount, (int)ParticleSystemEmissionData::kMaxNumBursts);
    unsigned long peak = 0;
    // For each burst, adds up the later ones that fire while its particles can still live, and
    // keeps the largest sum. With lifetime 2 and bursts of 10, 20 and 30 at times 0, 1 and 3, the
    // sums are 30, 50 and 30, so the peak is 50. The inner loop stops at the first burst out of
    // reach, which requires times in ascending order.
    for (int i = 0; i < bursts; ++i)
    {
        unsigned long sum = data.cntmax[i];
        for (int j = i + 1; j < bursts && data.time[i] + lifetime >= data.time[j]; ++j)
            sum += data.cntmax[j];
        peak = std::max(peak, sum);
    }
    // The comparison is arranged so that the addition cannot wrap round; a sum beyond the range
    // becomes kLargest.
    return continuous > kLargest - peak ? kLargest : continuous + peak;
}

// Playback

void ParticleSystem::ArmStartDelay()
{
    // A fresh generator from the system's seed makes the delay repeatable: the same seed and
    // setting give the same delay on each restart.
    Rand random(m_ReadOnlyState->randomSeed);
    m_State->delayT = Evaluate(m_ReadOnlyState->startDelay, 0.0f, random.GetFloat());
}

void ParticleSystem::Play(bool autoPrewarm)
{
    if (!IsActiveOnGameObject(*this))
        return;
    ParticleSystemState& state = *m_State;
    // A sub-emitter gets no delay, prewarm or clock reset here; it is only marked as playing and
    // listed.
    if (state.isSubEmitter)
    {
        if (state.playing)
            return;
        state.playing = true;
        state.needRestart = true;
        AddToManager();
        return;
    }

    state.stopEmitting = false;
    state.playing = true;
    state.firstUpdate = true;
    // Set by Stop and ClearSequence and cleared by Pause. Play therefore resumes a paused system
    // with its clock and emission state intact, but starts a stopped one from the beginning.
    if (state.needRestart)
    {
        // With prewarm on, no start delay is armed, even when the system does not loop and so is
        // not prewarmed either.
        if (m_ReadOnlyState->prewarm)
        {
            if (autoPrewarm && m_ReadOnlyState->looping)
                AutoPrewarm();
        }
        else
        {
            ArmStartDelay();
        }
        // Needed again because AutoPrewarm goes through Simulate, which ends with playing false
        // and the system unlisted. The prewarmed particles stay while the clock below starts at 0.
        state.playing = true;
        state.time = 0.0f;
        state.numLoops = 0;
        // A restart begins with no hand-made changes to the particles, so the procedural path is
        // allowed again.
        state.invalidateProcedural = false;
        state.accumulatedDt = 0.0f;
        state.emissionState.Clear();
    }

    // A culled system that can be simulated procedurally need not be updated each frame, so it
    // goes to Cull instead of the list, and only while the world is playing. Stretched systems and
    // those without procedural support must be stepped, so they are listed even when culled.
    if (state.culled)
    {
        if (RendersStretched(*this))
            AddToManager();
        else if (state.supportsProcedural && !state.invalidateProcedural)
        {
            if (IsWorldPlaying())
                Cull();
        }
        else
            AddToManager();
    }
    else
    {
        AddToManager();
    }
}

void ParticleSystem::AutoPrewarm()
{
    // The zero is no mistake: ComputePrewarmStartParameters gets the time by reference and can
    // replace it with the span to prewarm. Simulate calls Play(false), which keeps the two from
    // calling each other without end.
    Simulate(0.0f, true);
}

void ParticleSystem::Stop()
{
    // Only emission ends here. The playing flag and the list entry stay, so a listed system goes
    // on updating the particles it still has.
    m_State->needRestart = true;
    m_State->stopEmitting = true;
}

void ParticleSystem::Pause()
{
    m_State->playing = false;
    // This is what tells paused from stopped, and what lets Play carry on where it left off.
    m_State->needRestart = false;
    RemoveFromManager();
}

void ParticleSystem::KeepUpdating()
{
    if (!IsActiveOnGameObject(*this))
        return;
    m_State->playing = true;
    // Keeps the system updating without emission of its own, so particles that are already there
    // can go on moving and ageing.
    m_State->stopEmitting = true;
    AddToManager();
}

void ParticleSystem::Clear(bool updateBounds, bool keepPlaying)
{
    m_Particles->array_resize(0);
    m_ParticlesStaging.array_resize(0);
    m_State->emitReplay.clear();
    // A system that still emits stays listed and fills up again; only one that has stopped
    // emitting leaves the list.
    if (m_State->stopEmitting)
    {
        if (!keepPlaying)
            m_State->playing = false;
        RemoveFromManager();
    }
    if (updateBounds)
    {
        // Bounds are computed after the stores are emptied, so the old particles no longer count
        // towards them.
        UpdateBounds(*this, *m_Particles, *m_State);
        Update2(*this, *m_ReadOnlyState, *m_State, false);
    }
}

void ParticleSystem::ClearSequence(bool keepPlaying)
{
    m_State->needRestart = true;
    // Has to be set before Clear, which takes the system off the list only when emission is
    // stopped.
    m_State->stopEmitting = true;
    Clear(true, keepPlaying);
}

void ParticleSystem::Simulate(float t, bool restart)
{
    ParticleSystemState& state = *m_State;
    // Without a restart, t is added to the present state. Both successful paths end with playing
    // and needRestart false, so the system is left paused and a later Play continues from the
    // simulated moment.
    if (!restart)
    {
        state.playing = true;
        state.useSubEmitterCommandBuffer = false;
        Update0(*this, *m_ReadOnlyState, state, t, true);
        Update1(*this, *m_Particles, t, true, false, 0);
        Update2(*this, *m_ReadOnlyState, state, false);
        state.playing = false;
        state.needRestart = false;
        RemoveFromManager();
    }
    else
    {
        // The modules return to the system's seed before anything is emitted, so restarting with
        // the same seed and time repeats the same random choices.
        m_InitialModule->ResetSeed(*m_ReadOnlyState);
        m_EmissionModule.ResetSeed(*m_ReadOnlyState);
        m_ShapeModule.ResetSeed(*m_ReadOnlyState);
        m_CollisionModule->ResetSeed(*m_ReadOnlyState);
        // This sets needRestart, which makes the following Play reset the clock, the emission
        // state and the start delay.
        ClearSequence(true);
        Play(false);

        float simulateTime = t;
        if (state.delayT > 0.0f)
        {
            // The start delay uses up simulated time first. With a delay of 2, t = 0.5 leaves a
            // delay of 1.5 and simulates 0 seconds; t = 3 leaves no delay and simulates 1 second.
            const float d = state.delayT - t;
            simulateTime = d > 0.0f ? 0.0f : -d;
            state.delayT = std::max(d, 0.0f);
        }

        float prewarmTime = simulateTime;
        // The first argument is in and out: it may come back as a different time, and that is the
        // one simulated below.
        if (!ComputePrewarmStartParameters(prewarmTime, simulateTime))
        {
            // Left cleared and stopped.
            ClearSequence(false);
        }
        else
        {
            const bool useProcedural = RendersStretched(*this)
                                           ? false
                                           : state.supportsProcedural && !state.invalidateProcedural;
            state.useSubEmitterCommandBuffer = false;
            Update0(*this, *m_ReadOnlyState, state, prewarmTime, true);
            Update1(*this, *m_Particles, prewarmTime, true, useProcedural, 0);
            Update2(*this, *m_ReadOnlyState, state, false);
            state.playing = false;
            state.needRestart = false;
            RemoveFromManager();
        }
    }

    if (m_CollisionModule->GetUsesCollisionMessages())
    {
        // Sent here because the system has just left the list. The swap comes first so that the
        // events gathered by this run are the ones delivered.
        m_Particles->collisionEvents.SwapCollisionEventArrays();
        m_Particles->collisionEvents.SendCollisionEvents(*this);
    }
}

bool ParticleSystem::IsPlaying() const
{
    return m_State->playing;
}

bool ParticleSystem::IsPaused() const
{
    // The two flags give three states: playing, paused (neither flag set) and stopped (needRestart
    // alone). A system is never paused and stopped at once.
    return !m_State->playing && !m_State->needRestart;
}

bool ParticleSystem::IsStopped() const
{
    return !m_State->playing && m_State->needRestart;
}

bool ParticleSystem::IsAlive() const
{
    // False only for a stopped system whose main store is empty. A paused system counts as alive
    // even without particles, and staged particles are not looked at.
    return m_State->playing || !m_State->needRestart || m_Particles->array_size() > 0;
}

float ParticleSystem::GetStartLifeTime() const
{
    // Returns the scalar alone and evaluates no curve, so in a curve mode this is not the lifetime
    // of a given particle.
    return m_InitialModule->startLifetime.scalar;
}

uint32_t ParticleSystem::GetRandomSeed() const
{
    return m_ReadOnlyState->randomSeed;
}

// Loading, activation and messages

void ParticleSystem::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The modules are woken even on an inactive object; only the matrices, play on awake and
    // listing below depend on activity and mode.
    m_InitialModule->AwakeFromLoad(this, *m_ReadOnlyState);
    m_EmissionModule.AwakeFromLoad(this, *m_ReadOnlyState);
    m_ShapeModule.AwakeFromLoad(this, *m_ReadOnlyState);
    m_CollisionModule->AwakeFromLoad(this, *m_ReadOnlyState);

    if (!IsActiveOnGameObject(*this) || mode == kDefaultAwakeFromLoad)
        return;

    if (Transform* transform = GetGameObject().QueryComponentTransform())
    {
        // Both matrices must be current before Play, since a prewarm simulates at once and would
        // otherwise place particles with an old transform.
        m_State->localToWorld = CalculateLocalToWorldMatrix(*transform);
        InvertMatrix4x4_General3D(m_State->localToWorld.GetPtr(), m_State->worldToLocal.GetPtr());
    }
    m_State->maxSize = 0.0f;
    m_State->invalidateProcedural = false;

    if (IsWorldPlaying() && mode != kAwakeFromLoadWithoutPlayOnAwake && m_ReadOnlyState->playOnAwake)
        Play(true);
    // Also lists a system that holds particles or was already playing although play on awake did
    // not start it. If Play has listed it, the call has no effect.
    if (m_Particles->array_size() > 0 || m_State->playing)
        AddToManager();
}

void ParticleSystem::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Jobs may still be working on the stores, so they have to finish before these are emptied.
    SyncJobs();
    // Leaves needRestart set, so playing again after reactivation starts from the beginning.
    Stop();
    m_Particles->array_resize(0);
    m_ParticlesStaging.array_resize(0);
    m_State->emitReplay.clear();
    m_State->playing = false;
    RemoveFromManager();
}

void ParticleSystem::TransformChanged(int mask)
{
    // Passes only when this object itself was moved to another parent: 0x20 goes on, while 0x120
    // (an ancestor moved) and 0x100 return. One move is thus handled once and not again by each
    // descendant.
    if ((mask & (kParentingChanged | kInheritedChange)) != kParentingChanged)
        return;
    // The root's setting wins: after a move, the whole tree takes over the value of the system at
    // the top.
    SetPlayOnAwakeDirectChildren(GetRootSystem(), GetRootSystem()->m_ReadOnlyState->playOnAwake);
}

ParticleSystem* ParticleSystem::GetRootSystem()
{
    ParticleSystem* current = this;
    while (current->GetGameObjectPtr() != nullptr)
    {
        Transform* transform = current->GetGameObject().QueryComponentTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        ParticleSystem* above = parent != nullptr ? QuerySystem(parent->GetGameObject()) : nullptr;
        // A parent without a particle system ends the search, even if a system sits higher up.
        // With no system directly above, the result is this system.
        if (above == nullptr)
            break;
        current = above;
    }
    return current;
}

void ParticleSystem::SetPlayOnAwakeDirectChildren(ParticleSystem* system, bool value)
{
    system->m_ReadOnlyState->playOnAwake = value;
    if (system->GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = system->GetGameObject().QueryComponentTransform();
    if (transform == nullptr)
        return;
    // The call recurses, so the value reaches deeper levels too, but a child without a system cuts
    // off everything beneath it.
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (ParticleSystem* child = QuerySystem(transform->GetChild(i).GetGameObject()))
            SetPlayOnAwakeDirectChildren(child, value);
}

void ParticleSystem::DidDeleteMesh()
{
    m_ShapeModule.DidDeleteMesh(this);
}

void ParticleSystem::DidModifyMesh()
{
    m_ShapeModule.DidModifyMeshData();
}

void ParticleSystem::AddParticleSystemRenderer()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Orvel::GameObject& go = GetGameObject();
    if (go.QueryComponentExactTypeImplementation(kParticleSystemRendererClassID) != nullptr)
        return;
    std::string error;
    Orvel::Component* renderer = AddComponent(go, kParticleSystemRendererClassID, nullptr, &error);
    if (!error.empty())
    {
        DebugStringToFile(error.c_str(), 0, "", __LINE__, kLogModeLog);
        return;
    }
    // A renderer added at run time has one material slot; none is written past the list.
    if (renderer != nullptr && renderer->IsDerivedFrom(ClassTraits_Renderer::kClassID) &&
        static_cast<Renderer*>(renderer)->GetMaterialCount() > 0)
        static_cast<Renderer*>(renderer)->SetMaterial(PPtr<Orvel::Material>(), 0);
}

// The optional attributes of both stores

void ParticleSystem::SetUsesAxisOfRotation()
{
    // Both stores need the same optional arrays because staged particles are later merged into the
    // main store. Stores that already have the array are skipped.
    for (ParticleSystemParticles* ps : { m_Particles, &m_ParticlesStaging })
        if (!ps->usesAxisOfRotation)
            ps->SetUsesAxisOfRotation();
}

void ParticleSystem::SetUsesRotationalSpeed()
{
    for (ParticleSystemParticles* ps : { m_Particles, &m_ParticlesStaging })
        if (!ps->usesRotationalSpeed)
            ps->SetUsesRotationalSpeed();
}

void ParticleSystem::SetUses3DRotation()
{
    for (ParticleSystemParticles* ps : { m_Particles, &m_ParticlesStaging })
        if (!ps->uses3DRotation)
            ps->SetUses3DRotation();
}

void ParticleSystem::SetUsesInitialVelocity()
{
    for (ParticleSystemParticles* ps : { m_Particles, &m_ParticlesStaging })
        if (!ps->usesInitialVelocity)
            ps->SetUsesInitialVelocity();
}

void ParticleSystem::SetUsesEmitAccumulator(int count)
{
    m_Particles->SetUsesEmitAccumulator(count);
    m_ParticlesStaging.SetUsesEmitAccumulator(count);
}

void ParticleSystem::AllocateAllStructuresOfArrays()
{
    SetUsesAxisOfRotation();
    SetUsesEmitAccumulator(2);
}

void ParticleSystem::AllocateParticleArrays(ParticleSystem& system)
{
    const ParticleSystemRenderer* renderer = GetParticleSystemRenderer(system);
    // Mesh particles turn about an axis of their own, so the axis array is needed. This function
    // only switches arrays on; disabling a module later does not remove one.
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderModeMesh)
        ParticleSystemRenderer::SetUsesAxisOfRotationRec(system, true);
    if (system.m_InitialModule->enabled && system.m_InitialModule->rotation3D)
        system.SetUses3DRotation();
    if (system.m_RotationModule->enabled && system.m_RotationModule->separateAxes)
        system.SetUses3DRotation();
    if (system.m_RotationModule->enabled || system.m_RotationBySpeedModule->enabled)
    {
        if (system.m_RotationBySpeedModule->enabled && system.m_RotationBySpeedModule->separateAxes)
            system.SetUses3DRotation();
        // Both rotation modules work through the rotational speed, so either one is enough to
        // require it.
        system.SetUsesRotationalSpeed();
    }
    const InheritVelocityModule& inherit = *system.m_InheritVelocityModule;
    // Inheritance by curve has to look up the start velocity throughout a particle's life, so it
    // is stored per particle; a constant is applied once, in StartVelocity.
    if (inherit.enabled && inherit.m_Mode == 0 &&
        (inherit.m_Curve.minMaxState == kMMCCurve || inherit.m_Curve.minMaxState == kMMCTwoCurves))
        system.SetUsesInitialVelocity();
}

void ParticleSystem::SetParticlesExternal(ParticleSystemParticle* particles, int size)
{
    size = std::max(size, 0);
    // Particles given from outside cannot be recomputed from the emission record, so the
    // procedural path is ruled out until the next restart.
    m_State->invalidateProcedural = true;
    for (int i = 0; i < size; ++i)
    {
        // Changes the caller's array too. Remaining lifetime may not exceed the start lifetime, or
        // the particle's age would be negative.
        particles[i].lifetime = std::min(particles[i].lifetime, particles[i].startLifetime);
        m_State->maxSize = std::max(m_State->maxSize, particles[i].size);
    }
    AllocateAllStructuresOfArrays();

    const size_t oldCount = m_Particles->array_size();
    // If the store cannot be resized, nothing is copied, since the copy would write past its end.
    if (!m_Particles->array_resize((size_t)size))
        return;
    m_Particles->CopyFromArrayAOS(particles, size);

    size_t i = 0;
    size_t live = m_Particles->array_size();
    while (i < live)
    {
        // KillParticle moves the last live particle into slot i and lowers live, so i stays put to
        // test the newcomer. Ages of 50, 120 and 80 percent: slot 1 dies, the 80 moves there and
        // is kept, and live ends at 2. A particle at exactly 100 stays.
        if (m_Particles->agePercent[i] > 100.0f)
            KillParticle(*m_ReadOnlyState, *m_State, *m_Particles, i, live);
        else
            ++i;
    }
    // KillParticle lowers only the counter, so the store still has to be cut to the survivors.
    m_Particles->array_resize(live);

    // A playing system that already had particles leaves its bounds to the next update; otherwise
    // they are refreshed now.
    if (oldCount == 0 || !m_State->playing)
        UpdateBounds(*this, *m_Particles, *m_State);
}

void ParticleSystem::GetParticlesExternal(ParticleSystemParticle* particles, int size)
{
    AllocateAllStructuresOfArrays();
    // Copies no more than the caller's array or the store holds; a negative size copies nothing.
    const int count = std::min(std::max(size, 0), (int)m_Particles->array_size());
    m_Particles->CopyToArrayAOS(particles, count);
}

IMPLEMENT_OBJECT_CLASS(ParticleSystem, ParticleSystem)
