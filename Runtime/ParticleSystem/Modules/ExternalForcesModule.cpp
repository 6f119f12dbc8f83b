// External forces: the scene's wind zones sampled once per frame into the
// system state's cache, then applied per simulation step as a directional push
// or a radial pull with quadratic falloff.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Trees/WindZone.h"

namespace
{
/// The active wind zones of the scene.
int CountSceneWindZones()
{
    // The list is walked here only to size the block that Allocate makes; the zones are read
    // later, in SampleSceneWindZones.
    int count = 0;
    WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    for (WindManager::WindZoneList::iterator it = zones.begin(); it != zones.end(); ++it)
        ++count;
    return count;
}

/// Samples up to capacity zones, in list order, into out; returns how many it wrote.
int SampleSceneWindZones(CachedWindZone* out, int capacity, float T)
{
    int count = 0;
    WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    for (WindManager::WindZoneList::iterator it = zones.begin(); it != zones.end() && count < capacity; ++it)
    {
        const WindZone& zone = *it->GetData();
        CachedWindZone& cached = out[count++];
        cached.position = zone.GetWorldPosition();
        cached.direction = zone.GetWorldForward();
        cached.mode = (int)zone.GetMode();
        cached.radius = zone.GetRadius();
        cached.strength = CalculateWindZoneStrength(zone.GetWindMain(), zone.GetWindPulseMagnitude(),
                                                    zone.GetWindPulseFrequency(), T);
    }
    return count;
}
}

float CalculateWindZoneStrength(float windMain, float pulseMagnitude, float pulseFrequency, float T)
{
    // T already carries the factor π. The three cosines add up to at most 3 in size, so the
    // strength stays within windMain × (1 ± 0.999 × pulseMagnitude). At T = 0, a windMain of 2 and
    // a pulseMagnitude of 0.5 give 2.999.
    const float x = pulseFrequency * T;
    return windMain * (1.0f + pulseMagnitude * 0.333f * (std::cos(x) + std::cos(0.375f * x) + std::cos(0.05f * x)));
}

void ApplyRadialForce(ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex,
                      const Vector3f& centre, float radius, float strength, float dt)
{
    for (unsigned long i = fromIndex; i < toIndex; ++i)
    {
        const Vector3f d = centre - ps.position[i];
        const float length = Magnitude(d);
        // A particle practically at the centre has no usable direction; it gets a zero vector
        // instead of a division by a tiny length.
        const Vector3f n = length > 1e-5f ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
        // A radius of 0 puts every particle at or beyond it (NaN and infinity clamp to 1).
        const float ratio = radius > 0.0f ? length / radius : 1.0f;
        const float f = ratio >= 0.0f ? std::min(ratio, 1.0f) : 0.0f;
        // With a radius of 10, a particle 5 away gets 1 - 0.25 = 0.75 of the strength, and one at
        // 10 or farther gets none. A negative strength turns the pull into a push.
        const float falloff = 1.0f - f * f;
        ps.velocity[i] += n * (strength * falloff * dt);
    }
}

void ApplyDirectionalForce(ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex,
                           const Vector3f& direction, float strength, float dt)
{
    // The push is the same for every particle. The direction is not normalized here, so its length
    // scales the force.
    const Vector3f a = direction * (strength * dt);
    for (unsigned long i = fromIndex; i < toIndex; ++i)
        ps.velocity[i] += a;
}

void ExternalForcesModule::Allocate(const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    // Releasing an earlier block first means a repeated Allocate does not leak it.
    FreeCache(state);
    const int count = CountSceneWindZones();
    // With no zones the pointer stays null, which is what Cache and Update test to return early.
    state.numCachedForces = count;
    if (count > 0)
        state.cachedForces =
            (CachedWindZone*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(CachedWindZone) * count, 16);
}

// Must run between Allocate and Update, since the block is uninitialized until then. If zones have
// gone since the count, numCachedForces drops to the number written, so Update does not read
// unfilled entries.
void ExternalForcesModule::Cache(const ParticleSystemReadOnlyState&, ParticleSystemState& state)
{
    if (state.cachedForces == nullptr || state.numCachedForces <= 0)
        return;
    // Without a time manager the pulse is taken at time 0.
    const TimeManager* time = GetTimeManagerPtr();
    const float T = (float)(time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0) * 3.1415927f;
    // Zones added since Allocate find no room: only the counted entries are written.
    state.numCachedForces = SampleSceneWindZones(state.cachedForces, state.numCachedForces, T);
}

void ExternalForcesModule::FreeCache(ParticleSystemState& state)
{
    // The label must match the one Allocate used. Clearing both fields afterwards lets a second
    // call do nothing.
    if (state.cachedForces != nullptr)
        ORVEL_FREE(kMemTempAlloc, state.cachedForces);
    state.cachedForces = nullptr;
    state.numCachedForces = 0;
}

void ExternalForcesModule::Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                  ParticleSystemParticles& ps, unsigned long fromIndex, unsigned long toIndex,
                                  float dt)
{
    if (state.cachedForces == nullptr)
        return;
    // Zones are cached in world space, while particles that move with the transform are stored in
    // local space, so each zone is converted before use.
    const Matrix4x4f& m = roState.moveWithTransform ? state.worldToLocal : Matrix4x4f::identity;
    const AABB bounds(state.bounds);
    const bool boundsValid = state.bounds.IsValid();
    for (int k = 0; k < state.numCachedForces; ++k)
    {
        const CachedWindZone& zone = state.cachedForces[k];
        const float s = zone.strength * multiplier;
        if (zone.mode == 1)
        {
            // The centre is transformed as a point, with translation; the wind direction below is
            // transformed as a vector, without it.
            const Vector3f centre = m.MultiplyPoint3(zone.position);
            // The falloff is 0 outside the sphere, so a zone that misses the particles' bounds can
            // skip its loop. Invalid bounds skip sphere zones too, but directional zones still
            // apply.
            if (!boundsValid || !IntersectAABBSphere(bounds, Sphere(centre, zone.radius)))
                continue;
            ApplyRadialForce(ps, fromIndex, toIndex, centre, zone.radius, s, dt);
        }
        else if (zone.mode == 0)
        {
            ApplyDirectionalForce(ps, fromIndex, toIndex, m.MultiplyVector3(zone.direction), s, dt);
        }
    }
}
