#pragma once

// The runtime state of one particle system (not serialized).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

struct ParticleSystemReadOnlyState;
struct CachedWindZone;
class Plane;
class ParticleSystem;

/// One recorded sub-emitter emission, replayed on the main thread.
struct SubEmitterEmitCommand
{
    ParticleSystemEmissionState emissionState;
    Vector3f position;      // world space
    Vector3f velocity;      // world space
    int subEmitterType;     // a ParticleSystemSubType
    int subEmitterIndex;    // 0 or 1 among the source's resolved targets of that type
    int emitCount;
    int continuousCount;
    float deltaTime;
    float time;
    float remainingTime;    // time to simulate the new particles after their start
};

/// One emission of the procedural path, from which its particles are regenerated.
struct ParticleSystemEmitReplay
{
    float t;
    float aliveTime;
    float carry;
    float emitGap;
    int particleCount;
    uint64_t continuousCount;
    int unused;
};

/// One sub-emitter target of a source system for one update: a copy of what
/// the source needs of it, so that the update job never reads the target.
struct ParticleSystemSubEmitterData
{
    ParticleSystemEmissionData emissionData;
    float targetStartLifetime;
    float targetStartDelay;
    float targetDuration;
    ParticleSystem* emitter;
    /// Draws of this target's bursts during the source's job; seeded on the
    /// main thread from the target's own generator.
    mutable Rand random;
    /// Whether Init took the target's shape mesh data (given back by the
    /// destructor, when the target still lives: a script may destroy it while
    /// the source updates).
    bool acquiredMeshData;
    int emitterInstanceID;

    ParticleSystemSubEmitterData();
    ~ParticleSystemSubEmitterData();
    ParticleSystemSubEmitterData(const ParticleSystemSubEmitterData&) = delete;
    ParticleSystemSubEmitterData& operator=(const ParticleSystemSubEmitterData&) = delete;

    /// Copies the target's emission settings, marks the target as a
    /// sub-emitter and holds its shape mesh data until destruction.
    void Init(ParticleSystem* target);
};

/// The records of one sub-emitter type (0 to 2).
struct ParticleSystemSubEmitterRecords
{
    ParticleSystemSubEmitterData* data = nullptr;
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
    CachedWindZone* cachedForces = nullptr;
    int numCachedForces = 0;
    /// The collision planes of this update (unit normals), 16-byte aligned.
    Plane* collisionPlanes = nullptr;
    int numCollisionPlanes = 0;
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

    /// The runtime state is not stored.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};
