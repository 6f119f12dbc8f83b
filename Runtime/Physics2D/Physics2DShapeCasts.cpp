/*
 * Sweeps a circle or box through the 2D physics world and produces at most one RaycastHit2D per
 * collider, nearest first. The public casts check their input, build a short-lived query on the
 * stack and call RunQuery. That gathers fixtures from a broad AABB query through ReportFixture,
 * narrows them to real hits by time of impact, sorts them, and takes point and normal from a
 * temporary contact. The stages share m_Candidates, while hits go into the caller's array, held by
 * reference, so it must outlive the query. BatchIntersect runs many circle casts under one lock.
 */
#include "Runtime/Physics2D/Physics2DShapeCasts.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2TimeOfImpact.h"
#include "Runtime/Physics2D/solver/b2World.h"

using namespace Physics2DQuery;

// Only stores the arguments. The shape comes from a virtual method of the derived class, which
// can't be reached while the base is still being constructed, so the setup waits for the first
// RunQuery.
Cast2DQueryBase::Cast2DQueryBase(const Vector2f& start, const Vector2f& end, float angle, int layerMask,
                                 float minDepth, float maxDepth, dynamic_array<RaycastHit2D>& results)
    : m_Start(start), m_End(end), m_Angle(angle), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth),
      m_CastShape(nullptr), m_Results(results), m_Candidates(kMemDynamicArray), m_Initialized(false)
{
}

Cast2DQueryBase::~Cast2DQueryBase()
{
}

// Prepares what stays the same between runs: fixture, start pose, swept bounds, distance proxy and
// sweep. The shape must come first because the bounds and the proxy are computed from it.
void Cast2DQueryBase::InitializeQuery()
{
    // The shape is a member of the derived query, so the pointer is borrowed and nothing here
    // frees it.
    m_CastShape = InitializeCastShape();
    NormalizeDepthRange(m_MinDepth, m_MaxDepth);
    m_CastFixture.isSensor = false;
    m_CastFixture.userData = nullptr;
    m_CastFixture.shape = m_CastShape;
    m_CastTransform.Set(b2Vec2(m_Start.x, m_Start.y), m_Angle);
    b2Transform endTransform;
    endTransform.Set(b2Vec2(m_End.x, m_End.y), m_Angle);
    b2AABB atStart, atEnd;
    m_CastShape->ComputeAABB(&atStart, m_CastTransform, 0);
    m_CastShape->ComputeAABB(&atEnd, endTransform, 0);
    // The angle is constant, so the union of the boxes at both ends also covers every pose between
    // them. A circle of radius 0.5 going from (0,0) to (4,0) gives (-0.5,-0.5) to (4.5,0.5).
    m_SweptLower = b2Min(atStart.lowerBound, atEnd.lowerBound);
    m_SweptUpper = b2Max(atStart.upperBound, atEnd.upperBound);
    // Child 0 is enough, as circles and polygons have a single child.
    m_CastProxy.Set(m_CastShape, 0);
    m_CastSweep.localCenter.SetZero();
    m_CastSweep.c0.Set(m_Start.x, m_Start.y);
    m_CastSweep.c.Set(m_End.x, m_End.y);
    // Equal start and end angles keep the shape from turning. With alpha0 at 0, sweep time runs
    // from 0 at m_Start to 1 at m_End, so a time of impact can be used directly as the hit's
    // fraction.
    m_CastSweep.a0 = m_CastSweep.a = m_Angle;
    m_CastSweep.alpha0 = 0.0f;
    m_Initialized = true;
}

// Called by the world during QueryAABB. Returning true means "go on searching", so rejected
// fixtures return it as well; false would end the query early. An accepted fixture merely has
// overlapping bounds and isn't a hit yet. If one arrives twice, AddFixtureContact later merges the
// results.
bool Cast2DQueryBase::ReportFixture(b2Fixture* fixture)
{
    if (GetEligibleCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth) == nullptr)
        return true;
    FixtureContact candidate;
    candidate.fixture = fixture;
    candidate.childIndex = -1;
    candidate.fraction = 0.0f;
    candidate.distance = 0.0f;
    candidate.castTransform = m_CastTransform;
    candidate.bodyTransform = fixture->GetBody()->GetTransform();
    m_Candidates.push_back(candidate);
    return true;
}

