/*
 * Stores particles as parallel arrays, one per attribute, where the same index in each makes up
 * one particle. Flags decide which optional arrays take part, and the shared visitor applies
 * resizing, swapping, copying within the store and external layout to exactly those. Flags
 * therefore have to be set before data is sized, lent or merged. Merging, interpolation, the block
 * size and the record conversions list the arrays by hand, so a new attribute has to be added
 * there as well as in both visitors.
 */
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>


// The creator holds the first reference. A failedCapacity of SIZE_MAX means that no growth has
// failed yet, so practically any request is tried.
ParticleSystemParticles::ParticleSystemParticles()
    : usesAxisOfRotation(false)
    , usesRotationalSpeed(false)
    , uses3DRotation(false)
    , usesInitialVelocity(false)
    , usesCollisionEvents(false)
    , numEmitAccumulators(0)
    , refCount(1)
    , failedCapacity(SIZE_MAX)
{
}

ParticleSystemParticles::~ParticleSystemParticles()
{
    // The arrays free their owned storage and leave lent storage alone.
    collisionEvents.Clear();
}

// The order of the visits is also the memory order used by array_assign_external, so moving a line
// here moves data in lent blocks. The element types differ, so f has to be generic.
template<class F>
void ParticleSystemParticles::ForEachArrayInUse(F&& f)
{
    f(position);
    f(velocity);
    f(animatedVelocity);
    // Component 2 is the rotation each particle has; components 0 and 1 exist only with 3D
    // rotation.
    f(rotation[2]);
    if (uses3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
    }
    if (usesRotationalSpeed)
    {
        f(rotationalSpeed[2]);
        if (uses3DRotation)
        {
            f(rotationalSpeed[0]);
            f(rotationalSpeed[1]);
        }
    }
    if (usesInitialVelocity)
        f(initialVelocity);
    f(size);
    f(color);
    f(randomSeed);
    f(agePercent);
    f(invStartLifetime);
    if (usesAxisOfRotation)
        f(axisOfRotation);
    for (int i = 0; i < numEmitAccumulators; ++i)
        f(emitAccumulator[i]);
}

namespace
{
/// Two stores visited together: the same arrays, chosen by the first store's flags.
template<class F>
void ForEachArrayPair(ParticleSystemParticles& a, const ParticleSystemParticles& b, F&& f)
{
    // Only the flags of a are read. If b doesn't use one of these arrays, its pair still receives
    // whatever b holds there, possibly nothing, so both stores should have matching flags.
    f(a.position, b.position);
    f(a.velocity, b.velocity);
    f(a.animatedVelocity, b.animatedVelocity);
    f(a.rotation[2], b.rotation[2]);
    if (a.uses3DRotation)
    {
        f(a.rotation[0], b.rotation[0]);
        f(a.rotation[1], b.rotation[1]);
    }
    if (a.usesRotationalSpeed)
    {
        f(a.rotationalSpeed[2], b.rotationalSpeed[2]);
        if (a.uses3DRotation)
        {
            f(a.rotationalSpeed[0], b.rotationalSpeed[0]);
            f(a.rotationalSpeed[1], b.rotationalSpeed[1]);
        }
    }
    if (a.usesInitialVelocity)
        f(a.initialVelocity, b.initialVelocity);
    f(a.size, b.size);
    f(a.color, b.color);
    f(a.randomSeed, b.randomSeed);
    f(a.agePercent, b.agePercent);
    f(a.invStartLifetime, b.invStartLifetime);
    if (a.usesAxisOfRotation)
        f(a.axisOfRotation, b.axisOfRotation);
    for (int i = 0; i < a.numEmitAccumulators; ++i)
        f(a.emitAccumulator[i], b.emitAccumulator[i]);
}

// Overwrites the whole array, not just added elements, so switching a feature on again resets its
// values.
template<class T>
void ResizeAndFill(dynamic_array<T>& array, size_t count, const T& value)
{
    array.resize_uninitialized(count);
    std::fill(array.begin(), array.end(), value);
}
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    usesAxisOfRotation = true;
    ResizeAndFill(axisOfRotation, array_size(), Vector3f(0.0f, 1.0f, 0.0f));
}

// The x and y speeds are created only if 3D rotation is already on. For the opposite order,
// SetUses3DRotation calls this method again.
void ParticleSystemParticles::SetUsesRotationalSpeed()
{
    usesRotationalSpeed = true;
    const size_t count = array_size();
    ResizeAndFill(rotationalSpeed[2], count, 0.0f);
    if (uses3DRotation)
    {
        ResizeAndFill(rotationalSpeed[0], count, 0.0f);
        ResizeAndFill(rotationalSpeed[1], count, 0.0f);
    }
}

