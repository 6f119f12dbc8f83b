// The collision module: its settings checks, the plane list of each update,
// contact detection against planes or the scene's colliders and the response
// that bounces, slows or kills the particles that touched something.

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorOps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemSubEmitters.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
/// The most collider shapes one query batch gathers (a bound of ours; 256 by default).
const int kMaxCollisionShapesPerBatch = 65536;
/// Holds a stored scalar to [0, top]; a NaN (which compares false with both
/// bounds, so min and max would keep it) becomes 0.
void ClampCollisionScalar(MinMaxCurve& curve, float top)
{
    curve.scalar = curve.scalar > 0.0f ? std::min(curve.scalar, top) : 0.0f;
    // The fits contain the scalar, so they have to be rebuilt after it changes.
    curve.BuildCurves();
}

/// n / |n| and d / |n|, robust against tiny and huge normals.
Plane NormalizedCollisionPlane(const Vector3f& normal, float distance)
{
    float invLength = 0.0f;
    const Vector3f unit = NormalizeRobust(normal, invLength);
    // The distance is scaled by the same factor as the normal, which leaves the plane where it
    // was: normal (0, 2, 0) with distance -6 becomes (0, 1, 0) with -3, both describing y = 3.
    return Plane(unit, distance * invLength);
}

/// The plane's normal and a point of it through a matrix, as a plane again.
Plane TransformCollisionPlane(const Matrix4x4f& m, const Plane& plane)
{
    const Vector3f normal = m.MultiplyVector3(plane.normal);
    // Points on a plane satisfy Dot(normal, p) + distance = 0, so for a unit normal, normal *
    // -distance lies on it: (0, 1, 0) with distance -3 gives (0, 3, 0). The distance can't be
    // carried through a matrix directly, but this point can.
    const Vector3f point = m.MultiplyPoint3(plane.normal * -plane.distance);
    // Normalized again because the matrix may contain scale, and the contact tests compare plane
    // distances with particle radii.
    return NormalizedCollisionPlane(normal, -Dot(normal, point));
}

void FreeCollisionPlanes(ParticleSystemState& state)
{
    if (state.collisionPlanes != nullptr)
        ORVEL_FREE(kMemTempAlloc, state.collisionPlanes);
    // Clearing the pointer and the count makes a second call harmless and lets the loops over the
    // planes see an empty list.
    state.collisionPlanes = nullptr;
    state.numCollisionPlanes = 0;
}

/// The particle's start of step: its position less its displacement.
Vector3f CollisionPreviousPosition(const ParticleSystemParticles& ps, size_t i, float dt)
{
    // Positions have already been advanced when collision runs, so the step is undone with the
    // total velocity. At -10 on y and dt = 0.02, the start lies 0.2 above the current position.
    return ps.position[i] - (ps.velocity[i] + ps.animatedVelocity[i]) * dt;
}

void ClearCollisionEntry(CollisionEntry& entry, bool traced)
{
    // This distance is the marker PerformPlaneCollisions tests. The entry arrays are resized
    // without initialization, so an entry that isn't cleared or filled would hold garbage.
    entry.plane.distance = CollisionEntry::kNoContact;
    entry.Set(traced, -1);
    entry.rigidbodyOrColliderInstanceID = -1;
}
}

// ---------------------------------------------------------------------------
// Settings

void CollisionModule::CheckConsistency()
{
    // The upper bound of 1 keeps the factor (1 - dampen) in the response from turning negative,
    // which would reverse the motion along the surface.
    ClampCollisionScalar(m_Dampen, 1.0f);
    ClampCollisionScalar(m_Bounce, 2.0f);
    ClampCollisionScalar(m_EnergyLossOnCollision, 1.0f);
    // Written so that NaN fails the comparison and also becomes 0.01.
    radiusScale = radiusScale >= 0.01f ? radiusScale : 0.01f;
}

// ---------------------------------------------------------------------------
// Planes