// Tests each child of the fixture's shape against the sweep and keeps the earliest touch. The
// candidate is written only on a hit, so after a false return its pose, fraction and child index
// are unchanged.
bool Cast2DQueryBase::FindEarliestChildHit(FixtureContact& candidate, bool checkStart)
{
    const b2Shape* shape = candidate.fixture->GetShape();
    const b2Body* body = candidate.fixture->GetBody();
    const b2Transform& bodyTransform = body->GetTransform();
    // The candidate stands still at its current pose.
    b2Sweep still;
    // With a zero local centre, the sweep's position is the body's origin, which is why
    // bodyTransform.p is used here and not the centre of mass.
    still.localCenter.SetZero();
    still.c0 = still.c = bodyTransform.p;
    still.a0 = still.a = body->GetAngle();
    still.alpha0 = 0.0f;

    bool hit = false;
    float limit = 1.0f;
    const int children = shape->GetChildCount();
    for (int child = 0; child < children; ++child)
    {
        b2DistanceProxy childProxy;
        childProxy.Set(shape, child);
        bool childHit = false;
        float t = 0.0f;
        bool touchingAtStart = false;
        if (checkStart)
        {
            b2DistanceInput input;
            input.proxyA = m_CastProxy;
            input.proxyB = childProxy;
            input.transformA = m_CastTransform;
            input.transformB = bodyTransform;
            // Counts the shapes' radii in the distance. A circle's proxy is a single point, so
            // without them it would be measured from its centre.
            input.useRadii = true;
            b2SimplexCache cache;
            b2DistanceOutput output;
            b2Distance(&output, &cache, &input);
            touchingAtStart = output.distance <= kOverlapTolerance;
        }
        // A child already touching at the start keeps t at 0, which gives distance 0 and a
        // centroid at m_Start, and needs no time of impact.
        if (touchingAtStart)
            childHit = true;
        else
        {
            b2TOIInput input;
            input.proxyA = m_CastProxy;
            input.proxyB = childProxy;
            input.sweepA = m_CastSweep;
            input.sweepB = still;
            // Later children are searched only up to the best time so far. If child 0 is hit at
            // 0.6, child 1 is tested up to 0.6, and a touch at 0.25 then replaces the first.
            input.tMax = limit;
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            // A shape that ends overlapped started inside: reported only with the start check.
            childHit = output.state == b2TOIOutput::e_touching || (output.state == b2TOIOutput::e_overlapped && checkStart);
            t = output.t;
        }
        if (!childHit)
            continue;
        const b2Vec2 start(m_Start.x, m_Start.y), end(m_End.x, m_End.y);
        // Interpolates along the path: from (1,0) to (5,0) with t = 0.25 the centroid is (2,0),
        // the distance 1 and the fraction 0.25.
        const b2Vec2 centroid = (1.0f - t) * start + t * end;
        candidate.castTransform.Set(centroid, m_Angle);
        candidate.bodyTransform = bodyTransform;
        candidate.distance = (centroid - start).Length();
        candidate.fraction = t;
        candidate.childIndex = child;
        limit = t;
        hit = true;
    }
    return hit;
}

// With forceStartCheck the cast reports shapes it overlaps at its start even when the
// QueriesStartInColliders setting is off.
int Cast2DQueryBase::RunQuery(bool forceStartCheck)
{
    if (!m_Initialized)
        InitializeQuery();
    // Cleared before the early returns below, so a run without a world or candidates leaves no
    // hits of an earlier run behind.
    m_Results.clear();
    m_Candidates.clear();
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return 0;
    b2AABB swept;
    swept.lowerBound = m_SweptLower;
    swept.upperBound = m_SweptUpper;
    world->QueryAABB(this, swept);
    if (m_Candidates.empty())
        return 0;

    const bool checkStart = forceStartCheck || QueriesStartInColliders();
    // Compacts the hits in place. kept never passes i, so no unread candidate is overwritten: with
    // hits at 0 and 2 out of three, the third moves to slot 1 and the size becomes 2.
    size_t kept = 0;
    for (size_t i = 0; i < m_Candidates.size(); ++i)
    {
        FixtureContact candidate = m_Candidates[i];
        if (FindEarliestChildHit(candidate, checkStart))
            m_Candidates[kept++] = candidate;
    }
    // This can only shrink the array, so no uninitialized element becomes visible.
    m_Candidates.resize_uninitialized(kept);
    // AddFixtureContact relies on this order to meet a collider's nearest fixture first. The sort
    // isn't stable, so hits with equal fractions may come out in either order.
    std::sort(m_Candidates.begin(), m_Candidates.end(),
              [](const FixtureContact& a, const FixtureContact& b) { return a.fraction < b.fraction; });
    for (const FixtureContact& candidate : m_Candidates)
        AddFixtureContact(candidate);
    return (int)m_Results.size();
}

