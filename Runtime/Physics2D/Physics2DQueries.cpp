/*
 * Answers the point, circle, area, line and ray queries of the 2D world, and finds where 3D rays
 * cross the planes of 2D colliders. A manager method orders the depth range, builds a query object
 * around a result array and calls RunQuery; the solver then walks its broad phase and calls
 * ReportFixture for the candidate fixtures. The callbacks share GetEligibleCollider as their
 * filter, and read the result array as well as write it, so that a collider is listed once.
 * Overlap runs empty that array and sort it by z, whereas ray runs add to it and sort by fraction.
 * Without a world a run finds nothing.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Distance.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace Physics2DQuery
{
// Makes both ends usable for the inclusive test in GetEligibleCollider: open ends become the
// largest finite floats and reversed ends are exchanged, so (5, -2) becomes (-2, 5). A NaN end
// survives the swap, and the range then matches no collider.
void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -FLT_MAX;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = FLT_MAX;
    if (!(maxDepth > minDepth))
        std::swap(minDepth, maxDepth);
}

// The world z of the collider's transform serves as its depth. A collider without a game object or
// transform counts as lying at 0.
float GetColliderDepth(const Collider2D* collider)
{
    const Orvel::GameObject* go = collider->GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// The filter for the fixture callbacks: returns the fixture's collider if it may be reported, else
// null. The z test comes last because it is the costly one, needing the transform's world
// position.
Collider2D* GetEligibleCollider(const b2Fixture* fixture, int layerMask, float minDepth, float maxDepth)
{
    if (fixture->IsSensor() && !QueriesHitTriggers())
        return nullptr;
    // The user data is null once a fixture has stopped naming its collider, as one waiting for
    // destruction after the step does, so such fixtures are passed over here.
    Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData());
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    const int layer = collider->GetGameObject().GetLayer();
    // The range check comes before the shift, since shifting a 32-bit value by a negative count or
    // by 32 or more is undefined. The unsigned mask keeps layer 31 valid. Layer 8, for example,
    // needs bit 0x100.
    if (layer < 0 || layer > 31 || ((unsigned)layerMask & (1u << layer)) == 0)
        return nullptr;
    const float z = GetColliderDepth(collider);
    // Written as a negated "inside" test so that a NaN depth or bound rejects the collider. Both
    // ends belong to the range.
    if (!(z >= minDepth && z <= maxDepth))
        return nullptr;
    return collider;
}

namespace
{
struct DepthSortedCollider2D
{
    float z;
    Collider2D* collider;
};
}

// Orders the colliders by ascending z, which is why the single overlap forms can return element 0.
// The sort is not stable, so colliders at equal depth come in no promised order.
void SortCollidersByDepth(dynamic_array<Collider2D*>& colliders)
{
    if (colliders.size() < 2)
        return;
    // Each depth once: a transform's world position walks its parents.
    dynamic_array<DepthSortedCollider2D> keyed(kMemTempAlloc);
    keyed.reserve(colliders.size());
    for (Collider2D* collider : colliders)
        keyed.push_back(DepthSortedCollider2D{GetColliderDepth(collider), collider});
    std::sort(keyed.begin(), keyed.end(),
              [](const DepthSortedCollider2D& a, const DepthSortedCollider2D& b) { return a.z < b.z; });
    for (size_t i = 0; i < keyed.size(); ++i)
        colliders[i] = keyed[i].collider;
}

// Without a settings object sensors are hit, the same answer as with the setting switched on.
bool QueriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings == nullptr || settings->m_QueriesHitTriggers;
}

// Without a settings object the start check runs. Raycast2DQuery::RunQuery asks this only when its
// caller does not force the check.
bool QueriesStartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings == nullptr || settings->m_QueriesStartInColliders;
}

Vector2f NormalizeOrZero(const Vector2f& value)
{
    const float length = Magnitude(value);
    // The negated comparison catches NaN as well as zero, so neither reaches the division. An
    // infinite length does get through and can yield NaN components, which RayEnd2D tests for
    // afterwards.
    if (!(length > 0.0f))
        return Vector2f(0.0f, 0.0f);
    return value / length;
}
}

using namespace Physics2DQuery;

namespace
{
// A collider can own several fixtures and the solver reports each separately, so the overlap
// callbacks ask this first. The search is linear in the colliders found so far.
bool ColliderListed2D(const dynamic_array<Collider2D*>& colliders, const Collider2D* collider)
{
    return std::find(colliders.begin(), colliders.end(), collider) != colliders.end();
}

/// Whether the shape child of the fixture lies within the overlap tolerance of the query shape.
bool QueryShapeOverlapsFixture2D(const b2Shape& query, const b2Transform& queryTransform, const b2Fixture* fixture)
{
    const b2Shape* shape = fixture->GetShape();
    // A chain tries each of its segments; every other shape has one child.
    const int children = shape->GetType() == b2Shape::e_chain ? shape->GetChildCount() : 1;
    b2DistanceInput input;
    // The query shape stays proxy A for the whole loop; only proxy B changes from child to child.
    input.proxyA.Set(&query, 0);
    input.transformA = queryTransform;
    input.transformB = fixture->GetBody()->GetTransform();
    // With radii included the distance is the gap between the rounded outlines, and 0 once they
    // overlap. Circles of radius 0.5 and 1 with centres 2 apart give 0.5.
    input.useRadii = true;
    for (int child = 0; child < children; ++child)
    {
        // The first child close enough settles the answer, so a long chain is walked to its end
        // only when nothing touches.
        input.proxyB.Set(shape, child);
        b2SimplexCache cache;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        if (output.distance <= kOverlapTolerance)
            return true;
    }
    return false;
}

/// Runs an overlap query whose box the constructor set: clears, searches, sorts.
template<class Query>
int RunOverlapQuery2D(Query& query, const b2AABB& box, dynamic_array<Collider2D*>& results)
{
    // Must come before the search: the callbacks look for duplicates in this same array, so a
    // collider left from an earlier query would be taken as already reported. It also leaves the
    // array empty when there is no world.
    results.clear();
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return 0;
    // Calls query.ReportFixture for fixtures whose broad phase boxes overlap the box. These are
    // candidates only; the exact shape test is in the callback.
    world->QueryAABB(&query, box);
    SortCollidersByDepth(results);
    return (int)results.size();
}
}

// ---------------------------------------------------------------------------
// Point

OverlapPointQuery2D::OverlapPointQuery2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                         dynamic_array<Collider2D*>& results)
    : m_Point(point), m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Results(results)
{
}

int OverlapPointQuery2D::RunQuery()
{
    b2AABB box;
    // A box of no size is enough here, as the broad phase only has to find the boxes that hold the
    // point.
    box.lowerBound = box.upperBound = b2Vec2(m_Point.x, m_Point.y);
    return RunOverlapQuery2D(*this, box, m_Results);
}

bool OverlapPointQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = GetEligibleCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
    // Returning true tells the solver to carry on with the next fixture; false would end the whole
    // search. The duplicate check comes before the shape test to save that work.
    if (collider == nullptr || ColliderListed2D(m_Results, collider))
        return true;
    if (fixture->TestPoint(b2Vec2(m_Point.x, m_Point.y)))
        m_Results.push_back(collider);
    return true;
}

// ---------------------------------------------------------------------------
// Circle

OverlapCircleQuery2D::OverlapCircleQuery2D(const Vector2f& point, float radius, int layerMask, float minDepth,
                                           float maxDepth, dynamic_array<Collider2D*>& results)
    : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Point(point), m_Results(results),
      m_PointMode(radius < 1e-5f)
{
    // A radius below 1e-5, negative ones included, turns the query into a point test with a box of
    // no size. Otherwise the circle's own bounds form the search box, computed under the identity
    // transform because the centre is already in world space.
    m_Circle.m_p.Set(point.x, point.y);
    m_Circle.m_radius = radius;
    m_Identity.SetIdentity();
    if (m_PointMode)
        m_QueryBox.lowerBound = m_QueryBox.upperBound = m_Circle.m_p;
    else
        m_Circle.ComputeAABB(&m_QueryBox, m_Identity, 0);
}

int OverlapCircleQuery2D::RunQuery()
{
    return RunOverlapQuery2D(*this, m_QueryBox, m_Results);
}

bool OverlapCircleQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = GetEligibleCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
    if (collider == nullptr || ColliderListed2D(m_Results, collider))
        return true;
    // Point mode asks the fixture whether it contains the centre; a real circle goes through the
    // distance test, which also accepts a near touch within the overlap tolerance.
    const bool overlaps = m_PointMode ? fixture->TestPoint(m_Circle.m_p)
                                      : QueryShapeOverlapsFixture2D(m_Circle, m_Identity, fixture);
    if (overlaps)
        m_Results.push_back(collider);
    return true;
}

// ---------------------------------------------------------------------------
// Area

OverlapAreaQuery2D::OverlapAreaQuery2D(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth,
                                       float maxDepth, dynamic_array<Collider2D*>& results)
    : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Results(results)
{
    // Sorting each axis separately lets the caller pass any two opposite corners: (3, 0) and (1,
    // 2) give x from 1 to 3 and y from 0 to 2.
    const float minX = std::min(pointA.x, pointB.x), maxX = std::max(pointA.x, pointB.x);
    const float minY = std::min(pointA.y, pointB.y), maxY = std::max(pointA.y, pointB.y);
    // The four corners as they are: a flat or thin area stays what it is
    // (building a hull would replace it by the fallback box).
    m_Polygon.m_count = 4;
    // Vertices run counter-clockwise from the lower left, the winding the solver expects. Normal i
    // belongs to the edge from vertex i to the next, so normal 0 points down from the bottom edge;
    // change both tables together.
    m_Polygon.m_vertices[0].Set(minX, minY);
    m_Polygon.m_vertices[1].Set(maxX, minY);
    m_Polygon.m_vertices[2].Set(maxX, maxY);
    m_Polygon.m_vertices[3].Set(minX, maxY);
    m_Polygon.m_normals[0].Set(0.0f, -1.0f);
    m_Polygon.m_normals[1].Set(1.0f, 0.0f);
    m_Polygon.m_normals[2].Set(0.0f, 1.0f);
    m_Polygon.m_normals[3].Set(-1.0f, 0.0f);
    m_Polygon.m_centroid.Set(0.5f * (minX + maxX), 0.5f * (minY + maxY));
    m_Polygon.m_radius = b2_polygonRadius;
    m_Identity.SetIdentity();
    // The search box grows by the polygon's radius, because the distance test counts that skin
    // too. Without the margin, a shape touching only the skin could be missed by the broad phase.
    m_QueryBox.lowerBound.Set(minX - m_Polygon.m_radius, minY - m_Polygon.m_radius);
    m_QueryBox.upperBound.Set(maxX + m_Polygon.m_radius, maxY + m_Polygon.m_radius);
}

int OverlapAreaQuery2D::RunQuery()
{
    // Cleared here as well, because the early return below never reaches the clearing in
    // RunOverlapQuery2D.
    m_Results.clear();
    const b2Vec2 lower = m_QueryBox.lowerBound, upper = m_QueryBox.upperBound;
    // Corners are validated here and not in OverlapAreaAll: NaN, infinite or overflowing bounds
    // end the query with 0 results before they reach the broad phase.
    if (!IsFiniteVector(Vector2f(lower.x, lower.y)) || !IsFiniteVector(Vector2f(upper.x, upper.y)) || !(upper.x >= lower.x) ||
        !(upper.y >= lower.y))
        return 0;
    return RunOverlapQuery2D(*this, m_QueryBox, m_Results);
}

bool OverlapAreaQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = GetEligibleCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
    if (collider == nullptr || ColliderListed2D(m_Results, collider))
        return true;
    if (QueryShapeOverlapsFixture2D(m_Polygon, m_Identity, fixture))
        m_Results.push_back(collider);
    return true;
}

// ---------------------------------------------------------------------------
// Rays and lines

void SortRaycastHitsByFraction(RaycastHit2D* hits, size_t count)
{
    // Hits with the same fraction may come out in any order, since the sort is not stable.
    std::sort(hits, hits + count,
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

Raycast2DQuery::Raycast2DQuery(int layerMask, float minDepth, float maxDepth, const Vector2f& start,
                               const Vector2f& end, dynamic_array<RaycastHit2D>& results)
    : m_LayerMask(layerMask), m_MinDepth(minDepth), m_MaxDepth(maxDepth), m_Start(start), m_End(end),
      m_Results(results)
{
}

// Runs in two stages: first the colliders holding the start point, then the cast along the
// segment. Returns the size of the whole array, including entries it held before the call.
int Raycast2DQuery::RunQuery(bool forceStartCheck)
{
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return (int)m_Results.size();
    const float lengthSquared = SqrMagnitude(m_End - m_Start);
    // A segment of almost no length is not cast, as the solver's ray cast needs a direction. The
    // start check can still report colliders, so such a query acts as a point test.
    const bool segment = lengthSquared > kMinSegmentLengthSquared;
    if (forceStartCheck || QueriesStartInColliders())
    {
        // A separate array is needed because the overlap query empties the one it is given.
        dynamic_array<Collider2D*> inside(kMemTempAlloc);
        OverlapPointQuery2D query(m_Start, m_LayerMask, m_MinDepth, m_MaxDepth, inside);
        query.RunQuery();
        // No surface is crossed at the start, so the normal points back against the ray: a cast
        // from (0, 0) to (4, 0) gives (-1, 0). Without a usable segment it is zero.
        const Vector2f normal = segment ? NormalizeOrZero(m_Start - m_End) : Vector2f(0.0f, 0.0f);
        for (Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = m_Start;
            hit.normal = normal;
            hit.collider = collider;
            m_Results.push_back(hit);
        }
    }
    if (segment)
    {
        world->RayCast(this, b2Vec2(m_Start.x, m_Start.y), b2Vec2(m_End.x, m_End.y));
        SortRaycastHitsByFraction(m_Results.data(), m_Results.size());
    }
    return (int)m_Results.size();
}

// Called by the solver for each fixture the segment crosses, in broad phase order and not by
// distance. The return value steers the cast: -1 ignores this fixture, 1 continues with the full
// segment.
float Raycast2DQuery::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    Collider2D* collider = GetEligibleCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
    if (collider == nullptr)
        return -1.0f;
    const Vector2f at(point.x, point.y);
    const float distance = fraction > 0.0f ? Magnitude(at - m_Start) : 0.0f;
    // Keeps one hit per collider, the nearest. If two fixtures of one collider are crossed at
    // fractions 0.6 and 0.25, the second report overwrites the first; in the reverse order the
    // later one is dropped.
    for (RaycastHit2D& held : m_Results)
    {
        if (held.collider != collider)
            continue;
        if (held.fraction > fraction)
        {
            held.centroid = held.point = at;
            held.normal = Vector2f(normal.x, normal.y);
            held.distance = distance;
            held.fraction = fraction;
        }
        return 1.0f;
    }
    RaycastHit2D hit;
    hit.centroid = hit.point = at;
    hit.normal = Vector2f(normal.x, normal.y);
    hit.distance = distance;
    hit.fraction = fraction;
    hit.collider = collider;
    m_Results.push_back(hit);
    // Never shorten the segment: every collider along it is wanted.
    return 1.0f;
}

// ---------------------------------------------------------------------------
// The manager's ray and line queries

namespace Physics2DQuery
{
// Turns a ray into the end point of a segment and returns false if the input cannot give one.
// Origin (1, 2), direction (0, 5) and distance 3 give (1, 5): the direction's length has no
// influence. A zero direction succeeds with end equal to origin, leaving only the start check to
// find anything.
bool RayEnd2D(const Vector2f& origin, const Vector2f& direction, float distance, Vector2f& end)
{
    if (!IsFiniteVector(origin) || IsNaN(direction) || distance != distance)
        return false;
    const Vector2f unit = NormalizeOrZero(direction);
    if (!IsFiniteVector(unit))
        return false;
    const float effective = distance == std::numeric_limits<float>::infinity() ? kInfiniteDistance : distance;
    end = origin + unit * effective;
    // A finite but huge distance can still overflow when the length is squared, as 1e30 does in
    // floats. The ray is then cut to kInfiniteDistance.
    if (!IsFinite(Magnitude(end - origin)))
        end = origin + unit * kInfiniteDistance;
    return IsFiniteVector(end);
}

// An infinite ray is cast as a segment of kInfiniteDistance, so multiplying the fraction by that
// length gives the distance: 0.00025 of 100000 becomes 25. Finite rays keep fractions from 0 to 1.
void RescaleInfiniteFractions2D(RaycastHit2D* hits, size_t count, float distance)
{
    if (distance != std::numeric_limits<float>::infinity())
        return;
    for (size_t i = 0; i < count; ++i)
        hits[i].fraction *= kInfiniteDistance;
}

int CopyHits2D(const dynamic_array<RaycastHit2D>& found, RaycastHit2D* hits, int max)
{
    // Takes the front of the list, so found must already be in the wanted order. Callers have
    // checked that max is positive and hits is not null.
    const int count = std::min((int)found.size(), max);
    for (int i = 0; i < count; ++i)
        hits[i] = found[i];
    return count;
}
}

int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                              float minDepth, float maxDepth, bool forceStartCheck, RaycastHit2D* hits, int max)
{
    Vector2f end;
    if (max <= 0 || hits == nullptr || !RayEnd2D(origin, direction, distance, end))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    // All hits are gathered and sorted before any are copied. Stopping the cast after max hits
    // would keep whichever the broad phase met first, not the nearest.
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(layerMask, minDepth, maxDepth, origin, end, found);
    query.RunQuery(forceStartCheck);
    const int count = CopyHits2D(found, hits, max);
    RescaleInfiniteFractions2D(hits, (size_t)count, distance);
    return count;
}

int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 float minDepth, float maxDepth, bool forceStartCheck,
                                 dynamic_array<RaycastHit2D>& results)
{
    Vector2f end;
    // Bad input leaves the caller's array as it was and returns its present size, unlike the
    // overlap queries, which empty theirs.
    if (!RayEnd2D(origin, direction, distance, end))
        return (int)results.size();
    NormalizeDepthRange(minDepth, maxDepth);
    Raycast2DQuery query(layerMask, minDepth, maxDepth, origin, end, results);
    const int count = query.RunQuery(forceStartCheck);
    RescaleInfiniteFractions2D(results.data(), results.size(), distance);
    return count;
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                               float maxDepth, bool forceStartCheck, RaycastHit2D* hits, int max)
{
    // Both ends are given, so there is no infinite length to replace and no fraction to rescale
    // afterwards.
    if (max <= 0 || hits == nullptr || !IsFiniteVector(start) || !IsFiniteVector(end))
        return 0;
    NormalizeDepthRange(minDepth, maxDepth);
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(layerMask, minDepth, maxDepth, start, end, found);
    query.RunQuery(forceStartCheck);
    return CopyHits2D(found, hits, max);
}

int Physics2DManager::LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth,
                                  float maxDepth, bool forceStartCheck, dynamic_array<RaycastHit2D>& results)
{
    if (!IsFiniteVector(start) || !IsFiniteVector(end))
        return (int)results.size();
    NormalizeDepthRange(minDepth, maxDepth);
    Raycast2DQuery query(layerMask, minDepth, maxDepth, start, end, results);
    return query.RunQuery(forceStartCheck);
}

// ---------------------------------------------------------------------------
// The manager's overlap queries

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                      dynamic_array<Collider2D*>& results)
{
    // The query would have emptied the array; as it does not run for a bad point, that is done
    // here.
    if (!IsFiniteVector(point))
    {
        results.clear();
        return 0;
    }
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapPointQuery2D query(point, layerMask, minDepth, maxDepth, results);
    return query.RunQuery();
}

Collider2D* Physics2DManager::OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    // The list is sorted by z, so its first element is the collider with the lowest z.
    return OverlapPointAll(point, layerMask, minDepth, maxDepth, found) > 0 ? found[0] : nullptr;
}

int Physics2DManager::OverlapCircleAll(const Vector2f& point, float radius, int layerMask, float minDepth,
                                       float maxDepth, dynamic_array<Collider2D*>& results)
{
    // An infinite radius is refused along with NaN, since the search box built from it would not
    // be finite.
    if (!IsFiniteVector(point) || !IsFinite(radius))
    {
        results.clear();
        return 0;
    }
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapCircleQuery2D query(point, radius, layerMask, minDepth, maxDepth, results);
    return query.RunQuery();
}

Collider2D* Physics2DManager::OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth,
                                            float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    return OverlapCircleAll(point, radius, layerMask, minDepth, maxDepth, found) > 0 ? found[0] : nullptr;
}

int Physics2DManager::OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth,
                                     float maxDepth, dynamic_array<Collider2D*>& results)
{
    // The corners are passed on unchecked because OverlapAreaQuery2D::RunQuery tests the finished
    // box.
    NormalizeDepthRange(minDepth, maxDepth);
    OverlapAreaQuery2D query(pointA, pointB, layerMask, minDepth, maxDepth, results);
    return query.RunQuery();
}

Collider2D* Physics2DManager::OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask,
                                          float minDepth, float maxDepth)
{
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    return OverlapAreaAll(pointA, pointB, layerMask, minDepth, maxDepth, found) > 0 ? found[0] : nullptr;
}

// ---------------------------------------------------------------------------
// Rays from 3D

namespace
{
// Pairs a flat hit with its collider's z, which is read twice: by the sort, and as the height of
// the plane the ray is cut with.
struct DepthSortedHit2D
{
    float z;
    RaycastHit2D hit;
};
}

// Works in two passes: the ray is flattened onto XY to collect candidates, then each candidate is
// tested again at the point where the 3D ray crosses its own z plane.
int Physics2DManager::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                            int layerMask, dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    if (!IsFinite(origin) || direction.x != direction.x || direction.y != direction.y || direction.z != direction.z ||
        distance != distance)
        return 0;
    const float length = Magnitude(direction);
    if (!(length > 0.0f) || !IsFinite(length))
        return 0;
    const Vector3f unit = direction / length;
    // Multiplying by this turns the ray parameter into a share of the distance; for an infinite
    // distance it stays 1 and the parameter is reported as it is. A distance of 0 makes it
    // infinite, but then end equals origin and the depth check below returns before it is used.
    const float inverse = IsFinite(distance) ? 1.0f / distance : 1.0f;
    const float effective = distance == std::numeric_limits<float>::infinity() ? kInfiniteDistance : distance;
    Vector3f end = origin + unit * effective;
    if (!IsFinite(end))
        end = origin + unit * kInfiniteDistance;
    // A ray parallel to the plane meets no collider.
    if (!(std::fabs(origin.z - end.z) > 1e-6f))
        return 0;

    // The depths the ray passes through become the depth range, so colliders behind the origin or
    // beyond the end are filtered out during the flat cast.
    float minDepth = origin.z, maxDepth = end.z;
    NormalizeDepthRange(minDepth, maxDepth);
    dynamic_array<RaycastHit2D> projected(kMemTempAlloc);
    Raycast2DQuery query(layerMask, minDepth, maxDepth, Vector2f(origin.x, origin.y), Vector2f(end.x, end.y),
                         projected);
    // The start check is forced because a ray straight along z flattens to a single point, where
    // no segment is cast and only that check can find colliders.
    if (query.RunQuery(true) == 0)
        return 0;

    // Nearest to the origin in depth first.
    dynamic_array<DepthSortedHit2D> sorted(kMemTempAlloc);
    sorted.reserve(projected.size());
    for (const RaycastHit2D& hit : projected)
        sorted.push_back(DepthSortedHit2D{GetColliderDepth(hit.collider), hit});
    // A ray travelling toward lower z meets the highest z first, so the order follows the
    // direction of travel.
    const bool descending = end.z <= origin.z;
    std::sort(sorted.begin(), sorted.end(), [descending](const DepthSortedHit2D& a, const DepthSortedHit2D& b) {
        return descending ? a.z > b.z : a.z < b.z;
    });

    // The direction has unit length, so t below is a distance along the ray.
    const Ray ray(origin, unit);
    for (const DepthSortedHit2D& entry : sorted)
    {
        float t;
        // Cuts the ray with the plane z = entry.z. From (0, 0, -10) along (0.6, 0, 0.8), a
        // collider at z 0 is reached at t = 12.5, giving p = (7.5, 0).
        if (!IntersectRayPlane(ray, Plane(Vector3f(0.0f, 0.0f, 1.0f), -entry.z), t))
            continue;
        const Vector2f p(origin.x + unit.x * t, origin.y + unit.y * t);
        // The flat segment may cross a collider at a place the ray passes at another depth, so
        // only a collider containing p itself counts.
        if (!entry.hit.collider->OverlapPoint(p))
            continue;
        RaycastHit2D hit = entry.hit;
        hit.point = p;
        // Both fields receive the same scaled value: t = 12.5 with a distance of 25 gives 0.5. The
        // normal and centroid remain those of the flat cast.
        hit.distance = hit.fraction = t * inverse;
        results.push_back(hit);
    }
    return (int)results.size();
}

int Physics2DManager::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                         int layerMask, RaycastHit2D* hits, int max)
{
    if (max <= 0 || hits == nullptr)
        return 0;
    // The full search runs whatever max is, because the order by depth is known only once all
    // candidates are sorted.
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    GetRayIntersectionAll(origin, direction, distance, layerMask, found);
    return CopyHits2D(found, hits, max);
}

bool Physics2DManager::Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit)
{
    // The mouse events cast this every frame; most worlds they look into hold
    // no 2D collider at all, and a world without a single fixture in its
    // broad phase has nothing any ray could meet.
    const b2World* world = GetPhysicsWorld2D();
    if (world == nullptr || world->GetProxyCount() == 0)
        return false;
    // With room for one hit this asks for the nearest in depth. The caller's hit is written only
    // when the result is true.
    return GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), distance, layerMask, &hit, 1) == 1;
}

bool Physics2DManager::HoldsNothingToHit()
{
    const b2World* world = GetPhysicsWorld2D();
    // A missing world counts as empty, matching the early exit in Raycast above.
    return world == nullptr || world->GetProxyCount() == 0;
}

Orvel::GameObject* Physics2DManager::GetGameObjectForRaycastHit(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The rigidbody is tried first so that a collider on a child object resolves to the object
    // that carries the body.
    if (Rigidbody2D* rigidbody = hit.collider->GetAttachedRigidbody(false))
        return rigidbody->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
