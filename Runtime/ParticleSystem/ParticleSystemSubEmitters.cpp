// Sub-emitters: before each update a source system copies what it needs of
// its targets into records; during the update job, events are recorded as
// commands in the source's buffer (or carried out at once into the targets'
// staging stores when the source is updated on the main thread); after the
// jobs the buffer is replayed on the main thread against targets resolved
// again.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemSubEmitters.h"

namespace
{
/// The largest finite float: the duration of a looping target.
const float kLoopingDuration = 3.40282347e38f;

// Fills targets from the front and returns how many were found. The array needs room for two
// entries; a type outside the three leaves it untouched and returns 0.
int ResolveTargets(const SubModule& sub, ParticleSystemSubType type, ParticleSystem** targets)
{
    switch (type)
    {
    case kParticleSystemSubTypeBirth:
        return sub.GetSubEmitterPtrsBirth(targets);
    case kParticleSystemSubTypeCollision:
        return sub.GetSubEmitterPtrsCollision(targets);
    case kParticleSystemSubTypeDeath:
        return sub.GetSubEmitterPtrsDeath(targets);
    }
    return 0;
}

// Returns a reference into the state, so changes reach the stored records. Any type other than
// birth and collision selects the death records.
ParticleSystemSubEmitterRecords& RecordsOf(ParticleSystemState& state, ParticleSystemSubType type)
{
    if (type == kParticleSystemSubTypeBirth)
        return state.subEmittersBirth;
    if (type == kParticleSystemSubTypeCollision)
        return state.subEmittersCollision;
    return state.subEmittersDeath;
}

void FreeRecords(ParticleSystemSubEmitterRecords& records)
{
    // The records were built by placement new in raw memory, so their destructors must be run by
    // hand, before the memory goes: each one may have shape mesh data to release.
    for (int i = 0; i < records.count; ++i)
        records.data[i].~ParticleSystemSubEmitterData();
    if (records.data != nullptr)
        ORVEL_FREE(kMemTempAlloc, records.data);
    // Back to null and 0, so a second call finds nothing to free.
    records = ParticleSystemSubEmitterRecords();
}
}

ParticleSystemSubEmitterData::ParticleSystemSubEmitterData()
    : targetStartLifetime(0.0f)
    , targetStartDelay(0.0f)
    , targetDuration(0.0f)
    , emitter(nullptr)
    , acquiredMeshData(false)
    , emitterInstanceID(0)
{
    emissionData.m_Type = 0;
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
    {
        emissionData.time[i] = 0.0f;
        emissionData.cnt[i] = 0;
        emissionData.cntmax[i] = 0;
    }
    emissionData.m_BurstCount = 0;
}

ParticleSystemSubEmitterData::~ParticleSystemSubEmitterData()
{
    // The instance ID is looked up before the pointer is used. If the target was destroyed in the
    // meantime, the lookup does not yield this pointer and the release is skipped.
    if (emitter != nullptr && acquiredMeshData && Object::IDToPointer(emitterInstanceID) == emitter)
        emitter->GetShapeModule().ReleaseMeshData();
}

// Not a pure copy: it also changes the target's state and shape module, so it belongs on the main
// thread, before the source's job starts.
void ParticleSystemSubEmitterData::Init(ParticleSystem* target)
{
    emitter = target;
    emitterInstanceID = target->GetInstanceID();
    emissionData = target->GetEmissionModule().GetEmissionDataRef();
    ParticleSystemState& targetState = target->GetState();
    targetState.stopEmitting = true;
    targetState.invalidateProcedural = true;
    targetState.isSubEmitter = true;
    if (target->GetShapeModule().enabled)
    {
        target->GetShapeModule().AcquireMeshData();
        // Remembered separately from the module's switch, so that the release matches the acquire
        // even if the shape module is turned off before the record dies.
        acquiredMeshData = true;
    }
}