// Keeps one result per collider, even when several of its fixtures were hit. A fixture whose
// conversion fails adds nothing, so a farther fixture of the same collider can still supply the
// result.
void Cast2DQueryBase::AddFixtureContact(const FixtureContact& candidate)
{
    const Collider2D* collider = static_cast<const Collider2D*>(candidate.fixture->GetUserData());
    for (RaycastHit2D& held : m_Results)
    {
        if (held.collider != collider)
            continue;
        if (held.fraction > candidate.fraction)
        {
            RaycastHit2D rebuilt;
            if (ConvertToRaycastHit(candidate, rebuilt))
                held = rebuilt;
        }
        return;
    }
    RaycastHit2D hit;
    if (ConvertToRaycastHit(candidate, hit))
        m_Results.push_back(hit);
}

// Builds a contact between the cast fixture and the hit child, evaluates it at the hit poses and
// reads the world manifold. hit is filled only when true is returned. Past the null check, all
// paths must reach the Destroy call, which needs the allocator that made the contact.
bool Cast2DQueryBase::ConvertToRaycastHit(const FixtureContact& candidate, RaycastHit2D& hit)
{
    // Null means that the solver has no contact type for this pair of shapes.
    b2Contact* contact = b2Contact::Create(&m_CastFixture, 0, candidate.fixture, candidate.childIndex, &m_Allocator);
    if (contact == nullptr)
        return false;
    // The factory may put either fixture first. The cast fixture has no body,
    // so the manifold is evaluated here with the two transforms of the hit.
    const bool castIsA = contact->GetFixtureA() == &m_CastFixture;
    const b2Transform& transformA = castIsA ? candidate.castTransform : candidate.bodyTransform;
    const b2Transform& transformB = castIsA ? candidate.bodyTransform : candidate.castTransform;
    b2Manifold* manifold = contact->GetManifold();
    contact->Evaluate(manifold, transformA, transformB);
    bool built = false;
    if (manifold->pointCount > 0)
    {
        b2WorldManifold world;
        world.Initialize(manifold, transformA, contact->GetFixtureA()->GetShape()->m_radius, transformB,
                         contact->GetFixtureB()->GetShape()->m_radius);
        hit.collider = static_cast<Collider2D*>(candidate.fixture->GetUserData());
        // A manifold can hold two points, for instance with a box face lying flat on an edge; only
        // the first is reported.
        hit.point = Vector2f(world.points[0].x, world.points[0].y);
        // Always from the hit collider toward the cast shape.
        const b2Vec2 normal = castIsA ? -world.normal : world.normal;
        hit.normal = Vector2f(normal.x, normal.y);
        hit.centroid = Vector2f(candidate.castTransform.p.x, candidate.castTransform.p.y);
        hit.distance = candidate.distance;
        hit.fraction = candidate.fraction;
        built = true;
    }
    // Destroying a contact with points wakes its bodies; the cast fixture has none.
    manifold->pointCount = 0;
    b2Contact::Destroy(contact, &m_Allocator);
    return built;
}

// The circle sits at its local origin because the cast transform and sweep supply the position.
b2Shape* CircleCast2DQuery::InitializeCastShape()
{
    m_Circle.m_p.SetZero();
    m_Circle.m_radius = m_Radius;
    return &m_Circle;
}

b2Shape* BoxCast2DQuery::InitializeCastShape()
{
    // SetAsBox takes half extents: a size of (2,1) becomes 1 and 0.5.
    m_Box.SetAsBox(0.5f * m_Size.x, 0.5f * m_Size.y);
    m_Box.m_radius = b2_polygonRadius;
    return &m_Box;
}

// ---------------------------------------------------------------------------
// The manager's casts

