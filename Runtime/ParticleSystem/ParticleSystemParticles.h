#pragma once

// The live particles of one particle system as a structure of arrays: one
// array per attribute, all as long as the particle count (the length of
// `position`). Optional attributes are switched on when a configuration first
// needs them; an array not in use is ignored by every operation but the
// destructor. Storage is owned, or lent by a caller (array_assign_external) and
// then never freed: growing lent storage copies it into owned storage first.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"

/// The script-facing record of one particle: 112 bytes, fixed layout.
struct ParticleSystemParticle
{
    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f initialVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;
    Vector3f rotationalSpeed;
    float size;
    ColorRGBA32 color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float emitAccumulator[2];
};

static_assert(sizeof(ParticleSystemParticle) == 112, "scripts exchange 112-byte particle records");
static_assert(offsetof(ParticleSystemParticle, initialVelocity) == 36, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, rotation) == 60, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, size) == 84, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, color) == 88, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, randomSeed) == 92, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, lifetime) == 96, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, startLifetime) == 100, "particle record layout");
static_assert(offsetof(ParticleSystemParticle, emitAccumulator) == 104, "particle record layout");

/// A script emission request: the particle, then whether each value was
/// supplied (the rest come from the main module).
struct ParticleSystemEmitParams
{
    ParticleSystemParticle particle;
    bool positionSet;
    bool velocitySet;
    bool axisOfRotationSet;
    bool rotationSet;
    bool rotationalSpeedSet;
    bool startSizeSet;
    bool startColorSet;
    bool randomSeedSet;
    bool startLifetimeSet;
};

struct ParticleSystemParticles
{
    enum { kMaxNumEmitAccumulators = 2 };

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> initialVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation[3];
    dynamic_array<float> rotationalSpeed[3];
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<uint32_t> randomSeed;
    dynamic_array<float> agePercent;
    dynamic_array<float> invStartLifetime;
    dynamic_array<float> emitAccumulator[kMaxNumEmitAccumulators];
    CollisionEvents collisionEvents;
    bool usesAxisOfRotation;
    bool usesRotationalSpeed;
    bool uses3DRotation;
    bool usesInitialVelocity;
    bool usesCollisionEvents;
    int32_t numEmitAccumulators;
    /// Owners: the system, plus one per geometry job holding the store.
    std::atomic<int32_t> refCount;
    /// The smallest capacity a growth failed to get since the store was last
    /// empty (SIZE_MAX when none failed).
    size_t failedCapacity;

    ParticleSystemParticles();
    ~ParticleSystemParticles();
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t array_size() const { return position.size(); }

    /// Adds delta to refCount with a full barrier; returns the new value.
    int32_t AddRef(int32_t delta) { return refCount.fetch_add(delta, std::memory_order_seq_cst) + delta; }

    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    void SetUses3DRotation();
    void SetUsesInitialVelocity();
    void SetUsesEmitAccumulator(int count);
    void SetUsesCollisionEvents(bool uses);
    bool GetUsesCollisionEvents() const { return usesCollisionEvents; }

    /// Gives every array in use exactly this capacity where it has less; never
    /// shrinks. False when the memory cannot be had: the lengths are unchanged,
    /// and the store then refuses that capacity or more at once, without asking
    /// the allocator again (whose failures wait for memory to come back), until
    /// it is emptied.
    bool array_reserve(size_t capacity);
    /// Sets the length of every array in use; new elements are uninitialised.
    /// Growth is all or nothing: false, every length unchanged, when
    /// array_reserve of the count fails.
    bool array_resize(size_t count);

    void element_swap(size_t i, size_t j);
    void element_assign(size_t destination, size_t source);

    /// Copies the arrays in use here from source.
    void array_assign(const ParticleSystemParticles& source);
    /// Points every array in use into block (count elements each, back to back).
    void array_assign_external(void* block, int count);
    /// Copies source's particles behind offset; the caller sized this store already.
    void array_merge_preallocated(const ParticleSystemParticles& source, int offset, bool withAxisOfRotation,
                                  bool withEmitAccumulators);
    /// This = a × (1 − t) + b × t for the interpolated attributes, sized to a.
    void array_lerp(ParticleSystemParticles& a, const ParticleSystemParticles& b, float t);

    /// Appends count records; new particles inherit emitterVelocity as initial
    /// velocity. Nothing is appended when the store cannot grow.
    void AddParticles(const ParticleSystemParticle* particles, size_t count, const Vector3f& emitterVelocity);
    /// Writes count records into particles 0 .. count − 1 (axis and two accumulators in use).
    void CopyFromArrayAOS(const ParticleSystemParticle* particles, int count);
    /// Particle i's rotation, and its rotational speed when kept, from the record (the 3D axes when kept).
    void CopyRotationFrom(const ParticleSystemParticle& record, size_t i);
    /// Writes particles 0 .. count − 1 into records (axis and two accumulators in use).
    void CopyToArrayAOS(ParticleSystemParticle* particles, int count) const;

    /// Calls f on every array in use, in the store's fixed visiting order.
    template<class F>
    void ForEachArrayInUse(F&& f);
};

/// Size in bytes of the block array_assign_external expects for count particles.
size_t CalculateExternalBlockSize(const ParticleSystemParticles& particles, int count);