// Leaves all pointers null and all counts 0, which lets the constructor, the destructor and
// repeated calls share it.
void ParticleSystemState::ClearSubEmitterCommandBuffer()
{
    FreeRecords(subEmittersBirth);
    FreeRecords(subEmittersCollision);
    FreeRecords(subEmittersDeath);
    if (subEmitterCommandBuffer != nullptr)
        ORVEL_FREE(kMemTempAlloc, subEmitterCommandBuffer);
    subEmitterCommandBuffer = nullptr;
    subEmitterCommandCount = 0;
    subEmitterCommandCapacity = 0;
}

// Builds one array of records per event type and returns the number of records over all types. A
// type without targets allocates nothing and keeps its empty records.
int ParticleSystem::SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state)
{
    // Records of an update that never finished are released first.
    for (ParticleSystemSubType type :
         { kParticleSystemSubTypeBirth, kParticleSystemSubTypeCollision, kParticleSystemSubTypeDeath })
        FreeRecords(RecordsOf(state, type));

    int total = 0;
    for (ParticleSystemSubType type :
         { kParticleSystemSubTypeBirth, kParticleSystemSubTypeCollision, kParticleSystemSubTypeDeath })
    {
        ParticleSystem* targets[2] = { nullptr, nullptr };
        const int count = ResolveTargets(*system.m_SubModule, type, targets);
        if (count == 0)
            continue;
        ParticleSystemSubEmitterRecords& records = RecordsOf(state, type);
        records.data = (ParticleSystemSubEmitterData*)ORVEL_MALLOC_ALIGNED(
            kMemTempAlloc, sizeof(ParticleSystemSubEmitterData) * count, 16);
        // Every record is constructed before the count is set and before Init assigns into it,
        // because FreeRecords destroys exactly count records.
        for (int i = 0; i < count; ++i)
            new (&records.data[i]) ParticleSystemSubEmitterData();
        records.count = count;
        for (int i = 0; i < count; ++i)
        {
            ParticleSystemSubEmitterData& record = records.data[i];
            ParticleSystem& target = *targets[i];
            const ParticleSystemReadOnlyState& targetSettings = target.GetReadOnlyState();
            // Delay, duration and lifetime are filled in for birth targets only; the records of
            // the other types keep the zeros from the constructor.
            if (type == kParticleSystemSubTypeBirth)
            {
                record.targetStartDelay =
                    Evaluate(targetSettings.startDelay, 0.0f, ParticleRandomFactor(targetSettings.randomSeed, 0));
                // A looping target has no end, so it gets the largest finite float, which no
                // elapsed time will exceed.
                record.targetDuration = targetSettings.looping ? kLoopingDuration : targetSettings.lengthInSec;
                record.targetStartLifetime = target.GetInitialModule().startLifetime.scalar;
            }
            record.Init(&target);
            // The job draws from the record's own generator, never the target's.
            record.random.SetSeed(target.GetEmissionModule().GetRandom().Get());
        }
        total += count;
    }
    return total;
}

