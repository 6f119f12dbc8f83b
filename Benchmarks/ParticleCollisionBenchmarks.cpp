// Particle collisions: the collision module's plane step over 100 000
// particles (two planes, half of the particles touching the first) against a
// hand-written structure-of-arrays loop doing the same plane test, response
// arithmetic and three generator draws a contact; and world collisions of
// 10 000 particles through a raycast stand-in of fixed cost a ray, every
// particle traced (quality 0) against a budget of 1000 rays with the rest
// looked up in the voxel cache (quality 1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
const int kPlaneParticles = 100000;
const int kWorldParticles = 10000;
const float kCollisionStep = 0.02f;

/// Even particles sit on the floor (y = 0.2, falling), odd ones well above it.
Vector3f PlaneBenchStart(int i)
{
    return Vector3f((float)(i % 100), (i & 1) ? 5.0f : 0.2f, (float)(i / 100) * 0.01f);
}

void BM_CollisionModulePlanes(benchmark::State& state)
{
    ParticleSystemReadOnlyState ro;
    // The read-only state and the system state are filled by hand, so the module runs without a
    // game object or a ParticleSystem component.
    ro.moveWithTransform = false;
    ParticleSystemState systemState;
    systemState.collisionPlanes = (Plane*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, 2 * sizeof(Plane), 16);
    systemState.collisionPlanes[0] = Plane(Vector3f(0, 1, 0), 0.0f);
    // Faces -x at distance 1000. With x at most 99 a particle stays at least 901 away, so this
    // plane is tested for the odd particles but touches none.
    systemState.collisionPlanes[1] = Plane(Vector3f(-1, 0, 0), 1000.0f);
    systemState.numCollisionPlanes = 2;
    CollisionModule collision;
    collision.enabled = true;
    collision.m_Bounce.scalar = 0.5f;
    collision.m_Bounce.BuildCurves();
    collision.m_Dampen.scalar = 0.1f;
    collision.m_Dampen.BuildCurves();
    ParticleSystemParticles ps;
    ps.array_resize(kPlaneParticles);
    // Start positions are worked out once, so the reset inside the timed loop is a plain copy, the
    // same one the hand-written loop pays for.
    std::vector<Vector3f> start(kPlaneParticles);
    for (int i = 0; i < kPlaneParticles; ++i)
    {
        start[i] = PlaneBenchStart(i);
        ps.size[i] = 1.0f;
        ps.agePercent[i] = 10.0f;
        ps.invStartLifetime[i] = 1.0f;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
    }
    for (auto _ : state)
    {
        // The response moves the particles off the floor, so both arrays are reset before each
        // update; without this, later iterations would measure a different number of contacts.
        for (int i = 0; i < kPlaneParticles; ++i)
        {
            ps.position[i] = start[i];
            ps.velocity[i] = Vector3f(0, -1, 0);
        }
        collision.Update(ro, systemState, ps, 0, kCollisionStep);
        benchmark::DoNotOptimize(ps.position.data());
    }
    // The planes were allocated by hand and are released by hand. Clearing the pointer and the
    // count leaves the state without a reference to freed memory when it goes out of scope.
    ORVEL_FREE(kMemTempAlloc, systemState.collisionPlanes);
    systemState.collisionPlanes = nullptr;
    systemState.numCollisionPlanes = 0;
    state.SetItemsProcessed(state.iterations() * kPlaneParticles);
}
BENCHMARK(BM_CollisionModulePlanes);

