/*
 * Sets the starting values of a system's runtime state, gives its sub-emitter memory back on
 * destruction, and advances its clock together with the age of recorded commands.
 */
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"

ParticleSystemState::ParticleSystemState()
    : accumulatedDt(0.0f)
    , delayT(0.0f)
    , playing(false)
    , needRestart(true)
    , stopEmitting(false)
    , rayBudget(0)
    , nextParticleToTrace(0)
    , isSubEmitter(false)
    , useSubEmitterCommandBuffer(false)
    , supportsProcedural(true)
    , invalidateProcedural(false)
    , scalingModeChanged(false)
    , culled(false)
    , firstUpdate(true)
    , cullTime(0.0)
    , numLoops(0)
    , localToWorld(Matrix4x4f::identity)
    , worldToLocal(Matrix4x4f::identity)
    , emitterPosition(0.0f, 0.0f, 0.0f)
    , emitterVelocity(0.0f, 0.0f, 0.0f)
    , shapeScale(1.0f, 1.0f, 1.0f)
    , emitterScale(1.0f, 1.0f, 1.0f)
    , bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
    , maxSize(0.0f)
    , time(0.0f)
    , subEmitterCommandBuffer(nullptr)
    , subEmitterCommandCount(0)
    , subEmitterCommandCapacity(0)
    , emitReplay(kMemDynamicArray)
{
    // Finds only null pointers and zero counts here, so nothing is freed.
    ClearSubEmitterCommandBuffer();
}

ParticleSystemState::~ParticleSystemState()
{
    ClearSubEmitterCommandBuffer();
}

void ParticleSystemState::Tick(const ParticleSystemReadOnlyState& roState, float dt)
{
    time += dt;
    // Recorded commands age with each step, so their particles can later be simulated for the time
    // missed.
    for (int i = 0; i < subEmitterCommandCount; ++i)
        subEmitterCommandBuffer[i].remainingTime += dt;
    if (!roState.looping)
    {
        time = std::min(time, roState.lengthInSec);
    }
    else if (time > roState.lengthInSec)
    {
        // With length 5, time 4.9 and dt 0.3, 5.2 wraps to 0.2. One length is taken off per call,
        // so dt should not exceed the length.
        time -= roState.lengthInSec;
        numLoops += 1;
    }
}