void CalculatePositionAndVelocity(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& roState,
                                  const ParticleSystemState& state, const ParticleSystemParticles& ps, size_t index)
{
    position = ps.position[index];
    // The simulated velocity and the animated part are stored apart; their sum is how the particle
    // really moves.
    velocity = ps.velocity[index] + ps.animatedVelocity[index];
    // Particles that move with the transform are stored in local space and converted here, the
    // velocity without the translation. Otherwise the values are already in world space.
    if (roState.moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}

// Works out how many particles one event on one source particle emits, then either queues a
// command or emits at once. It draws from the record's generator and copied emission data, so the
// target itself is touched only on the immediate path.
void RecordEmit(ParticleSystemEmissionState& emissionState, const ParticleSystemSubEmitterData& record,
                const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
                ParticleSystemSubType type, int subEmitterIndex, size_t particleIndex, float t, float dt,
                float length)
{
    Vector3f position;
    Vector3f velocity;
    CalculatePositionAndVelocity(position, velocity, roState, state, ps, particleIndex);
    size_t numContinuous = 0;
    // The emission window is the last step, cut off at 0: with t = 0.01 and dt = 0.03 it runs from
    // 0 to 0.01 instead of starting at -0.02.
    const size_t count = ParticleSystem::EmitFromData(emissionState, numContinuous, record.random,
                                                      record.emissionData, velocity, std::max(t - dt, 0.0f), t, dt,
                                                      length);
    if (count == 0)
        return;

    SubEmitterEmitCommand command;
    // Copied after EmitFromData has run, so the command carries the emission state as it stands
    // after this emission.
    command.emissionState = emissionState;
    command.position = position;
    command.velocity = velocity;
    command.subEmitterType = (int)type;
    command.subEmitterIndex = subEmitterIndex;
    command.emitCount = (int)count;
    command.continuousCount = (int)numContinuous;
    command.deltaTime = dt;
    command.time = t;
    // Starts at 0 and grows in Tick: two later steps of 0.02 leave 0.04 to catch up on.
    command.remainingTime = 0.0f;

    if (state.useSubEmitterCommandBuffer)
    {
        // The buffer is not enlarged here. Once it is full, further commands are dropped, so its
        // capacity has to be chosen before the update.
        if (state.subEmitterCommandCount < state.subEmitterCommandCapacity)
            state.subEmitterCommandBuffer[state.subEmitterCommandCount++] = command;
        return;
    }
    // Without the command buffer the source is updated on the main thread, and the particles go to
    // the target's staging store rather than straight among its live ones.
    if (record.emitter != nullptr)
        ParticleSystem::Emit(*record.emitter, command, kParticleSystemEMStaging);
}

void ParticleSystem::PlaybackSubEmitterCommandBuffer(ParticleSystem& system, ParticleSystemState& state, bool)
{
    // Targets are resolved again: a reference changed during the update wins.
    ParticleSystem* births[2] = { nullptr, nullptr };
    ParticleSystem* collisions[2] = { nullptr, nullptr };
    ParticleSystem* deaths[2] = { nullptr, nullptr };
    // Must run on the main thread after the jobs, since it emits directly into the targets.
    // Commands are replayed in the order they were recorded.
    const SubModule& sub = *system.m_SubModule;
    const int birthCount = sub.GetSubEmitterPtrsBirth(births);
    const int collisionCount = sub.GetSubEmitterPtrsCollision(collisions);
    const int deathCount = sub.GetSubEmitterPtrsDeath(deaths);

    for (int i = 0; i < state.subEmitterCommandCount; ++i)
    {
        const SubEmitterEmitCommand& command = state.subEmitterCommandBuffer[i];
        ParticleSystem** targets;
        int count;
        switch (command.subEmitterType)
        {
        case kParticleSystemSubTypeBirth:
            targets = births;
            count = birthCount;
            break;
        case kParticleSystemSubTypeCollision:
            targets = collisions;
            count = collisionCount;
            break;
        case kParticleSystemSubTypeDeath:
            targets = deaths;
            count = deathCount;
            break;
        default:
            // Continues the loop over the commands, so one with an unknown type is skipped and the
            // rest still run.
            continue;
        }
        // The index was valid when recorded, but the targets may have changed since. If a command
        // holds index 1 and only one target is left, it is skipped.
        if (command.subEmitterIndex < 0 || command.subEmitterIndex >= count ||
            targets[command.subEmitterIndex] == nullptr)
            continue;
        Emit(*targets[command.subEmitterIndex], command, kParticleSystemEMDirect);
    }
    // Only the count is reset; the buffer and its capacity stay for reuse until
    // ClearSubEmitterCommandBuffer frees them.
    state.subEmitterCommandCount = 0;
}

// Estimates emissions by walking through dt in steps without creating particles. The running
// particle count is added up once per step: 10 particles and two steps emitting 3 each give counts
// 13 and 16, a total of 29, and a result of 16 + 29 + 5 = 50.
size_t ParticleSystem::CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state,
                                                           float dt, bool useFrameDelta)
{
    const ParticleSystemReadOnlyState& roState = *system.m_ReadOnlyState;
    // Without the frame delta, dt is split into equal steps of at most 0.03: 0.1 gives four steps
    // of 0.025. The playback speed then scales the step.
    float step;
    if (useFrameDelta)
        step = GetFrameDeltaTime();
    else
        step = dt > 0.03f ? dt / std::ceil(dt / 0.03f) : dt;
    step *= roState.speed;
    // Written as a negation so that NaN is rejected too. A paused or nearly stopped system also
    // returns here, before the division by step further down.
    if (!(step >= 0.0001f))
        return 0;

    size_t count = system.m_Particles->array_size();
    size_t total = 0;
    float remaining = dt;
    float from = state.time;
    const ParticleSystemEmissionState saved = state.emissionState;
    ParticleSystemEmissionState local;
    EmissionModule& emission = system.m_EmissionModule;
    // Bounded by the number of whole steps in dt: subtracting a small step
    // from a large remainder can leave it unchanged in float.
    const double maxSteps = std::floor((double)dt / (double)step) + 1.0;
    // For dt 0.1 and step 0.025 the limit is 5, one more than the whole steps, so rounding does
    // not end the walk early.
    double steps = 0.0;
    // At a speed above 1 the step can be longer than dt. The walk is then skipped and the result
    // is the current particle count plus 5.
    if (dt >= step)
    {
        do
        {
            remaining -= step;
            float to = from + (dt - remaining);
            float stepLength;
            if (roState.looping)
            {
                to = std::fmod(to, roState.lengthInSec);
                // After the wrap, to can be smaller than from, so their difference is no use as a
                // length; the step itself is taken.
                stepLength = step;
            }
            else
            {
                to = std::min(roState.lengthInSec, to);
                // At the end of the cycle the step is shortened: from 4.99 with length 5 and step
                // 0.025, only 0.01 is left.
                stepLength = to - from;
            }
            if (emission.enabled)
            {
                unsigned long amount = 0;
                unsigned long continuous = 0;
                EmissionModule::Emit(local, amount, continuous, emission.GetRandom(), emission.GetEmissionDataRef(),
                                     state.emitterVelocity, from, to, stepLength, roState.lengthInSec);
                count += amount;
            }
            total += count;
            from = to;
            steps += 1.0;
        } while (remaining >= step && steps < maxSteps);
    }
    state.emissionState = saved;
    return count + total + 5;
}