void BM_CollisionPlanesHandLoop(benchmark::State& state)
{
    const Vector3f normals[2] = { Vector3f(0, 1, 0), Vector3f(-1, 0, 0) };
    const float distances[2] = { 0.0f, 1000.0f };
    std::vector<Vector3f> position(kPlaneParticles), velocity(kPlaneParticles), animated(kPlaneParticles),
        start(kPlaneParticles);
    std::vector<float> size(kPlaneParticles, 1.0f), age(kPlaneParticles, 10.0f);
    std::vector<int> contact(kPlaneParticles);
    for (int i = 0; i < kPlaneParticles; ++i)
        start[i] = PlaneBenchStart(i);
    Rand random(1);
    const float bounce = 0.5f, dampen = 0.1f, energy = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kPlaneParticles; ++i)
        {
            position[i] = start[i];
            velocity[i] = Vector3f(0, -1, 0);
        }
        for (int i = 0; i < kPlaneParticles; ++i)
        {
            // First pass: store the first touching plane, or -1. Even particles have 0.2 <= radius
            // 0.5 and take plane 0 without testing plane 1; odd ones at y = 5 fail both tests.
            contact[i] = -1;
            const float radius = size[i] * 0.5f;
            for (int p = 0; p < 2; ++p)
                if (Dot(normals[p], position[i]) + distances[p] <= radius)
                {
                    contact[i] = p;
                    break;
                }
        }
        for (int i = 0; i < kPlaneParticles; ++i)
        {
            if (contact[i] < 0)
                continue;
            const Vector3f n = normals[contact[i]];
            const Vector3f v = velocity[i] + animated[i];
            const float radius = size[i] * 0.5f;
            const float dist = distances[contact[i]] + Dot(n, position[i]);
            const float vn = Dot(n, v);
            // The zero test protects the division by vn just below: a velocity parallel to the
            // plane gives no crossing point.
            if (dist > radius || vn == 0.0f)
                continue;
            // Moves along the velocity to where the sphere just touches the plane. For an even
            // particle dist = 0.2, radius = 0.5 and vn = -1, so the factor is -0.3 and the point
            // is 0.3 back up, at y = 0.5.
            const Vector3f point = position[i] + v * (-(dist - radius) / vn);
            // The three draws are scaled by zero, so they change no result, but each contact still
            // pays for advancing the generator.
            const float b = bounce + 0.0f * random.GetFloat();
            const float e = energy + 0.0f * random.GetFloat();
            const float k = dampen + 0.0f * random.GetFloat();
            const Vector3f offset = position[i] - point;
            // Mirrors the offset from the contact point and dampens it, then the next lines scale
            // the normal part by the bounce. The offset -0.3 becomes 0.3 * 0.9 = 0.27, then 0.135,
            // so y ends at 0.635; the velocity goes from -1 to 0.9, then 0.45.
            const Vector3f rp = (offset + n * (-2.0f * Dot(offset, n))) * (1.0f - k);
            const Vector3f rv = (v + n * (-2.0f * Dot(n, v))) * (1.0f - k);
            position[i] = rp - n * (Dot(n, rp) * (1.0f - b)) + point;
            // v included the animated velocity, so it is taken off again before storing; otherwise
            // it would be counted twice in the next step.
            velocity[i] = rv - n * (Dot(n, rv) * (1.0f - b)) - animated[i];
            age[i] += e * 100.0f;
        }
        benchmark::DoNotOptimize(position.data());
    }
    state.SetItemsProcessed(state.iterations() * kPlaneParticles);
}
BENCHMARK(BM_CollisionPlanesHandLoop);

/// A raycast stand-in of fixed cost a ray that hits a floor at y = 0 with every ray.
class FixedCostRaycast : public IRaycast
{
public:
    int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& results,
                       unsigned int, bool, int, int, bool) override
    {
        int hits = 0;
        for (size_t k = 0; k < rays.size(); ++k)
        {
            // Each step needs the previous square root, so the 64 steps cannot run side by side,
            // and DoNotOptimize keeps the otherwise unused result. The cost does not depend on
            // whether or where a ray hits.
            float work = rays[k].from.y;
            for (int step = 0; step < 64; ++step)
                work = std::sqrt(work * work + 1.0f);
            benchmark::DoNotOptimize(work);
            // One result is written per ray, in ray order, and results is not resized here, so the
            // caller must supply at least rays.size() entries.
            BatchedRaycastResult& r = results[hits++];
            r.rayIndex = (uint32_t)k;
            r.point = Vector3f(rays[k].from.x, 0.0f, rays[k].from.z);
            r.normal = Vector3f(0, 1, 0);
            r.colliderInstanceID = 2;
            r.bodyInstanceID = 2;
        }
        return hits;
    }
};

void BM_CollisionWorld(benchmark::State& state)
{
    const int quality = (int)state.range(0);
    FixedCostRaycast raycast;
    // The raycast object lives on this function's stack, so the previous interface is saved here
    // and restored before returning.
    IRaycast* previous = GetRaycastInterface();
    SetRaycastInterface(&raycast);
    ParticleSystemReadOnlyState ro;
    ro.moveWithTransform = false;
    ParticleSystemState systemState;
    CollisionModule collision;
    collision.enabled = true;
    collision.type = 1;
    collision.quality = quality;
    ParticleSystemParticles ps;
    ps.array_resize(kWorldParticles);
    for (int i = 0; i < kWorldParticles; ++i)
    {
        ps.size[i] = 0.2f;
        ps.agePercent[i] = 10.0f;
        ps.invStartLifetime[i] = 1.0f;
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kWorldParticles; ++i)
        {
            // Spread over the cache's cells, high above the floor: no contact is applied.
            ps.position[i] = Vector3f((float)(i % 100) * 0.5f, 3.0f, (float)(i / 100) * 0.5f);
            ps.velocity[i] = Vector3f(0, -1, 0);
        }
        // Set anew each iteration, so a budget used up by one update does not carry over. Quality
        // 0 gets a ray for each of the 10 000 particles, quality 1 for one in ten.
        systemState.rayBudget = quality == 0 ? kWorldParticles : 1000;
        collision.Update(ro, systemState, ps, 0, kCollisionStep);
        benchmark::DoNotOptimize(ps.position.data());
    }
    SetRaycastInterface(previous);
    state.SetItemsProcessed(state.iterations() * kWorldParticles);
}
BENCHMARK(BM_CollisionWorld)->Arg(0)->Arg(1);
}