namespace
{
const float kMinCastExtent2D = 0.0001f;
const float kDegreesToRadians2D = 0.017453292f;

// Both sides must exceed the minimum. NaN fails the comparisons, and infinite sizes are caught by
// the finite check.
bool ValidBoxCast2D(const Vector2f& size, float angle)
{
    return size.x > kMinCastExtent2D && size.y > kMinCastExtent2D && IsFiniteVector(size) && IsFinite(angle);
}
}

int Physics2DManager::CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                    int layerMask, float minDepth, float maxDepth,
                                    dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    Vector2f end;
    // The negated comparison also rejects a NaN radius, which a plain "radius <= minimum" would
    // let through.
    if (!(radius > kMinCastExtent2D) || !IsFinite(radius) || !RayEnd2D(origin, direction, distance, end))
        return 0;
    CircleCast2DQuery query(origin, radius, end, layerMask, minDepth, maxDepth, results);
    const int count = query.RunQuery(false);
    RescaleInfiniteFractions2D(results.data(), results.size(), distance);
    return count;
}

// Finds all hits before copying, so a small max shortens the output but not the search, and the
// nearest hits come first.
int Physics2DManager::CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance,
                                 int layerMask, float minDepth, float maxDepth, RaycastHit2D* hits, int max)
{
    if (max <= 0 || hits == nullptr)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    CircleCastAll(origin, radius, direction, distance, layerMask, minDepth, maxDepth, found);
    return CopyHits2D(found, hits, max);
}

int Physics2DManager::BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                                 float distance, int layerMask, float minDepth, float maxDepth,
                                 dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    Vector2f end;
    if (!ValidBoxCast2D(size, angle) || !RayEnd2D(origin, direction, distance, end))
        return 0;
    // The public angle is in degrees and the query works in radians: 90 becomes about 1.5708.
    BoxCast2DQuery query(origin, size, angle * kDegreesToRadians2D, end, layerMask, minDepth, maxDepth, results);
    const int count = query.RunQuery(false);
    RescaleInfiniteFractions2D(results.data(), results.size(), distance);
    return count;
}

int Physics2DManager::BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                              float distance, int layerMask, float minDepth, float maxDepth, RaycastHit2D* hits,
                              int max)
{
    if (max <= 0 || hits == nullptr)
        return 0;
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    BoxCastAll(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth, found);
    return CopyHits2D(found, hits, max);
}

// Casts a circle along each ray and packs the nearest hits at the front of results. Misses leave
// no gap, so rayIndex is the link back to the ray: if ray 0 misses and ray 1 hits,
// results[0].rayIndex is 1. Entries past the returned count are left untouched.
int Physics2DManager::BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays,
                                     dynamic_array<BatchedRaycastResult, 4>& results, unsigned int layerMask,
                                     int limit)
{
    // Particle update jobs query from several threads at once; the world's
    // query state is not made for that, so one batch runs at a time.
    static std::mutex s_BatchIntersectMutex;
    std::lock_guard<std::mutex> batchLock(s_BatchIntersectMutex);
    const float infinity = std::numeric_limits<float>::infinity();
    int written = 0;
    for (size_t i = 0; i < rays.size(); ++i)
    {
        // The caller gives one result per ray; a shorter array is never overrun.
        if ((size_t)written >= results.size())
            break;
        const BatchedRaycast& ray = rays[i];
        const Vector2f from(ray.from.x, ray.from.y);
        const Vector2f path = Vector2f(ray.to.x, ray.to.y) - from;
        RaycastHit2D hit;
        if (CircleCast(from, ray.radius, path, Magnitude(path), (int)layerMask, -infinity, infinity, &hit, 1) != 1)
            continue;
        BatchedRaycastResult& result = results[(size_t)written];
        result.rayIndex = (uint32_t)i;
        // Moves the point off the surface along the normal by the polygon skin radius. The 2D hit
        // has no depth, so z is taken from the end of the ray.
        const Vector2f surface = hit.point + hit.normal * b2_polygonRadius;
        result.point = Vector3f(surface.x, surface.y, ray.to.z);
        result.normal = Vector3f(hit.normal.x, hit.normal.y, 0.0f);
        result.colliderInstanceID = hit.collider->GetInstanceID();
        const Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false);
        // A collider without a rigidbody reports its own ID as the body's.
        result.bodyInstanceID = rigidbody != nullptr ? rigidbody->GetInstanceID() : result.colliderInstanceID;
        if (written++ == limit)
            break;
    }
    return written;
}