void CollisionModule::Allocate(const ParticleSystemReadOnlyState& /*roState*/, ParticleSystemState& state)
{
    // Releases the list of an earlier call first, so repeated calls don't leak; it also leaves the
    // list empty on the early returns below.
    FreeCollisionPlanes(state);
    if (type != 0)
        return;

    // Usable transforms are gathered first, so that the plane array can be allocated at its exact
    // size and not at all when there are none. count can't pass the array's end, as each slot adds
    // at most one.
    Transform* transforms[kMaxNumPrimitives];
    int count = 0;
    for (int i = 0; i < kMaxNumPrimitives; ++i)
    {
        if (m_Primitives[i].GetInstanceID() == 0)
            continue;
        Transform* transform = m_Primitives[i];
        // A slot can hold an ID and still yield no object; such slots are skipped and the
        // remaining planes stay contiguous.
        if (transform != nullptr)
            transforms[count++] = transform;
    }
    if (count == 0)
        return;

    state.collisionPlanes = (Plane*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(Plane) * (size_t)count, 16);
    state.numCollisionPlanes = count;
    for (int i = 0; i < count; ++i)
    {
        // The plane follows the object's transform: its up axis is the normal.
        Transform* transform = transforms[i];
        if (Orvel::GameObject* owner = transform->GetGameObjectPtr())
            if (Transform* ownerTransform = owner->QueryComponentTransform())
                transform = ownerTransform;
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        Matrix4x4f rotationMatrix;
        rotationMatrix.SetTR(Vector3f(0.0f, 0.0f, 0.0f), rotation);
        // Only the rotation is used, so the object's scale doesn't affect the plane. An unrotated
        // object at (5, 3, 0) gives normal (0, 1, 0) and distance -3.
        const Vector3f normal = rotationMatrix.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
        // The memory is raw, so each plane is constructed in place. These planes are in world
        // space; Cache converts them when the particles are simulated in local space.
        new (&state.collisionPlanes[i]) Plane(NormalizedCollisionPlane(normal, -Dot(normal, position)));
    }
}

void CollisionModule::Cache(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state)
{
    // Needed only for local simulation, where positions are compared with the planes in the
    // emitter's space. The conversion overwrites the list, so it must run once per Allocate; a
    // second run would transform the planes twice.
    if (type != 0 || !roState.moveWithTransform || state.numCollisionPlanes == 0)
        return;
    for (int i = 0; i < state.numCollisionPlanes; ++i)
        state.collisionPlanes[i] = TransformCollisionPlane(state.worldToLocal, state.collisionPlanes[i]);
}

void CollisionModule::FreeCache(ParticleSystemState& state)
{
    FreeCollisionPlanes(state);
}

// ---------------------------------------------------------------------------
// The update

void CollisionModule::Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             ParticleSystemParticles& ps, unsigned long fromIndex, float dt)
{
    const unsigned long count = ps.array_size();
    // Nothing to do for an empty range; the ray budget and the trace position stay as they were.
    if (count == fromIndex)
        return;
    ps.SetUsesCollisionEvents(collisionMessages);

    ParticleSystemCollisionParameters params;
    params.bounce = &m_Bounce;
    params.energyLoss = &m_EnergyLossOnCollision;
    params.dampen = &m_Dampen;
    // Squared here so that the kill test can compare squared lengths without a root. A minimum of
    // 0 kills nothing, since the test is strict.
    params.minKillSpeedSqr = minKillSpeed * minKillSpeed;
    params.radiusScale = radiusScale;
    // A null cache makes WorldCollision trace every particle of the range. With a cache, only a
    // slice limited by the ray budget is traced and the rest look up stored planes.
    params.planeColliderCache = quality > 0 ? &planeColliderCache : nullptr;
    // At most one of the two physics interfaces is set. If both are null, world detection is
    // skipped and the counts in info show that there is nothing to respond to.
    params.raycast = collisionMode == 0 ? GetRaycastInterface() : nullptr;
    params.physics2D = collisionMode == 1 ? GetIPhysics2D() : nullptr;
    params.rayBudget = state.rayBudget;
    // Resumes where the previous update's slice ended. With 500 particles and a stored position of
    // 300, tracing starts at 300; a stored 600 lies past the end, so it starts again at fromIndex.
    params.firstParticleToTrace =
        state.nextParticleToTrace < count ? std::max<unsigned long>(state.nextParticleToTrace, fromIndex) : fromIndex;
    params.voxelSize = voxelSize;

    CollisionInfo info;
    UpdateCollisionPlanes(info, type != 0, collidesWith, collidesWithDynamic, maxCollisionShapes, interiorCollisions,
                          roState, state, params, ps, fromIndex, dt);

    const int64_t budget = params.rayBudget;
    // Advances by the whole budget, not by the rays really cast: a start of 300 and a budget of
    // 100 store 400. Passing the particle count is fine, because the next update then wraps round.
    state.nextParticleToTrace = (uint64_t)(budget + (int64_t)params.firstParticleToTrace);
    // Tracing without a cache ignores the budget and can use more rays than it holds, so the
    // remainder stops at 0.
    state.rayBudget = budget > (int64_t)info.rayCount ? budget - (int64_t)info.rayCount : 0;

    // cachedCount counts lookups, not hits, so with a cache the response runs even if no plane was
    // found; it then skips the entries marked as having no contact.
    if (info.rayCount + info.cachedCount + info.planeHitCount != 0)
    {
        PerformPlaneCollisions(type != 0, roState, state, ps, params, info, m_Random, (int)fromIndex, dt);
        // Sorted only after the response, which is what adds the events.
        if (ps.GetUsesCollisionEvents())
            ps.collisionEvents.SortCollisionEventThreadArray();
    }
    info.entries.clear_dealloc();
}