namespace
{
// Walks the sub-emitter tree depth first and returns the longest chain of lifetimes. From a
// lifetime of 5, a target of 2 reaches 7 and that target's own target of 3 reaches 10. Without
// targets the result is 0, not the lifetime passed in.
float MaximumLifeTime(const ParticleSystem& system, float lifetime, int n, std::vector<const ParticleSystem*>& path)
{
    float result = 0.0f;
    ParticleSystem* targets[6];
    system.GetSubModule().GetSubEmitterPtrs(targets);
    // The path holds the current chain only, as each system is removed again on return. A target
    // shared by two branches is therefore followed in both, while a cycle is cut.
    path.push_back(&system);
    for (ParticleSystem* target : targets)
    {
        // A system already on the path (itself included) would never end.
        if (target == nullptr || std::find(path.begin(), path.end(), target) != path.end())
            continue;
        // Takes the upper end of the start lifetime's range, so a random lifetime counts with its
        // longest value.
        const float reach = lifetime + target->GetInitialModule().startLifetime.FindMinMax().y;
        result = std::max(result, reach);
        result = std::max(result, MaximumLifeTime(*target, reach, n, path));
    }
    path.pop_back();
    return result;
}
}

// Starts with an empty path; this system is added by the first call, so a reference back to it is
// ignored.
float ParticleSystem::CalculateSubEmitterMaximumLifeTime(float lifetime, int n) const
{
    std::vector<const ParticleSystem*> path;
    return MaximumLifeTime(*this, lifetime, n, path);
}