void ParticleSystemParticles::SetUses3DRotation()
{
    uses3DRotation = true;
    const size_t count = array_size();
    ResizeAndFill(rotation[0], count, 0.0f);
    ResizeAndFill(rotation[1], count, 0.0f);
    // Adds the x and y speeds that 3D rotation now needs. The call refills z too, so rotational
    // speeds stored earlier return to 0.
    if (usesRotationalSpeed)
        SetUsesRotationalSpeed();
}

void ParticleSystemParticles::SetUsesInitialVelocity()
{
    usesInitialVelocity = true;
    ResizeAndFill(initialVelocity, array_size(), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesEmitAccumulator(int count)
{
    // Only newly enabled accumulators are zeroed: going from 1 to 2 fills the second and keeps the
    // first. Lowering the count just takes arrays out of use.
    count = std::min(count, (int)kMaxNumEmitAccumulators);
    for (int i = numEmitAccumulators; i < count; ++i)
        ResizeAndFill(emitAccumulator[i], array_size(), 0.0f);
    numEmitAccumulators = count;
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool uses)
{
    if (usesCollisionEvents == uses)
        return;
    usesCollisionEvents = uses;
    if (!uses)
        collisionEvents.Clear();
}

// Returns true only if each array in use can hold the capacity. Lengths never change here, even
// when growth stops halfway and some arrays have already become larger.
bool ParticleSystemParticles::array_reserve(size_t capacity)
{
    bool missing = false;
    ForEachArrayInUse([capacity, &missing](auto& array) { missing = missing || array.capacity() < capacity; });
    if (!missing)
        return true;
    // Remembers the failure so that a hopeless allocation isn't repeated on each call. After a
    // failure at 4096, a request for 5000 is refused at once while 2048 is still tried. Only
    // resizing to 0 forgets it.
    if (capacity >= failedCapacity)
        return false;
    bool grown = true;
    ForEachArrayInUse([capacity, &grown](auto& array) {
        if (grown && array.capacity() < capacity)
        {
            array.reserve(capacity);
            // A failed allocation shows up as a capacity that didn't grow; after the first one,
            // the remaining arrays are skipped.
            grown = array.capacity() >= capacity;
        }
    });
    if (!grown)
        failedCapacity = capacity;
    return grown;
}

// Reserves for all arrays before resizing any, so a failure leaves their lengths equal and
// unchanged. Added elements are uninitialised and the caller must fill them.
bool ParticleSystemParticles::array_resize(size_t count)
{
    if (count == 0)
        failedCapacity = SIZE_MAX;
    else if (!array_reserve(count))
        return false;
    ForEachArrayInUse([count](auto& array) { array.resize_uninitialized(count); });
    return true;
}

void ParticleSystemParticles::element_swap(size_t i, size_t j)
{
    ForEachArrayInUse([i, j](auto& array) { std::swap(array[i], array[j]); });
}

// Overwrites one particle with another in the arrays in use. The count stays the same, so removing
// a particle this way also needs a resize.
void ParticleSystemParticles::element_assign(size_t destination, size_t source)
{
    ForEachArrayInUse([destination, source](auto& array) { array[destination] = array[source]; });
}

void ParticleSystemParticles::array_assign(const ParticleSystemParticles& source)
{
    ForEachArrayPair(*this, source, [](auto& to, const auto& from) { to.assign(from.begin(), from.end()); });
}

size_t CalculateExternalBlockSize(const ParticleSystemParticles& particles, int count)
{
    // Must follow the same conditions as ForEachArrayInUse, or array_assign_external would run
    // past the block. The base is 60 bytes; 3D rotation with rotational speed adds 8 + 12, so 100
    // particles take 8000 bytes.
    size_t bytesPerParticle = 3 * 12 + 4 + 4 + 4 + 4 + 4 + 4; // always-present arrays
    if (particles.uses3DRotation)
        bytesPerParticle += 8;
    if (particles.usesRotationalSpeed)
        bytesPerParticle += particles.uses3DRotation ? 12 : 4;
    if (particles.usesInitialVelocity)
        bytesPerParticle += 12;
    if (particles.usesAxisOfRotation)
        bytesPerParticle += 12;
    bytesPerParticle += 4 * (size_t)particles.numEmitAccumulators;
    return bytesPerParticle * (size_t)std::max(count, 0);
}

// Points the arrays into memory that the caller owns, which must outlive their use. For 100
// particles, position starts at byte 0, velocity at 1200, animatedVelocity at 2400 and rotation[2]
// at 3600.
void ParticleSystemParticles::array_assign_external(void* block, int count)
{
    const size_t n = (size_t)std::max(count, 0);
    char* cursor = static_cast<char*>(block);
    // The visiting order is the block's order.
    ForEachArrayInUse([&cursor, n](auto& array) {
        typedef typename std::remove_reference<decltype(array)>::type::value_type Element;
        array.assign_external(reinterpret_cast<Element*>(cursor), n);
        // No padding is needed between arrays, because each element consists of 4-byte parts.
        cursor += sizeof(Element) * n;
    });
}

// Copies into elements that must already exist from offset onwards; nothing is resized or checked.
// The destination's flags choose the optional arrays, so the source must have them filled too.
// Axes and accumulators follow the two arguments instead.
void ParticleSystemParticles::array_merge_preallocated(const ParticleSystemParticles& source, int offset,
                                                       bool withAxisOfRotation, bool withEmitAccumulators)
{
    const size_t count = source.array_size();
    if (count == 0)
        return;
    auto copy = [offset, count](auto& to, const auto& from) {
        std::memcpy((void*)(to.data() + offset), (const void*)from.data(), count * sizeof(from[0]));
    };
    copy(position, source.position);
    copy(velocity, source.velocity);
    copy(animatedVelocity, source.animatedVelocity);
    copy(rotation[2], source.rotation[2]);
    if (uses3DRotation)
    {
        copy(rotation[0], source.rotation[0]);
        copy(rotation[1], source.rotation[1]);
    }
    if (usesRotationalSpeed)
    {
        copy(rotationalSpeed[2], source.rotationalSpeed[2]);
        if (uses3DRotation)
        {
            copy(rotationalSpeed[0], source.rotationalSpeed[0]);
            copy(rotationalSpeed[1], source.rotationalSpeed[1]);
        }
    }
    if (usesInitialVelocity)
        copy(initialVelocity, source.initialVelocity);
    copy(size, source.size);
    copy(color, source.color);
    copy(randomSeed, source.randomSeed);
    copy(agePercent, source.agePercent);
    copy(invStartLifetime, source.invStartLifetime);
    if (withAxisOfRotation)
        copy(axisOfRotation, source.axisOfRotation);
    if (withEmitAccumulators)
        for (int i = 0; i < numEmitAccumulators; ++i)
            copy(emitAccumulator[i], source.emitAccumulator[i]);
}

// Blends a towards b: t = 0 gives a and t = 1 gives b. The count and flags come from a, so b needs
// at least as many particles, and this store the same optional arrays. Sizes, colours, seeds,
// inverse lifetimes, axes and accumulators are not written.
void ParticleSystemParticles::array_lerp(ParticleSystemParticles& a, const ParticleSystemParticles& b, float t)
{
    const int count = (int)a.array_size();
    if (!array_resize((size_t)std::max(count, 0)) || count <= 0)
        return;
    const float s = 1.0f - t;
    // With t = 0.25, ages of 40 and 44 percent give 40 * 0.75 + 44 * 0.25 = 41.
    auto lerp = [count, s, t](auto& to, const auto& from, const auto& other) {
        for (int i = 0; i < count; ++i)
            to[i] = from[i] * s + other[i] * t;
    };
    lerp(position, a.position, b.position);
    lerp(velocity, a.velocity, b.velocity);
    lerp(animatedVelocity, a.animatedVelocity, b.animatedVelocity);
    lerp(rotation[2], a.rotation[2], b.rotation[2]);
    lerp(agePercent, a.agePercent, b.agePercent);
    if (a.uses3DRotation)
    {
        lerp(rotation[0], a.rotation[0], b.rotation[0]);
        lerp(rotation[1], a.rotation[1], b.rotation[1]);
    }
    if (a.usesRotationalSpeed)
    {
        lerp(rotationalSpeed[2], a.rotationalSpeed[2], b.rotationalSpeed[2]);
        if (a.uses3DRotation)
        {
            lerp(rotationalSpeed[0], a.rotationalSpeed[0], b.rotationalSpeed[0]);
            lerp(rotationalSpeed[1], a.rotationalSpeed[1], b.rotationalSpeed[1]);
        }
    }
    if (a.usesInitialVelocity)
        lerp(initialVelocity, a.initialVelocity, b.initialVelocity);
}

void ParticleSystemParticles::AddParticles(const ParticleSystemParticle* particles, size_t count,
                                           const Vector3f& emitterVelocity)
{
    const size_t n = array_size();
    // Rounds the capacity up to a multiple of 64, so that small additions don't reallocate each
    // time: 100 + 10 particles reserve 128. If memory runs out, none of the new particles is
    // added.
    if (!array_reserve((n + count + 63) & ~(size_t)63) || !array_resize(n + count))
        return;
    for (size_t k = 0; k < count; ++k)
    {
        const ParticleSystemParticle& record = particles[k];
        const size_t i = n + k;
        position[i] = record.position;
        velocity[i] = record.velocity;
        animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        // Age runs from 0 to 100 percent: a start lifetime of 5 with 4 remaining gives 20. The
        // start lifetime must not be zero.
        agePercent[i] = (record.startLifetime - record.lifetime) / record.startLifetime * 100.0f;
        invStartLifetime[i] = 1.0f / record.startLifetime;
        size[i] = record.size;
        color[i] = record.color;
        randomSeed[i] = record.randomSeed;
        CopyRotationFrom(record, i);
        // Takes the emitter's velocity from the argument, not the initialVelocity of the record.
        if (usesInitialVelocity)
            initialVelocity[i] = emitterVelocity;
        if (usesAxisOfRotation)
            axisOfRotation[i] = record.axisOfRotation;
        for (int a = 0; a < numEmitAccumulators; ++a)
            emitAccumulator[a][i] = 0.0f;
    }
}

// Writes only the components whose arrays are in use; x and y in the record are dropped without 3D
// rotation.
void ParticleSystemParticles::CopyRotationFrom(const ParticleSystemParticle& record, size_t i)
{
    rotation[2][i] = record.rotation.z;
    if (uses3DRotation)
    {
        rotation[0][i] = record.rotation.x;
        rotation[1][i] = record.rotation.y;
    }
    if (usesRotationalSpeed)
    {
        rotationalSpeed[2][i] = record.rotationalSpeed.z;
        if (uses3DRotation)
        {
            rotationalSpeed[0][i] = record.rotationalSpeed.x;
            rotationalSpeed[1][i] = record.rotationalSpeed.y;
        }
    }
}

// Overwrites the first count particles without resizing. Axes and the first two accumulators are
// written whatever the flags say, so those arrays must already hold count elements.
void ParticleSystemParticles::CopyFromArrayAOS(const ParticleSystemParticle* particles, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const ParticleSystemParticle& record = particles[i];
        position[i] = record.position;
        velocity[i] = record.velocity;
        animatedVelocity[i] = record.animatedVelocity;
        axisOfRotation[i] = record.axisOfRotation;
        size[i] = record.size;
        color[i] = record.color;
        randomSeed[i] = record.randomSeed;
        CopyRotationFrom(record, i);
        if (usesInitialVelocity)
            initialVelocity[i] = record.initialVelocity;
        // A zero start lifetime would make the age 0 / 0, so it is set to 0. The inverse below
        // becomes infinite, which CopyToArrayAOS turns back into a lifetime of 0.
        agePercent[i] = record.startLifetime != 0.0f
                            ? (record.startLifetime - record.lifetime) / record.startLifetime * 100.0f
                            : 0.0f;
        invStartLifetime[i] = 1.0f / record.startLifetime;
        emitAccumulator[0][i] = record.emitAccumulator[0];
        emitAccumulator[1][i] = record.emitAccumulator[1];
    }
}

// The reverse of CopyFromArrayAOS, with the same need for axes and two accumulators. Attributes
// that aren't in use are written as zeros, so no record field handled here keeps an old value.
void ParticleSystemParticles::CopyToArrayAOS(ParticleSystemParticle* particles, int count) const
{
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemParticle& record = particles[i];
        record.position = position[i];
        record.velocity = velocity[i];
        record.animatedVelocity = animatedVelocity[i];
        record.axisOfRotation = axisOfRotation[i];
        record.size = size[i];
        record.color = color[i];
        record.randomSeed = randomSeed[i];
        record.rotation = uses3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i])
                                         : Vector3f(0.0f, 0.0f, rotation[2][i]);
        if (!usesRotationalSpeed)
            record.rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f);
        else if (uses3DRotation)
            record.rotationalSpeed = Vector3f(rotationalSpeed[0][i], rotationalSpeed[1][i], rotationalSpeed[2][i]);
        else
            record.rotationalSpeed = Vector3f(0.0f, 0.0f, rotationalSpeed[2][i]);
        record.initialVelocity = usesInitialVelocity ? initialVelocity[i] : Vector3f(0.0f, 0.0f, 0.0f);
        // Recovers the remaining time from the age: at 20 percent with an inverse of 0.2, it is
        // 0.8 / 0.2 = 4.
        record.lifetime = (1.0f - agePercent[i] * 0.01f) / invStartLifetime[i];
        record.startLifetime = 1.0f / invStartLifetime[i];
        record.emitAccumulator[0] = emitAccumulator[0][i];
        record.emitAccumulator[1] = emitAccumulator[1][i];
    }
}