void UpdateCollisionPlanes(CollisionInfo& info, bool isWorld, unsigned int collidesWith, bool collidesWithDynamic,
                           int maxCollisionShapes, bool interiorCollisions, const ParticleSystemReadOnlyState& roState,
                           ParticleSystemState& state, const ParticleSystemCollisionParameters& params,
                           ParticleSystemParticles& ps, unsigned long fromIndex, float dt)
{
    if (!isWorld)
        PlaneCollision(info, roState, state, ps, params, (int)fromIndex, dt);
    else if (params.raycast != nullptr || params.physics2D != nullptr)
        WorldCollision(info, roState, state, ps, params, fromIndex, (int)collidesWith, collidesWithDynamic,
                       maxCollisionShapes, interiorCollisions, dt);
}

void PlaneCollision(CollisionInfo& info, const ParticleSystemReadOnlyState& /*roState*/,
                    const ParticleSystemState& state, const ParticleSystemParticles& ps,
                    const ParticleSystemCollisionParameters& params, int fromIndex, float /*dt*/)
{
    const size_t count = ps.array_size();
    // Entries below fromIndex stay uninitialized, which is fine only because the response starts
    // at fromIndex too.
    info.entries.resize_uninitialized(count);
    for (size_t i = (size_t)fromIndex; i < count; ++i)
    {
        CollisionEntry& entry = info.entries[i];
        // Set before the test for an empty plane list, so that every entry of the range is valid.
        entry.plane.distance = CollisionEntry::kNoContact;
        if (state.numCollisionPlanes == 0)
            continue;
        const float radius = ps.size[i] * 0.5f * params.radiusScale;
        for (int p = 0; p < state.numCollisionPlanes; ++p)
        {
            const Plane& plane = state.collisionPlanes[p];
            // A signed distance, so a particle behind the plane counts as touching at any depth.
            // With size 0.4 and radiusScale 1 the radius is 0.2, and a centre 0.15 in front of the
            // plane is a contact.
            if (Dot(plane.normal, ps.position[i]) + plane.distance <= radius)
            {
                entry.plane = plane;
                // Planes have no collider. The ID 0 keeps the response from adding a collision
                // event for them.
                entry.Set(false, 0);
                entry.rigidbodyOrColliderInstanceID = 0;
                ++info.planeHitCount;
                // The first touching plane in list order wins, not the nearest one, and
                // planeHitCount goes up at most once per particle.
                break;
            }
        }
    }
}

