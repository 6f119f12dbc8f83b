#pragma once

// The runtime state of one particle system (not serialized).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

struct ParticleSystemReadOnlyState;
class ParticleSystem;

/// One recorded sub-emitter emission, replayed on the main thread.
struct SubEmitterEmitCommand
{
    ParticleSystem* emitter;
    float remainingTime;
    int particleIndex;
    int count;
};

/// One entry of the procedural path's emission history (the emission work
/// adds what it records; the update only ages it).
struct ParticleSystemEmitReplay
{
    float aliveTime;
};

/// A (pointer, count) pair of sub-emitter systems of one kind.
struct ParticleSystemSubEmitterRecords
{
    ParticleSystem** systems = nullptr;
    int count = 0;
};

struct ParticleSystemState
{
    float accumulatedDt;
    float delayT;
    bool playing;
    bool needRestart;
    bool stopEmitting;
    int64_t rayBudget;
    uint64_t nextParticleToTrace;
    bool isSubEmitter;
    bool useSubEmitterCommandBuffer;
    bool supportsProcedural;
    bool invalidateProcedural;
    bool scalingModeChanged;
    bool culled;
    bool firstUpdate;
    double cullTime;
    int numLoops;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterPosition;
    Vector3f emitterVelocity;
    Vector3f shapeScale;
    Vector3f emitterScale;
    MinMaxAABB bounds;
    float maxSize;
    float time;
    ParticleSystemSubEmitterRecords subEmittersBirth;
    ParticleSystemSubEmitterRecords subEmittersCollision;
    ParticleSystemSubEmitterRecords subEmittersDeath;
    void* cachedForces = nullptr;
    int numCachedForces = 0;
    void* cachedColliders = nullptr;
    int numCachedColliders = 0;
    SubEmitterEmitCommand* subEmitterCommandBuffer;
    int subEmitterCommandCount;
    int subEmitterCommandCapacity;
    dynamic_array<ParticleSystemEmitReplay> emitReplay;
    ParticleSystemEmissionState emissionState;

    ParticleSystemState();
    ~ParticleSystemState();
    ParticleSystemState(const ParticleSystemState&) = delete;
    ParticleSystemState& operator=(const ParticleSystemState&) = delete;

    /// Advances the cycle by dt and the recorded sub-emitter commands with it.
    void Tick(const ParticleSystemReadOnlyState& roState, float dt);
    /// Frees and empties the sub-emitter records and the command buffer.
    void ClearSubEmitterCommandBuffer();
};
