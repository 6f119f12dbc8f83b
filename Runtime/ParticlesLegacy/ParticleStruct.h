#pragma once

// The records the legacy particle components share: the emitter's particle,
// the script-facing copy of one, and the per-emitter state that the emitter
// hands to its animator, world collider and renderer each frame.

#include <cstddef>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

/// One live particle. Position and velocity are in world space when the
/// emitter simulates in world space, else in the emitter's local space.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    /// Radians.
    float rotation;
    /// Radians per second.
    float angularVelocity;
    /// Remaining life in seconds; not above 0 after an update step means dead.
    float energy;
    /// Life at birth in seconds.
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "a particle is its eight fields of 4-byte components, unpadded");
static_assert(offsetof(Particle, size) == 24 && offsetof(Particle, color) == 44,
              "the particle's fields lie in their documented order");

/// The most particles one emitter holds.
const int kMaxParticleCount = 16250;

/// The particle vector of an emitter, under the particle memory label.
typedef std::vector<Particle, stl_allocator<Particle, kMemParticles, 16> > ParticleArray;

/// A particle as scripts see it: rotation in degrees, angular velocity in
/// degrees per second, colour as floats in 0..1.
struct SimpleParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(SimpleParticle) == 15 * sizeof(float), "a script particle is 15 floats");

/// What the emitter shares with the other components of its game object.
struct PrivateParticleInfo
{
    /// Bounds of the particle positions in the particles' space (empty: min +inf, max -inf).
    MinMaxAABB aabb;
    /// The emitter's "maxSize", copied at each update.
    float maxEmitterParticleSize = 0.0f;
    /// The largest size a particle can reach (raised by the animator's growth).
    float maxParticleSize = 0.0f;
    /// The emitter's "maxEnergy" clamped to 0..1e20.
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    /// Set by an update that finds emission on; cleared by deactivation.
    bool hadEverEmitOn = false;
    /// Emission on at the last update.
    bool isEmitOn = false;
};

/// A record with every field zero (what new slots of the vector hold).
inline Particle ZeroParticle()
{
    Particle p;
    p.position = p.velocity = Vector3f(0.0f, 0.0f, 0.0f);
    p.size = p.rotation = p.angularVelocity = p.energy = p.startEnergy = 0.0f;
    p.color = ColorRGBA32(0, 0, 0, 0);
    return p;
}

/// Removes particle index in constant time: the last particle takes its slot.
inline void KillParticle(ParticleArray& particles, size_t index)
{
    particles[index] = particles.back();
    particles.pop_back();
}