void PerformPlaneCollisions(bool isWorld, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                            ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params,
                            CollisionInfo& info, Rand& rand, int fromIndex, float dt)
{
    size_t count = ps.array_size();
    if (info.entries.size() < count)
        return; // nothing was detected for this store
    size_t i = (size_t)fromIndex;
    // i moves on only when the particle in the slot survives, because a kill puts another,
    // untested particle there.
    while (i < count)
    {
        const CollisionEntry entry = info.entries[i];
        if (entry.plane.distance == CollisionEntry::kNoContact)
        {
            ++i;
            continue;
        }
        const Vector3f n = entry.plane.normal;
        const float d = entry.plane.distance;
        const Vector3f v = ps.velocity[i] + ps.animatedVelocity[i];
        Vector3f contact;
        if (isWorld)
        {
            const Vector3f displacement = v * dt;
            const float denom = Dot(n, displacement);
            // An entry from a cached ray or a lookup describes a surface that was found nearby,
            // not one this step is known to reach. It counts only if the particle moves against
            // the normal and, below, crosses the plane within the step.
            if (denom >= 0.0f && !entry.IsTraced())
            {
                ++i;
                continue;
            }
            const Vector3f prev = ps.position[i] - displacement;
            // Solves for the fraction of the step at which the path meets the plane. With n = (0,
            // 1, 0), d = 0, prev at y = 1 and a displacement of -4 on y, t is -(0 + 1) / -4 =
            // 0.25.
            const float t = -(d + Dot(n, prev)) / denom;
            if (!entry.IsTraced() && (t < 0.0f || t > 1.0f))
            {
                ++i;
                continue;
            }
            // The small push along the normal keeps the contact point slightly off the surface.
            contact = prev + displacement * t + n * 0.00001f;
        }
        else
        {
            const float radius = ps.size[i] * 0.5f * params.radiusScale;
            const float dist = d + Dot(n, ps.position[i]);
            const float vn = Dot(n, v);
            // The zero test protects the division below: a particle sliding parallel to the plane
            // has no time of contact.
            if (dist > radius || vn == 0.0f)
            {
                ++i;
                continue;
            }
            // Time, relative to now, at which the centre is exactly one radius from the plane.
            // With dist = 0.3, radius = 0.5 and vn = -2, t is -0.1, so the contact lies a tenth of
            // a second back along the path.
            const float t = -(dist - radius) / vn;
            contact = ps.position[i] + v * t;
        }

        BatchedRaycastResult hit;
        hit.rayIndex = 0;
        hit.point = contact;
        hit.normal = n;
        hit.colliderInstanceID = entry.GetColliderInstanceID();
        hit.bodyInstanceID = entry.rigidbodyOrColliderInstanceID;
        // A copy, because the response receives it by reference and overwrites ps.position[i].
        const Vector3f position = ps.position[i];
        CalculateCollisionResponse(roState, state, ps, i, params, position, v, hit, rand);

        // Read again after the response, so the kill test sees the speed after the bounce.
        const Vector3f total = ps.velocity[i] + ps.animatedVelocity[i];
        if (ps.agePercent[i] > 100.0f || params.minKillSpeedSqr > SqrMagnitude(total))
        {
            // The last particle moves into slot i, and its entry with it.
            info.entries[i] = info.entries[count - 1];
            // Runs after the entry is copied, since that copy needs the old count to find the last
            // slot. i isn't advanced, so the particle moved into this slot gets its own response
            // next.
            ParticleSystem::KillParticle(roState, state, ps, i, count);
            continue;
        }
        ++i;
    }
    // Kills only lowered the local count; the arrays are cut to it once at the end.
    ps.array_resize(count);
}

// Mirrors position and velocity at the contact plane, scales both by dampen and their normal part
// by bounce, then records sub-emitters, ages the particle and adds an event. It never removes the
// particle; the caller does that from the age and speed left here.
void CalculateCollisionResponse(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                ParticleSystemParticles& ps, unsigned long index,
                                const ParticleSystemCollisionParameters& params, const Vector3f& position,
                                const Vector3f& velocity, const BatchedRaycastResult& hit, Rand& rand)
{
    // Three draws per contact whatever the curves, so the sequence does not
    // depend on the curve modes.
    const float r1 = rand.GetFloat();
    const float r2 = rand.GetFloat();
    const float r3 = rand.GetFloat();
    // The curves are evaluated at time 0 whatever the particle's age, so only the random factor
    // varies the result between contacts.
    const float bounce = Evaluate(*params.bounce, 0.0f, r1);
    const float energyLoss = Evaluate(*params.energyLoss, 0.0f, r2);
    const float dampen = Evaluate(*params.dampen, 0.0f, r3);

    const Vector3f n = hit.normal;
    const Vector3f offset = position - hit.point;
    // offset is how far the particle got past the contact. Subtracting twice its normal part
    // reflects it: with n = (0, 1, 0), -0.3 on y becomes 0.3.
    const Vector3f mirroredOffset = (offset + n * (-2.0f * Dot(offset, n))) * (1.0f - dampen);
    // dampen slows the whole vector, while bounce below scales only the normal part. A velocity of
    // (3, -4, 0) with dampen 0.5 mirrors to (1.5, 2, 0), and a bounce of 0.5 then gives (1.5, 1,
    // 0). A bounce of 0 leaves pure sliding.
    const Vector3f mirroredVelocity = (velocity + n * (-2.0f * Dot(n, velocity))) * (1.0f - dampen);
    ps.position[index] = mirroredOffset - n * (Dot(n, mirroredOffset) * (1.0f - bounce)) + hit.point;
    // animatedVelocity is subtracted so that the sum of both parts equals the computed bounce.
    ps.velocity[index] =
        mirroredVelocity - n * (Dot(n, mirroredVelocity) * (1.0f - bounce)) - ps.animatedVelocity[index];

    const ParticleSystemSubEmitterRecords& collisions = state.subEmittersCollision;
    // Runs after the position and velocity are replaced and before the energy loss is added, so
    // the records are made from the bounced particle at its old age.
    for (int j = 0; j < collisions.count; ++j)
    {
        ParticleSystemEmissionState emissionState;
        RecordEmit(emissionState, collisions.data[j], roState, state, ps, kParticleSystemSubTypeCollision, j, index,
                   0.0001f, 0.0001f, 1.0f);
    }

    // Energy loss is a share of the whole lifetime, not of what remains: a loss of 0.25 at 80
    // percent gives 105, and the caller then removes the particle.
    ps.agePercent[index] += energyLoss * 100.0f;

    if (ps.GetUsesCollisionEvents() && hit.colliderInstanceID != 0)
    {
        Vector3f intersection = hit.point;
        Vector3f normal = hit.normal;
        // The velocity before the bounce; ps.velocity already holds the new one.
        Vector3f incoming = velocity;
        // Events are reported in world space, so values from a local simulation are converted. The
        // contact is transformed as a point, the two directions without translation.
        if (roState.moveWithTransform)
        {
            intersection = state.localToWorld.MultiplyPoint3(intersection);
            normal = state.localToWorld.MultiplyVector3(normal);
            incoming = state.localToWorld.MultiplyVector3(incoming);
        }
        ps.collisionEvents.AddEvent(
            ParticleCollisionEvent(intersection, normal, incoming, hit.colliderInstanceID, hit.bodyInstanceID));
    }
}

