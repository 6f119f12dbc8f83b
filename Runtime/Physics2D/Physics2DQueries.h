#pragma once

// The query objects behind the ray, line and overlap questions of
// Physics2DManager. Each lives on the stack for one call and plays the
// solver's ray-cast or box-query callback: it filters the fixtures the world
// reports by trigger flag, game object, layer and depth, tests them and
// collects their colliders.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

class Collider2D;
class b2Fixture;

/// Where the queries' shared rules live: eligibility of a fixture, the depth
/// range and the sort by depth.
namespace Physics2DQuery
{
/// Squared segment lengths at or below this count as no segment (the float epsilon squared).
constexpr float kMinSegmentLengthSquared = 1.4210855e-14f;
/// Distances the infinite ones become, in world units.
constexpr float kInfiniteDistance = 100000.0f;
/// The closest distance at which an overlap test passes.
constexpr float kOverlapTolerance = 2.5e-5f;

/// The lowest and largest finite floats stand in for the infinite ends, and
/// the two are exchanged when the maximum is not greater than the minimum.
void NormalizeDepthRange(float& minDepth, float& maxDepth);

/// The collider of a fixture a query may report, or null: sensors only when
/// queries hit triggers, then a collider on a game object, a layer in the mask
/// and a transform z within [minDepth, maxDepth].
Collider2D* GetEligibleCollider(const b2Fixture* fixture, int layerMask, float minDepth, float maxDepth);

/// The world z of the collider's transform (0 without a transform).
float GetColliderDepth(const Collider2D* collider);

/// Sorts the colliders by the z of their transforms, ascending.
void SortCollidersByDepth(dynamic_array<Collider2D*>& colliders);

bool QueriesHitTriggers();
bool QueriesStartInColliders();

inline bool IsFiniteVector(const Vector2f& value)
{
    return IsFinite(value.x) && IsFinite(value.y);
}
inline bool IsNaN(const Vector2f& value)
{
    return value.x != value.x || value.y != value.y;
}
/// The unit vector along value, or zero for a zero vector.
Vector2f NormalizeOrZero(const Vector2f& value);

/// The end of a ray or cast of the given distance: infinite distances go
/// kInfiniteDistance far, and so does a path whose length overflows. False for
/// a path that cannot be searched or swept (NaN or infinite values).
bool RayEnd2D(const Vector2f& origin, const Vector2f& direction, float distance, Vector2f& end);
/// For an infinite distance, the hits' fractions of the kInfiniteDistance path
/// scaled to distances along it; nothing for a finite one.
void RescaleInfiniteFractions2D(RaycastHit2D* hits, size_t count, float distance);
/// Copies up to max of the hits found; the number copied.
int CopyHits2D(const dynamic_array<RaycastHit2D>& found, RaycastHit2D* hits, int max);
}

/// The colliders whose shapes contain a point.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        dynamic_array<Collider2D*>& results);
    ~OverlapPointQuery2D() override {}

    /// Clears the results, searches and sorts them by depth; their count.
    int RunQuery();
    bool ReportFixture(b2Fixture* fixture) override;

private:
    Vector2f m_Point;
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    dynamic_array<Collider2D*>& m_Results;
};

/// The colliders a circle overlaps (a circle below 1e-5 tests as a point).
class OverlapCircleQuery2D : public b2QueryCallback
{
public:
    OverlapCircleQuery2D(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth,
                         dynamic_array<Collider2D*>& results);
    ~OverlapCircleQuery2D() override {}

    int RunQuery();
    bool ReportFixture(b2Fixture* fixture) override;

private:
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    Vector2f m_Point;
    b2CircleShape m_Circle;
    b2AABB m_QueryBox;
    b2Transform m_Identity;
    dynamic_array<Collider2D*>& m_Results;
    bool m_PointMode;
};

/// The colliders an axis-aligned area overlaps.
class OverlapAreaQuery2D : public b2QueryCallback
{
public:
    OverlapAreaQuery2D(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth,
                       dynamic_array<Collider2D*>& results);
    ~OverlapAreaQuery2D() override {}

    /// Nothing is searched (0) when the area's box is not finite or has a negative extent.
    int RunQuery();
    bool ReportFixture(b2Fixture* fixture) override;

private:
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    b2PolygonShape m_Polygon;
    b2AABB m_QueryBox;
    b2Transform m_Identity;
    dynamic_array<Collider2D*>& m_Results;
};

/// The colliders a segment meets, each once at its smallest fraction, with
/// the colliders holding its start first when the start check runs.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(int layerMask, float minDepth, float maxDepth, const Vector2f& start, const Vector2f& end,
                   dynamic_array<RaycastHit2D>& results);
    ~Raycast2DQuery() override {}

    /// Adds the hits to the results (not cleared first); the results' count.
    int RunQuery(bool forceStartCheck);
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

private:
    int m_LayerMask;
    float m_MinDepth;
    float m_MaxDepth;
    Vector2f m_Start;
    Vector2f m_End;
    dynamic_array<RaycastHit2D>& m_Results;
};

/// Sorts hits by fraction, ascending.
void SortRaycastHitsByFraction(RaycastHit2D* hits, size_t count);