// ---------------------------------------------------------------------------
// World

void WorldCollision(CollisionInfo& info, const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                    const ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params,
                    unsigned long fromIndex, int collidesWith, bool collidesWithDynamic, int maxCollisionShapes,
                    bool interiorCollisions, float dt)
{
    const unsigned long count = ps.array_size();
    const bool cached = params.planeColliderCache != nullptr;
    unsigned long start = fromIndex;
    unsigned long end = count;
    if (cached)
    {
        // Picks the slice to trace. With 100 particles, fromIndex 0, a first particle of 60 and a
        // budget of 30, the slice is 60 to 90: 30 rays and 70 lookups. A budget of 0 or less
        // traces none.
        start = std::min<unsigned long>(std::max<unsigned long>(params.firstParticleToTrace, fromIndex), count);
        const unsigned long budget = params.rayBudget > 0 ? (unsigned long)params.rayBudget : 0ul;
        end = std::min<unsigned long>(count, start + budget);
    }
    info.entries.resize_uninitialized(count);
    info.rayCount = end - start;
    info.cachedCount = count - fromIndex - (end - start);

    if (info.rayCount != 0)
    {
        dynamic_array<BatchedRaycast, 4> rays(kMemTempAlloc);
        rays.resize_uninitialized(info.rayCount);
        const float rayLength = std::max(4.0f * params.voxelSize, params.voxelSize);
        for (unsigned long i = start; i < end; ++i)
        {
            BatchedRaycast& ray = rays[i - start];
            const Vector3f prev = CollisionPreviousPosition(ps, i, dt);
            // Relative to the batch, so start has to be added again when a result is matched to
            // its particle.
            ray.index = (uint32_t)(i - start);
            ray.from = prev;
            ray.radius = ps.size[i] * 0.5f * params.radiusScale;
            if (!cached)
                ray.to = ps.position[i];
            else
            {
                // A fixed reach ahead of the particle, whatever its speed.
                const Vector3f step = ps.position[i] - prev;
                const float length = Magnitude(step);
                // A particle that didn't move has no direction; its ray gets zero length instead
                // of a division by zero.
                ray.to = length > 0.0f ? prev + step / length * rayLength : prev;
            }
            // Only a ray without the cache spans exactly this step, so only its hit counts as
            // traced. A cached ray reaches a fixed distance and may hit something the particle
            // doesn't reach yet, so the response must check the crossing.
            ClearCollisionEntry(info.entries[i], !cached);
        }
        if (roState.moveWithTransform)
            for (BatchedRaycast& ray : rays)
            {
                // The physics queries run in world space, while a local simulation keeps positions
                // relative to the emitter.
                ray.from = state.localToWorld.MultiplyPoint3(ray.from);
                ray.to = state.localToWorld.MultiplyPoint3(ray.to);
            }

        dynamic_array<BatchedRaycastResult, 4> results(kMemTempAlloc);
        results.resize_uninitialized(info.rayCount);
        int hits = 0;
        // The physics sides size their shape buffers from this count: a stored
        // or scripted int.MaxValue would ask for 100 GB every batch.
        const int shapes = std::min(maxCollisionShapes, kMaxCollisionShapesPerBatch);
        if (params.raycast != nullptr)
            hits = params.raycast->BatchIntersect(rays, results, (unsigned int)collidesWith, collidesWithDynamic, shapes,
                                                  0, interiorCollisions);
        else if (params.physics2D != nullptr)
            hits = params.physics2D->BatchIntersect(rays, results, (unsigned int)collidesWith, shapes);
        // A faulty physics side must not make us read or write past the batch.
        hits = std::max(0, std::min<int>(hits, (int)std::min(results.size(), rays.size())));

        for (int h = 0; h < hits; ++h)
        {
            BatchedRaycastResult& result = results[h];
            if (result.rayIndex >= rays.size())
                continue;
            // Brings hits back into the space of the particle positions, which the response uses
            // for its plane tests.
            if (roState.moveWithTransform)
            {
                result.point = state.worldToLocal.MultiplyPoint3(result.point);
                result.normal = state.worldToLocal.MultiplyVector3(result.normal);
            }
            // Results are matched through their ray index, not their order. Rays without a hit
            // keep the cleared entry, and if a ray has several results the last one stays.
            CollisionEntry& entry = info.entries[rays[result.rayIndex].index + start];
            entry.plane = Plane(result.normal, -Dot(result.normal, result.point));
            entry.SetColliderInstanceID(result.colliderInstanceID);
            entry.rigidbodyOrColliderInstanceID = result.bodyInstanceID;
        }
        // A separate pass, so each stored plane comes from the finished entry. Rays without a hit
        // store nothing here.
        if (cached)
            for (int h = 0; h < hits; ++h)
            {
                const BatchedRaycastResult& result = results[h];
                if (result.rayIndex >= rays.size())
                    continue;
                const BatchedRaycast& ray = rays[result.rayIndex];
                const CollisionEntry& entry = info.entries[ray.index + start];
                params.planeColliderCache->Replace(ray.from, ray.to - ray.from, entry.plane,
                                                   entry.GetColliderInstanceID(), entry.rigidbodyOrColliderInstanceID,
                                                   params.voxelSize);
            }
    }

    // The particles on either side of the slice use the cache; in the example above, 0 to 60 and
    // 90 to 100. Without a cache the slice covers the whole range and neither call runs.
    if (start != fromIndex)
        ReadCache(roState, state, ps, params, info, fromIndex, start, dt);
    if (end != count)
        ReadCache(roState, state, ps, params, info, end, count, dt);
}

int ReadCache(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
              const ParticleSystemParticles& ps, const ParticleSystemCollisionParameters& params, CollisionInfo& info,
              unsigned long from, const unsigned long& to, float dt)
{
    int found = 0;
    for (unsigned long i = from; i < to; ++i)
    {
        CollisionEntry& entry = info.entries[i];
        // Must come before the null test and the lookup, because a miss leaves the entry as it is.
        // The false flag makes the response check that the step really crosses the found plane.
        ClearCollisionEntry(entry, false);
        if (params.planeColliderCache == nullptr)
            continue;
        Vector3f prev = CollisionPreviousPosition(ps, i, dt);
        Vector3f cur = ps.position[i];
        // Planes are stored under world-space rays, so the lookup has to use world-space positions
        // as well.
        if (roState.moveWithTransform)
        {
            prev = state.localToWorld.MultiplyPoint3(prev);
            cur = state.localToWorld.MultiplyPoint3(cur);
        }
        Plane plane;
        int colliderID = 0;
        int bodyID = 0;
        // The direction is the step itself, not a unit vector. voxelSize must match the value
        // given to Replace, which both get from the same params.
        if (params.planeColliderCache->Find(prev, cur - prev, plane, colliderID, bodyID, params.voxelSize))
        {
            entry.plane = plane;
            entry.SetColliderInstanceID(colliderID);
            entry.rigidbodyOrColliderInstanceID = bodyID;
            ++found;
        }
    }
    return found;
}
