// The 2D world queries through the manager, over real colliders: rays and
// lines, point, circle and area overlaps, rays from 3D and the interface's
// ray slots, circle and box casts, batched casts, bad arguments, and what the
// queries allocate.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Allocator/AllocationRequestCounters.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
const float kQueryInf = std::numeric_limits<float>::infinity();
const float kQueryNaN = std::numeric_limits<float>::quiet_NaN();
// Minus one has each bit of the mask set, so no layer is filtered out.
const int kQueryAllLayers = -1;

// Builds a polygon path from a list of corners, copied in the order given.
Polygon2D::TPath QueryTestPath(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path(kMemDynamicArray);
    path.assign(points.begin(), points.end());
    return path;
}

// The helpers below fix the layer mask, and by default the depth range, so that a test names only
// the arguments it is about. They collect hits in temporary arrays and return copies in standard
// vectors, which outlive those arrays.
class Physics2DQueryTest : public Collider2DTest
{
protected:
    void SetUp() override
    {
        Collider2DTest::SetUp();
        // Both switches are set explicitly so that each test begins with triggers visible and the
        // start check on; tests about the opposite turn them off themselves.
        settings->SetQueriesHitTriggers(true);
        settings->SetQueriesStartInColliders(true);
    }

    // The size is the full width and height, so a box of size 2 at the origin spans -1 to 1 on
    // both axes. The z of the position is the depth that queries filter and sort by.
    BoxCollider2D& Box(const char* name, const Vector3f& position, const Vector2f& size, bool trigger = false)
    {
        BoxCollider2D& box = AddCollider<BoxCollider2D>(NewObject(name, position));
        box.SetSize(size);
        if (trigger)
            box.SetIsTrigger(true);
        return box;
    }

    /// Two unit-high squares [x0, x0 + 1] and [x0 + 4, x0 + 5] around y = 0: one collider, two fixtures.
    PolygonCollider2D& TwoPieces(const char* name, float x0)
    {
        PolygonCollider2D& polygon = AddCollider<PolygonCollider2D>(NewObject(name, Vector3f(0, 0, 0)));
        polygon.GetPoly().SetPathCount(2);
        // With x0 = 2 the two paths cover x from 2 to 3 and from 6 to 7, leaving a gap of three
        // units in which a test can place something else.
        polygon.GetPoly().SetPath(0, QueryTestPath({Vector2f(x0, -0.5f), Vector2f(x0 + 1, -0.5f),
                                                    Vector2f(x0 + 1, 0.5f), Vector2f(x0, 0.5f)}));
        polygon.GetPoly().SetPath(1, QueryTestPath({Vector2f(x0 + 4, -0.5f), Vector2f(x0 + 5, -0.5f),
                                                    Vector2f(x0 + 5, 0.5f), Vector2f(x0 + 4, 0.5f)}));
        // The paths are written directly into the collider's polygon data, so the refresh comes
        // after both of them are in place.
        polygon.RefreshPoly();
        return polygon;
    }

    // The force argument asks for the check at the ray's origin even when the setting for it is
    // off.
    std::vector<RaycastHit2D> RayAll(const Vector2f& origin, const Vector2f& direction, float distance,
                                     bool force = false)
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        manager->RaycastAll(origin, direction, distance, kQueryAllLayers, -kQueryInf, kQueryInf, force, hits);
        return std::vector<RaycastHit2D>(hits.begin(), hits.end());
    }

    std::vector<Collider2D*> PointAll(const Vector2f& point, float minDepth = -kQueryInf, float maxDepth = kQueryInf)
    {
        dynamic_array<Collider2D*> found(kMemTempAlloc);
        manager->OverlapPointAll(point, kQueryAllLayers, minDepth, maxDepth, found);
        return std::vector<Collider2D*>(found.begin(), found.end());
    }

    std::vector<RaycastHit2D> CircleAll(const Vector2f& origin, float radius, const Vector2f& direction,
                                        float distance)
    {
        dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
        manager->CircleCastAll(origin, radius, direction, distance, kQueryAllLayers, -kQueryInf, kQueryInf, hits);
        return std::vector<RaycastHit2D>(hits.begin(), hits.end());
    }
};

// Box "Inside" spans -1 to 1 around the ray's origin, so the ray can only leave it, never enter
// it. Reporting it depends on a separate check of the start point, and that hit comes before those
// found along the ray.
TEST_F(Physics2DQueryTest, RayStartingInsideABoxReportsItFirstOnlyWithTheStartCheck)
{
    BoxCollider2D& inside = Box("Inside", Vector3f(0, 0, 0), Vector2f(2, 2));
    BoxCollider2D& ahead = Box("Ahead", Vector3f(5, 0, 0), Vector2f(2, 2));

    std::vector<RaycastHit2D> hits = RayAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f);
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ(&inside, hits[0].collider);
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(0.0f, hits[0].distance);
    EXPECT_EQ(Vector2f(0, 0), hits[0].centroid);
    EXPECT_EQ(Vector2f(0, 0), hits[0].point);
    // No face was crossed on the way in, so there is no surface normal to give; the reversed ray
    // direction stands in for it.
    EXPECT_EQ(Vector2f(-1, 0), hits[0].normal) << "against the ray";
    EXPECT_EQ(&ahead, hits[1].collider);
    // The near face of "Ahead" is at 5 - 1 = 4, which is 4 / 10 = 0.4 of the ray.
    EXPECT_FLOAT_EQ(0.4f, hits[1].fraction);
    EXPECT_FLOAT_EQ(4.0f, hits[1].distance);

    // Without the check a polygon's ray cast from inside misses it altogether.
    settings->SetQueriesStartInColliders(false);
    hits = RayAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(&ahead, hits[0].collider);
    hits = RayAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, true);
    ASSERT_EQ(2u, hits.size()) << "forced";
    EXPECT_EQ(&inside, hits[0].collider);
}

// A line whose ends coincide has no direction to cast along, so it acts as a point query: hits
// carry a zero normal and zero fraction, and are ordered by z because their fractions cannot rank
// them.
TEST_F(Physics2DQueryTest, ZeroLengthLineReportsTheCollidersHoldingItsPointInDepthOrder)
{
    // "Back" spans x from -1 to 1 and "Front" from -0.5 to 1.5, so both hold x = 0.2. The deeper
    // one is created first, so creation order cannot pass for depth order.
    BoxCollider2D& back = Box("Back", Vector3f(0, 0, 2), Vector2f(2, 2));
    BoxCollider2D& front = Box("Front", Vector3f(0.5f, 0, -1), Vector2f(2, 2));
    Box("Elsewhere", Vector3f(9, 0, 0), Vector2f(2, 2));

    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(2, manager->LinecastAll(Vector2f(0.2f, 0), Vector2f(0.2f, 0), kQueryAllLayers, -kQueryInf, kQueryInf,
                                      false, hits));
    EXPECT_EQ(&front, hits[0].collider);
    EXPECT_EQ(&back, hits[1].collider);
    for (const RaycastHit2D& hit : hits)
    {
        EXPECT_EQ(Vector2f(0, 0), hit.normal);
        EXPECT_EQ(Vector2f(0.2f, 0), hit.point);
        EXPECT_EQ(0.0f, hit.fraction);
    }
    RaycastHit2D one;
    // With room for a single hit the caller gets the lowest z, not just whichever collider was
    // found first.
    EXPECT_EQ(1, manager->Linecast(Vector2f(0.2f, 0), Vector2f(0.2f, 0), kQueryAllLayers, -kQueryInf, kQueryInf, false,
                                   &one, 1));
    EXPECT_EQ(&front, one.collider);

    // Hits of a zero-length line are all start hits, so switching the start check off leaves
    // nothing to report.
    settings->SetQueriesStartInColliders(false);
    hits.clear();
    EXPECT_EQ(0, manager->LinecastAll(Vector2f(0.2f, 0), Vector2f(0.2f, 0), kQueryAllLayers, -kQueryInf, kQueryInf,
                                      false, hits));
}

// The two pieces are separate fixtures of one collider, and the ray crosses both. The result must
// be merged per collider and keep the smaller fraction, whatever order the fixtures are visited
// in.
TEST_F(Physics2DQueryTest, RayThroughTwoPiecesOfOneColliderReportsItOnceAtTheNearerPiece)
{
    PolygonCollider2D& polygon = TwoPieces("Pieces", 2.0f);
    ASSERT_EQ(2, polygon.GetShapeCount());
    // From the far side as well, so that the farther piece is met first in neither order.
    for (float sign : {1.0f, -1.0f})
    {
        const Vector2f origin(sign > 0 ? 0.0f : 9.0f, 0.0f);
        const std::vector<RaycastHit2D> hits = RayAll(origin, Vector2f(sign, 0), 10.0f);
        ASSERT_EQ(1u, hits.size());
        EXPECT_EQ(&polygon, hits[0].collider);
        // Both starts are two units from the piece they face: 0 to 2 going right and 9 to 7 going
        // left. The fraction is therefore 2 / 10 either way, and only the hit point tells the two
        // apart.
        EXPECT_NEAR(sign > 0 ? 0.2f : 0.2f, hits[0].fraction, 1e-5f);
        EXPECT_NEAR(sign > 0 ? 2.0f : 7.0f, hits[0].point.x, 1e-5f);
    }
}

// The fraction is relative to the length the ray is really cast over, while the distance stays in
// world units, so the two have to be checked separately.
TEST_F(Physics2DQueryTest, InfiniteAndOverflowingDistancesFollowTheLimitRules)
{
    Box("Right", Vector3f(4.25f, 0, 0), Vector2f(2, 2));  // its face at x = 3.25
    Box("Diagonal", Vector3f(4, 4, 0), Vector2f(2, 2));    // met at (3, 4), 5 along (0.6, 0.8)
    // For the face at 3.25 a ray of length 5 gives 3.25 / 5 = 0.65, and an infinite one reports
    // the distance itself as its fraction. For 3e38 the ray is cut to 100000, so a hit 5 units
    // away gives 5 / 100000 = 0.00005.
    struct Case
    {
        Vector2f direction;
        float distance;
        float fraction;
        float hitDistance;
    } cases[] = {
        {Vector2f(1, 0), kQueryInf, 3.25f, 3.25f},
        {Vector2f(1, 0), 5.0f, 0.65f, 3.25f},
        {Vector2f(2, 0), 5.0f, 0.65f, 3.25f},  // the direction is normalised
        {Vector2f(0.6f, 0.8f), 3e38f, 0.00005f, 5.0f},  // overflow: 100000, no rescale
    };
    for (const Case& c : cases)
    {
        RaycastHit2D hit;
        ASSERT_EQ(1, manager->Raycast(Vector2f(0, 0), c.direction, c.distance, kQueryAllLayers, -kQueryInf, kQueryInf,
                                      false, &hit, 1))
            << c.distance;
        // The tolerance scales with the expected value; a fixed 1e-4 would accept zero where
        // 0.00005 is expected.
        EXPECT_NEAR(c.fraction, hit.fraction, c.fraction * 1e-4f) << c.distance;
        EXPECT_NEAR(c.hitDistance, hit.distance, 1e-3f) << c.distance;
    }
    RaycastHit2D untouched;
    // A capacity of zero is accepted: nothing is counted and the caller's hit keeps its default
    // state.
    EXPECT_EQ(0, manager->Raycast(Vector2f(0, 0), Vector2f(1, 0), 10.0f, kQueryAllLayers, -kQueryInf, kQueryInf, false,
                                  &untouched, 0));
    EXPECT_EQ(nullptr, untouched.collider);
}

// One trigger box is put before each kind of query with the setting off and then on. The setting
// is changed while the collider already exists, so it has to be read when the query runs.
TEST_F(Physics2DQueryTest, TriggersAreSeenByEveryQueryOnlyWhenQueriesHitTriggers)
{
    BoxCollider2D& trigger = Box("Trigger", Vector3f(0, 0, 0), Vector2f(2, 2), true);
    for (bool hitTriggers : {false, true})
    {
        settings->SetQueriesHitTriggers(hitTriggers);
        const size_t expected = hitTriggers ? 1u : 0u;
        // Adds the current setting to failure messages, since the same checks run twice.
        SCOPED_TRACE(hitTriggers);
        EXPECT_EQ(expected, RayAll(Vector2f(-5, 0), Vector2f(1, 0), 10.0f).size()) << "ray";
        // Starting at the box's centre goes through the start check instead of the ray cast, so
        // that path has to honour the setting as well.
        EXPECT_EQ(expected, RayAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f).size()) << "start check";
        EXPECT_EQ(expected, PointAll(Vector2f(0, 0)).size());
        // The circle reaches from x = 0.5 to 2.5 and so overlaps the box, whose right face is at x
        // = 1, although its centre lies outside.
        EXPECT_EQ(hitTriggers ? &trigger : nullptr,
                  manager->OverlapCircle(Vector2f(1.5f, 0), 1.0f, kQueryAllLayers, -kQueryInf, kQueryInf));
        EXPECT_EQ(hitTriggers ? &trigger : nullptr,
                  manager->OverlapArea(Vector2f(0.5f, 0.5f), Vector2f(3, 3), kQueryAllLayers, -kQueryInf, kQueryInf));
        EXPECT_EQ(expected, CircleAll(Vector2f(-5, 0), 0.5f, Vector2f(1, 0), 10.0f).size()) << "circle cast";
        dynamic_array<RaycastHit2D> boxHits(kMemTempAlloc);
        EXPECT_EQ((int)expected, manager->BoxCastAll(Vector2f(-5, 0), Vector2f(1, 1), 0.0f, Vector2f(1, 0), 10.0f,
                                                     kQueryAllLayers, -kQueryInf, kQueryInf, boxHits));
    }
}

TEST_F(Physics2DQueryTest, LayerMaskSelectsTheGameObjectsLayers)
{
    BoxCollider2D& box = Box("Layered", Vector3f(0, 0, 0), Vector2f(2, 2));
    // The layer is changed after the collider was made, so the queries must filter by the game
    // object's current layer.
    box.GetGameObject().SetLayer(9);
    EXPECT_EQ(nullptr, manager->OverlapPoint(Vector2f(0, 0), ~(1 << 9), -kQueryInf, kQueryInf));
    EXPECT_EQ(&box, manager->OverlapPoint(Vector2f(0, 0), 1 << 9, -kQueryInf, kQueryInf));
    RaycastHit2D hit;
    // This ray would cross the box, but the mask holds only layer 8 while the box is on layer 9.
    EXPECT_EQ(0, manager->Raycast(Vector2f(-5, 0), Vector2f(1, 0), 10.0f, 1 << 8, -kQueryInf, kQueryInf, false,
                                  &hit, 1));
}

// Depth here is the z of the collider's position. The boxes are created in the order 2, -1, 5, so
// the expected order -1, 2, 5 can come only from sorting, and the small x offsets still leave the
// origin inside each of them.
TEST_F(Physics2DQueryTest, OverlapPointSortsByDepthAndNormalisesTheDepthRange)
{
    BoxCollider2D& middle = Box("Middle", Vector3f(0, 0, 2), Vector2f(2, 2));
    BoxCollider2D& front = Box("Front", Vector3f(0.1f, 0, -1), Vector2f(2, 2));
    BoxCollider2D& back = Box("Back", Vector3f(-0.1f, 0, 5), Vector2f(2, 2));

    EXPECT_EQ(&front, manager->OverlapPoint(Vector2f(0, 0), kQueryAllLayers, -kQueryInf, kQueryInf));
    EXPECT_EQ((std::vector<Collider2D*>{&front, &middle, &back}), PointAll(Vector2f(0, 0)));
    // A range given the wrong way round is swapped, so (5, 1) selects the same boxes as (1, 5).
    // The ends belong to the range: "Back" at z = 5 is found by a range ending at 5, and (2, 2)
    // still finds "Middle".
    struct Case
    {
        float minDepth, maxDepth;
        std::vector<Collider2D*> expected;
    } cases[] = {
        {5.0f, 1.0f, {&middle, &back}},  // swapped
        {1.0f, 5.0f, {&middle, &back}},  // both ends included
        {-kQueryInf, kQueryInf, {&front, &middle, &back}},
        {kQueryInf, -kQueryInf, {&front, &middle, &back}},
        {2.0f, 2.0f, {&middle}},
        {-1.5f, 1.5f, {&front}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PointAll(Vector2f(0, 0), c.minDepth, c.maxDepth)) << c.minDepth << " " << c.maxDepth;
}

// Polygon shapes carry a thin skin around their core. A circle overlap counts it, while a point
// test looks at the core only, and a circle with a tiny radius is treated as a point.
TEST_F(Physics2DQueryTest, OverlapCircleCountsTheSkinAndPointModeDoesNot)
{
    BoxCollider2D& box = Box("Box", Vector3f(0, 0, 0), Vector2f(2, 2));  // its core face at x = 1
    // This point is 0.005 outside the core face: near enough to touch the skin, yet not inside the
    // core.
    const Vector2f outside(1.005f, 0.0f);
    EXPECT_EQ(&box, manager->OverlapCircle(outside, 1e-5f, kQueryAllLayers, -kQueryInf, kQueryInf)) << "within the skin";
    EXPECT_EQ(nullptr, manager->OverlapCircle(outside, 0.0f, kQueryAllLayers, -kQueryInf, kQueryInf)) << "point mode";
    // Just below a radius of 1e-5 the query turns into a point test, so 9e-6 misses what 1e-5
    // found above.
    EXPECT_EQ(nullptr, manager->OverlapCircle(outside, 9e-6f, kQueryAllLayers, -kQueryInf, kQueryInf)) << "point mode";
    EXPECT_EQ(nullptr, manager->OverlapPoint(outside, kQueryAllLayers, -kQueryInf, kQueryInf));
    EXPECT_EQ(&box, manager->OverlapCircle(Vector2f(0, 0), 0.0f, kQueryAllLayers, -kQueryInf, kQueryInf));
    // The circle ends at 2 - 0.98 = 1.02, beyond the skin. With a radius of 0.995 it ends at
    // 1.005, which is still short of the core but within the skin.
    EXPECT_EQ(nullptr, manager->OverlapCircle(Vector2f(2.0f, 0), 0.98f, kQueryAllLayers, -kQueryInf, kQueryInf));
    EXPECT_EQ(&box, manager->OverlapCircle(Vector2f(2.0f, 0), 0.995f, kQueryAllLayers, -kQueryInf, kQueryInf));
}

// The two points may be any pair of opposite corners; the query sorts them per axis before use, so
// the same rectangle gives the same colliders in the same order.
TEST_F(Physics2DQueryTest, OverlapAreaOrdersItsCornersAndRefusesNonFiniteOnes)
{
    BoxCollider2D& a = Box("A", Vector3f(1, 1, 1), Vector2f(1, 1));
    // Spans x from 2 to 3 and y from 2.7 to 3.7, so the area from (0, 0) to (2, 3) meets it only
    // along its left face at x = 2.
    BoxCollider2D& b = Box("B", Vector3f(2.5f, 3.2f, 0), Vector2f(1, 1));
    Box("Far", Vector3f(8, 8, 0), Vector2f(1, 1));
    dynamic_array<Collider2D*> forward(kMemTempAlloc), backward(kMemTempAlloc), mixed(kMemTempAlloc);
    ASSERT_EQ(2, manager->OverlapAreaAll(Vector2f(0, 0), Vector2f(2, 3), kQueryAllLayers, -kQueryInf, kQueryInf, forward));
    EXPECT_EQ(&b, forward[0]) << "lower z first";
    EXPECT_EQ(&a, forward[1]);
    EXPECT_EQ(2, manager->OverlapAreaAll(Vector2f(2, 3), Vector2f(0, 0), kQueryAllLayers, -kQueryInf, kQueryInf, backward));
    EXPECT_EQ(2, manager->OverlapAreaAll(Vector2f(0, 3), Vector2f(2, 0), kQueryAllLayers, -kQueryInf, kQueryInf, mixed));
    EXPECT_TRUE(std::equal(forward.begin(), forward.end(), backward.begin()));
    EXPECT_TRUE(std::equal(forward.begin(), forward.end(), mixed.begin()));
    // A flat area is still the line it is.
    EXPECT_EQ(&a, manager->OverlapArea(Vector2f(0.8f, 0), Vector2f(0.8f, 2), kQueryAllLayers, -kQueryInf, kQueryInf));

    for (const Vector2f& corner : {Vector2f(kQueryNaN, 0), Vector2f(0, kQueryNaN), Vector2f(kQueryInf, 3),
                                   Vector2f(-kQueryInf, 0)})
    {
        dynamic_array<Collider2D*> none(kMemTempAlloc);
        // An old entry is left in the array so that its emptiness afterwards shows that a refused
        // query clears the output too.
        none.push_back(&a);
        EXPECT_EQ(0, manager->OverlapAreaAll(corner, Vector2f(2, 3), kQueryAllLayers, -kQueryInf, kQueryInf, none));
        EXPECT_TRUE(none.empty());
    }
}

// A 3D ray is tested against each collider at the point where it crosses that collider's own z
// plane. Crossing the box's outline when seen from the front is not enough, and hits are ordered
// along the ray, not by z.
TEST_F(Physics2DQueryTest, RaysFrom3DMeetCollidersWhereTheyCrossTheirPlanes)
{
    BoxCollider2D& near = Box("Near", Vector3f(0, 0, 0), Vector2f(1, 1));
    BoxCollider2D& far = Box("Far", Vector3f(0, 0, 5), Vector2f(1, 1));

    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(2, manager->GetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kQueryInf, kQueryAllLayers, hits));
    EXPECT_EQ(&near, hits[0].collider);
    EXPECT_EQ(&far, hits[1].collider);
    EXPECT_FLOAT_EQ(10.0f, hits[0].fraction) << "t for an infinite distance";
    EXPECT_FLOAT_EQ(15.0f, hits[1].distance);
    // The direction has length 2 but is normalised: from z = 20 the far box is 15 units away and
    // the near one 20, so the fractions are 15 / 40 and 20 / 40.
    ASSERT_EQ(2, manager->GetRayIntersectionAll(Vector3f(0, 0, 20), Vector3f(0, 0, -2), 40.0f, kQueryAllLayers, hits));
    EXPECT_EQ(&far, hits[0].collider) << "nearest in depth first, looking back";
    EXPECT_FLOAT_EQ(15.0f / 40.0f, hits[0].fraction);
    EXPECT_FLOAT_EQ(0.5f, hits[1].fraction);

    // Tilted: both boxes at the origin are crossed in projection, but their
    // plane points (1, 0) and (1.5, 0) lie outside them; the side box holds (1, 0).
    BoxCollider2D& side = Box("Side", Vector3f(1, 0, 0), Vector2f(1, 1));
    ASSERT_EQ(1, manager->GetRayIntersectionAll(Vector3f(0, 0, -10), Normalize(Vector3f(0.1f, 0, 1)), kQueryInf,
                                                kQueryAllLayers, hits));
    EXPECT_EQ(&side, hits[0].collider);
    EXPECT_NEAR(1.0f, hits[0].point.x, 1e-5f);
    // The ray has moved 10 in z and 1 in x by then, and the distance is measured along it in 3D.
    EXPECT_NEAR(std::sqrt(100.0f + 1.0f), hits[0].distance, 1e-4f);
    ASSERT_EQ(1, manager->GetRayIntersectionAll(Vector3f(0, 0, -10), Normalize(Vector3f(0.04f, 0, 1)), kQueryInf,
                                                kQueryAllLayers, hits));
    EXPECT_EQ(&near, hits[0].collider) << "plane point (0.4, 0) inside, (0.6, 0) outside the far box";

    EXPECT_EQ(0, manager->GetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(1, 0, 0), kQueryInf, kQueryAllLayers, hits))
        << "parallel to the plane";
    // A z component this small counts as parallel, even though the ray starts in the near box's
    // own plane and inside its outline.
    EXPECT_EQ(0, manager->GetRayIntersectionAll(Vector3f(0, 0, 0), Vector3f(1, 0, 1e-7f), 5.0f, kQueryAllLayers, hits));
    RaycastHit2D none;
    EXPECT_EQ(0, manager->GetRayIntersection(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kQueryInf, kQueryAllLayers, &none, 0));
}

// The same ray query is reached here through the module interface, which fills a single hit and
// answers true or false. A second slot maps a hit to the game object it is reported for.
TEST_F(Physics2DQueryTest, InterfaceSlotsAnswerTheFirstIntersectionAndItsGameObject)
{
    Orvel::GameObject& parent = NewObject("Body", Vector3f(3, 0, 0));
    Rigidbody2D& body = AddRigidbody(parent);
    Orvel::GameObject& child = NewObject("Child", Vector3f(3, 0, 2), &parent.GetComponentTransform());
    BoxCollider2D& childBox = AddCollider<BoxCollider2D>(child);
    BoxCollider2D& plain = Box("Plain", Vector3f(0, 0, 0), Vector2f(1, 1));
    // The child has no rigidbody of its own and its collider belongs to the parent's body; the
    // mapping checked further down rests on this.
    ASSERT_EQ(&body, childBox.GetAttachedRigidbody(false));

    IPhysics2D* physics = GetIPhysics2D();
    // The manager itself implements the interface, so both ways lead to the same world.
    ASSERT_EQ(static_cast<IPhysics2D*>(manager), physics);
    RaycastHit2D hit;
    ASSERT_TRUE(physics->Raycast(Ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1)), kQueryInf, kQueryAllLayers, hit));
    EXPECT_EQ(&plain, hit.collider);
    EXPECT_FLOAT_EQ(10.0f, hit.distance);
    // Without a rigidbody the hit maps to the collider's own game object.
    EXPECT_EQ(&plain.GetGameObject(), physics->GetGameObjectForRaycastHit(hit));
    ASSERT_TRUE(physics->Raycast(Ray(Vector3f(3, 0, -10), Vector3f(0, 0, 1)), 100.0f, kQueryAllLayers, hit));
    EXPECT_EQ(&childBox, hit.collider);
    // From z = -10 to the child at z = 2 is 12 units, or 12 / 100 of the ray.
    EXPECT_FLOAT_EQ(0.12f, hit.fraction);
    EXPECT_EQ(&parent, physics->GetGameObjectForRaycastHit(hit)) << "the rigidbody's game object";
    EXPECT_FALSE(physics->Raycast(Ray(Vector3f(8, 0, -10), Vector3f(0, 0, 1)), kQueryInf, kQueryAllLayers, hit));
    // A hit with no collider has no game object, and asking for one gives null.
    EXPECT_EQ(nullptr, physics->GetGameObjectForRaycastHit(RaycastHit2D()));
}

TEST_F(Physics2DQueryTest, InterfaceRayMissesInAWorldWithoutCollidersAndHitsOnceOneIsThere)
{
    // The mouse events cast this ray every frame, mostly through worlds
    // without a single 2D collider: the answer follows what the world holds
    // as colliders come, are disabled, come back and go.
    IPhysics2D* physics = GetIPhysics2D();
    const Ray ray(Vector3f(0, 0, -10), Vector3f(0, 0, 1));
    RaycastHit2D hit;
    // The hit starts with an address that is not a collider. Only the return value says whether
    // the hit means anything, so the test reads the collider only after a call that returned true.
    hit.collider = reinterpret_cast<Collider2D*>(&hit);
    EXPECT_FALSE(physics->Raycast(ray, kQueryInf, kQueryAllLayers, hit)) << "no collider at all";
    EXPECT_EQ(0, manager->GetRayIntersection(ray.GetOrigin(), ray.GetDirection(), kQueryInf, kQueryAllLayers, &hit, 1));

    BoxCollider2D& box = Box("Lone", Vector3f(0, 0, 0), Vector2f(1, 1));
    ASSERT_TRUE(physics->Raycast(ray, kQueryInf, kQueryAllLayers, hit)) << "the first collider is seen at once";
    EXPECT_EQ(&box, hit.collider);
    EXPECT_FLOAT_EQ(10.0f, hit.distance);

    box.SetEnabled(false);
    EXPECT_FALSE(physics->Raycast(ray, kQueryInf, kQueryAllLayers, hit)) << "its only collider disabled";
    box.SetEnabled(true);
    ASSERT_TRUE(physics->Raycast(ray, kQueryInf, kQueryAllLayers, hit)) << "enabled again";
    EXPECT_EQ(&box, hit.collider);

    // The collider stays enabled this time; its game object's state alone must take it out of the
    // query and bring it back.
    box.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_FALSE(physics->Raycast(ray, kQueryInf, kQueryAllLayers, hit)) << "its game object inactive";
    box.GetGameObject().Activate();
    ASSERT_TRUE(physics->Raycast(ray, kQueryInf, kQueryAllLayers, hit));
    EXPECT_EQ(&box, hit.collider);
}

// The swept circle stops slightly inside the skins, not exactly at the faces, so the expected
// values are derived from the shapes' radii and given small tolerances.
TEST_F(Physics2DQueryTest, CircleCastStopsAtTheSkinOfABoxFace)
{
    BoxCollider2D& box = Box("Wall", Vector3f(5, 0, 0), Vector2f(2, 2));  // core face at x = 4
    RaycastHit2D hit;
    ASSERT_EQ(1, manager->CircleCast(Vector2f(0, 0), 0.5f, Vector2f(1, 0), 10.0f, kQueryAllLayers, -kQueryInf, kQueryInf,
                                     &hit, 1));
    EXPECT_EQ(&box, hit.collider);
    // The centre stops 0.495 short of the core face: radius 0.5 plus the box's skin of 0.01, less
    // the 0.015 that Box2D's time of impact lets the two sink into each other.
    EXPECT_NEAR(4.0f - 0.495f, hit.centroid.x, 0.00125f);
    EXPECT_NEAR(0.0f, hit.centroid.y, 1e-5f);
    // The sweep starts at x = 0 and runs along +x, so the centre's x is also the distance
    // travelled.
    EXPECT_NEAR(hit.centroid.x, hit.distance, 1e-5f);
    EXPECT_NEAR(hit.distance / 10.0f, hit.fraction, 1e-6f);
    EXPECT_NEAR(-1.0f, hit.normal.x, 1e-4f);
    EXPECT_NEAR(0.0f, hit.normal.y, 1e-4f);
    // The contact point lies between the box's skin at 4 - 0.01 = 3.99 and the front of the
    // stopped circle at 3.505 + 0.5 = 4.005.
    EXPECT_GE(hit.point.x, 3.99f);
    EXPECT_LE(hit.point.x, 4.005f);

    // The same towards the circle's side of an edge, and with an infinite distance.
    RaycastHit2D far;
    ASSERT_EQ(1, manager->CircleCast(Vector2f(0, 0), 0.5f, Vector2f(1, 0), kQueryInf, kQueryAllLayers, -kQueryInf,
                                     kQueryInf, &far, 1));
    // An infinite cast reports its fraction in world units, so it is compared with the distance of
    // the finite cast, not with its fraction.
    EXPECT_NEAR(hit.distance, far.fraction, 0.01f) << "fractions become distances";
}

// Turned by 90 degrees the 4 by 1 box is 1 wide and 4 tall, reaching y = 2. "Low" covers 1.8 to
// 2.0 and is hit; "High" begins at 2.2 and is passed.
TEST_F(Physics2DQueryTest, BoxCastTurnedByNinetyDegreesSweepsATallBox)
{
    BoxCollider2D& low = Box("Low", Vector3f(5, 1.9f, 0), Vector2f(0.2f, 0.2f));
    Box("High", Vector3f(5, 2.3f, 0), Vector2f(0.2f, 0.2f));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(1, manager->BoxCastAll(Vector2f(0, 0), Vector2f(4, 1), 90.0f, Vector2f(1, 0), 10.0f, kQueryAllLayers,
                                     -kQueryInf, kQueryInf, hits));
    EXPECT_EQ(&low, hits[0].collider);
    EXPECT_NEAR(-1.0f, hits[0].normal.x, 1e-4f);
    // Half a width (0.5) and the two skins short of the post's face at x = 4.9.
    EXPECT_NEAR(4.9f - 0.5f - 0.02f + 0.015f, hits[0].centroid.x, 0.00125f);
    // Unturned the same box is 4 wide and 1 tall: both posts are missed.
    EXPECT_EQ(0, manager->BoxCastAll(Vector2f(0, 0), Vector2f(4, 1), 0.0f, Vector2f(1, 0), 10.0f, kQueryAllLayers,
                                     -kQueryInf, kQueryInf, hits));
}

TEST_F(Physics2DQueryTest, CastStartingOverlappedIsReportedAtTheStartOnlyWithTheStartCheck)
{
    // The box spans x from -0.3 to 0.7, so a circle or box of unit width centred on the origin
    // overlaps it before moving.
    BoxCollider2D& box = Box("Box", Vector3f(0.2f, 0, 0), Vector2f(1, 1));
    std::vector<RaycastHit2D> hits = CircleAll(Vector2f(0, 0), 0.5f, Vector2f(1, 0), 10.0f);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(&box, hits[0].collider);
    EXPECT_EQ(0.0f, hits[0].fraction);
    EXPECT_EQ(0.0f, hits[0].distance);
    EXPECT_EQ(Vector2f(0, 0), hits[0].centroid);

    settings->SetQueriesStartInColliders(false);
    // With the check off the overlapped box is dropped altogether: it does not come back as a hit
    // further along the sweep.
    EXPECT_TRUE(CircleAll(Vector2f(0, 0), 0.5f, Vector2f(1, 0), 10.0f).empty());
    dynamic_array<RaycastHit2D> boxHits(kMemTempAlloc);
    // A turned box moving in another direction obeys the same rule, so it is not tied to circles
    // or to the x axis.
    EXPECT_EQ(0, manager->BoxCastAll(Vector2f(0, 0), Vector2f(1, 1), 30.0f, Vector2f(0, 1), 10.0f, kQueryAllLayers,
                                     -kQueryInf, kQueryInf, boxHits));
}

// Along the sweep lie the first piece at x = 2, the ball at 4, the second piece at 6 and the wall
// at 8.5. The second piece lies between the ball and the wall but must not add a fourth hit, since
// its collider was already met.
TEST_F(Physics2DQueryTest, CastsReportEachColliderOnceInIncreasingFraction)
{
    PolygonCollider2D& pieces = TwoPieces("Pieces", 2.0f);  // pieces at x 2..3 and 6..7
    BoxCollider2D& wall = Box("Wall", Vector3f(9, 0, 0), Vector2f(1, 4));
    CircleCollider2D& ball = AddCollider<CircleCollider2D>(NewObject("Ball", Vector3f(4.5f, 0, 0)));
    ball.SetRadius(0.5f);

    const std::vector<RaycastHit2D> hits = CircleAll(Vector2f(0, 0), 0.25f, Vector2f(1, 0), 20.0f);
    ASSERT_EQ(3u, hits.size());
    EXPECT_EQ(&pieces, hits[0].collider);
    // The circle's front touches x = 2 when its centre has moved 1.75, so the fraction is about
    // 1.75 / 20 = 0.0875.
    EXPECT_NEAR((2.0f - 0.25f) / 20.0f, hits[0].fraction, 0.001f) << "the nearer piece";
    EXPECT_EQ(&ball, hits[1].collider);
    EXPECT_EQ(&wall, hits[2].collider);
    EXPECT_LT(hits[0].fraction, hits[1].fraction);
    EXPECT_LT(hits[1].fraction, hits[2].fraction);
    for (const RaycastHit2D& hit : hits)
        EXPECT_NEAR(-1.0f, hit.normal.x, 1e-3f);

    // A box cast back from between the wall and the pieces meets the farther piece first.
    dynamic_array<RaycastHit2D> back(kMemTempAlloc);
    // The box covers 7.75 to 8.25 at the start, clear of the wall's face at 8.5, and moves away
    // from it, so only two colliders can be hit.
    ASSERT_EQ(2, manager->BoxCastAll(Vector2f(8, 0), Vector2f(0.5f, 0.5f), 0.0f, Vector2f(-1, 0), 20.0f, kQueryAllLayers,
                                     -kQueryInf, kQueryInf, back));
    EXPECT_EQ(&pieces, back[0].collider);
    // From its left side at 7.75 to the piece's right face at 7 is 0.75, which gives 0.75 / 20 =
    // 0.0375.
    EXPECT_NEAR((8.0f - 0.25f - 7.0f) / 20.0f, back[0].fraction, 0.002f);
    EXPECT_NEAR(1.0f, back[0].normal.x, 1e-3f);
    EXPECT_EQ(&ball, back[1].collider);
}

// Each batched ray yields at most one result, packed from the front of the caller's array. The
// first and third rays meet "Still", the second meets the collider on the moving body.
TEST_F(Physics2DQueryTest, BatchIntersectCastsEveryRayWithinLimitAndRoom)
{
    Orvel::GameObject& moving = NewObject("Moving", Vector3f(0, 5, 0));
    Rigidbody2D& body = AddRigidbody(moving);
    BoxCollider2D& onBody = AddCollider<BoxCollider2D>(moving);
    BoxCollider2D& still = Box("Still", Vector3f(0, 0, 0), Vector2f(1, 1));

    dynamic_array<BatchedRaycast, 4> rays(kMemTempAlloc);
    rays.push_back(BatchedRaycast{7, Vector3f(-5, 0, 0), Vector3f(5, 0, 3), 0.1f});
    rays.push_back(BatchedRaycast{8, Vector3f(-5, 5, 0), Vector3f(5, 5, 0), 0.1f});
    rays.push_back(BatchedRaycast{9, Vector3f(-5, 0.2f, 0), Vector3f(5, 0.2f, 0), 0.1f});
    // The number written is the smallest of limit + 1, the room and the three hits: limit 0 still
    // gives one result and limit 1 gives two. A negative limit sets no bound, and no room gives
    // none.
    struct Case
    {
        int limit;
        size_t room;
        int written;
    } cases[] = {{0, 3, 1}, {1, 3, 2}, {2, 3, 3}, {10, 3, 3}, {-1, 3, 3}, {10, 1, 1}, {10, 2, 2}, {10, 0, 0}};
    for (const Case& c : cases)
    {
        dynamic_array<BatchedRaycastResult, 4> results(c.room, BatchedRaycastResult(), kMemTempAlloc);
        EXPECT_EQ(c.written, manager->BatchIntersect(rays, results, ~0u, c.limit)) << c.limit << " " << c.room;
        // The array is filled in place and never resized; only the returned count tells how many
        // entries are valid.
        EXPECT_EQ(c.room, results.size());
    }

    dynamic_array<BatchedRaycastResult, 4> results(3, BatchedRaycastResult(), kMemTempAlloc);
    ASSERT_EQ(3, manager->BatchIntersect(rays, results, ~0u, 10));
    // The ray's own first value, 7 here, is not what comes back; callers must look results up by
    // position in the batch.
    EXPECT_EQ(0u, results[0].rayIndex) << "the position in the batch";
    EXPECT_EQ(1u, results[1].rayIndex);
    EXPECT_EQ(still.GetInstanceID(), results[0].colliderInstanceID);
    // A collider without a rigidbody is reported under its own instance ID in the body field too.
    EXPECT_EQ(still.GetInstanceID(), results[0].bodyInstanceID);
    EXPECT_EQ(onBody.GetInstanceID(), results[1].colliderInstanceID);
    EXPECT_EQ(body.GetInstanceID(), results[1].bodyInstanceID);
    // The 2D cast knows no depth, so the z of the ray's end is used for the point, although this
    // ray begins at z = 0.
    EXPECT_EQ(3.0f, results[0].point.z) << "the ray's end depth";
    EXPECT_EQ(0.0f, results[0].normal.z);
    EXPECT_NEAR(-1.0f, results[0].normal.x, 1e-4f);
    // The manifold point lies midway between the box's skin and the circle
    // (-0.5025); the result moves it out along the normal by one more skin.
    EXPECT_NEAR(-0.5125f, results[0].point.x, 0.002f);

    // Rays too thin to cast, and a mask that leaves out every layer.
    dynamic_array<BatchedRaycast, 4> thin(kMemTempAlloc);
    // Both rays run through "Still", so the zero below is due to their thickness and not to a
    // miss.
    thin.push_back(BatchedRaycast{0, Vector3f(-5, 0, 0), Vector3f(5, 0, 0), 0.0001f});
    thin.push_back(BatchedRaycast{1, Vector3f(-5, 0, 0), Vector3f(5, 0, 0), 0.0f});
    EXPECT_EQ(0, manager->BatchIntersect(thin, results, ~0u, 10));
    EXPECT_EQ(0, manager->BatchIntersect(rays, results, 0u, 10));
}

// Each case spoils one argument, or a few, of a call aimed at the box; what is left must not
// produce a hit, whichever argument is bad.
TEST_F(Physics2DQueryTest, NonFiniteAndDegenerateArgumentsGiveNoResults)
{
    Box("Box", Vector3f(0, 0, 0), Vector2f(2, 2));
    // From o along x a ray of length 10 would meet the box's face at x = -1, so a count of zero
    // comes from the bad argument and not from bad aim.
    const Vector2f nan2(kQueryNaN, 0), inf2(kQueryInf, 0), o(-5, 0), x(1, 0);
    RaycastHit2D hit;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    const int all = kQueryAllLayers;
    // The queries run while this table is being built, in the order written; the loop below only
    // compares the counts they returned.
    struct Case
    {
        const char* what;
        int count;
    } cases[] = {
        {"ray NaN origin", manager->Raycast(nan2, x, 10, all, -kQueryInf, kQueryInf, false, &hit, 1)},
        {"ray infinite origin", manager->Raycast(inf2, x, 10, all, -kQueryInf, kQueryInf, false, &hit, 1)},
        {"ray NaN direction", manager->Raycast(o, nan2, 10, all, -kQueryInf, kQueryInf, false, &hit, 1)},
        {"ray infinite direction", manager->Raycast(o, inf2, 10, all, -kQueryInf, kQueryInf, false, &hit, 1)},
        {"ray NaN distance", manager->Raycast(o, x, kQueryNaN, all, -kQueryInf, kQueryInf, false, &hit, 1)},
        {"ray NaN depth", manager->Raycast(o, x, 10, all, kQueryNaN, kQueryInf, false, &hit, 1)},
        {"ray all NaN", manager->RaycastAll(nan2, nan2, kQueryNaN, all, -kQueryInf, kQueryInf, true, hits)},
        {"line NaN end", manager->Linecast(o, nan2, all, -kQueryInf, kQueryInf, false, &hit, 1)},
        {"line infinite start", manager->LinecastAll(inf2, o, all, -kQueryInf, kQueryInf, true, hits)},
        {"point NaN", manager->OverlapPointAll(nan2, all, -kQueryInf, kQueryInf, found)},
        {"circle NaN radius", manager->OverlapCircleAll(Vector2f(0, 0), kQueryNaN, all, -kQueryInf, kQueryInf, found)},
        {"circle cast NaN origin",
         manager->CircleCast(nan2, 0.5f, x, 10, all, -kQueryInf, kQueryInf, &hit, 1)},
        {"circle cast NaN radius", manager->CircleCast(o, kQueryNaN, x, 10, all, -kQueryInf, kQueryInf, &hit, 1)},
        {"circle cast thin", manager->CircleCast(o, 0.0001f, x, 10, all, -kQueryInf, kQueryInf, &hit, 1)},
        {"circle cast no room", manager->CircleCast(o, 0.5f, x, 10, all, -kQueryInf, kQueryInf, &hit, 0)},
        {"circle cast NaN distance",
         manager->CircleCastAll(o, 0.5f, x, kQueryNaN, all, -kQueryInf, kQueryInf, hits)},
        {"box cast NaN angle",
         manager->BoxCast(o, Vector2f(1, 1), kQueryNaN, x, 10, all, -kQueryInf, kQueryInf, &hit, 1)},
        {"box cast NaN size",
         manager->BoxCast(o, Vector2f(kQueryNaN, 1), 0, x, 10, all, -kQueryInf, kQueryInf, &hit, 1)},
        {"box cast thin", manager->BoxCast(o, Vector2f(1, 0.0001f), 0, x, 10, all, -kQueryInf, kQueryInf, &hit, 1)},
        {"box cast negative", manager->BoxCastAll(o, Vector2f(-1, 1), 0, x, 10, all, -kQueryInf, kQueryInf, hits)},
        {"box cast NaN direction",
         manager->BoxCastAll(o, Vector2f(1, 1), 0, nan2, 10, all, -kQueryInf, kQueryInf, hits)},
        {"3D NaN origin", manager->GetRayIntersectionAll(Vector3f(kQueryNaN, 0, -10), Vector3f(0, 0, 1), 20, all, hits)},
        {"3D NaN distance", manager->GetRayIntersectionAll(Vector3f(0, 0, -10), Vector3f(0, 0, 1), kQueryNaN, all, hits)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(0, c.count) << c.what;
    // The single-hit calls above share this one variable, so one look at the end covers them
    // together.
    EXPECT_EQ(nullptr, hit.collider) << "no hit was written";
}

// Allocation requests are counted per memory label around each query. Temporary memory is free to
// use; any other label must be named by the check, otherwise a change in its count fails the test.
TEST_F(Physics2DQueryTest, QueriesAllocateOnlyTheirTemporaryAndOwnMemory)
{
    Box("Box", Vector3f(0, 0, 0), Vector2f(2, 2));
    Box("Deep", Vector3f(0, 0, 3), Vector2f(2, 2));
    TwoPieces("Pieces", 3.0f);
    settings->SetQueriesStartInColliders(true);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    hits.reserve(64);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    found.reserve(64);
    RaycastHit2D buffer[4];
    dynamic_array<BatchedRaycast, 4> rays(kMemTempAlloc);
    rays.push_back(BatchedRaycast{0, Vector3f(-5, 0, 0), Vector3f(9, 0, 0), 0.2f});
    dynamic_array<BatchedRaycastResult, 4> results(1, BatchedRaycastResult(), kMemTempAlloc);

    // One slot more than the label count, because the loops below also read the index
    // kMemLabelCount itself.
    typedef std::array<uint64_t, kMemLabelCount + 1> LabelCounts;
    auto countsNow = [](LabelCounts& counts) {
        for (int label = 0; label <= kMemLabelCount; ++label)
            counts[label] = GetThreadAllocationRequestCountOfLabel(label);
    };
    // Snapshots the counters, runs the query and compares label by label. The snapshots are arrays
    // on the stack and the output arrays are made beforehand, so neither adds requests between the
    // two readings.
    auto check = [&](const char* what, std::initializer_list<int> allowed, const auto& query) {
        LabelCounts before, after;
        countsNow(before);
        query();
        countsNow(after);
        for (int label = 0; label <= kMemLabelCount; ++label)
        {
            // Temporary memory and the labels allowed by the caller may change; an allowed label
            // is not required to.
            if (label == kMemTempAlloc || std::find(allowed.begin(), allowed.end(), label) != allowed.end())
                continue;
            EXPECT_EQ(before[label], after[label]) << what << ": label " << label;
        }
    };
    const Vector2f o(0, 0), x(1, 0);
    // The origin lies inside both boxes and the ray goes on through both pieces of the polygon, so
    // the start check, sorting and merging per collider all have work to do while the requests are
    // counted.
    check("RaycastAll", {}, [&] { manager->RaycastAll(o, x, kQueryInf, -1, -kQueryInf, kQueryInf, true, hits); });
    check("Raycast", {}, [&] { manager->Raycast(o, x, 20, -1, -kQueryInf, kQueryInf, true, buffer, 4); });
    check("Linecast", {}, [&] { manager->Linecast(o, Vector2f(9, 0), -1, -kQueryInf, kQueryInf, true, buffer, 4); });
    check("OverlapPoint", {}, [&] { manager->OverlapPoint(o, -1, -kQueryInf, kQueryInf); });
    check("OverlapPointAll", {}, [&] { manager->OverlapPointAll(o, -1, -kQueryInf, kQueryInf, found); });
    check("OverlapCircleAll", {}, [&] { manager->OverlapCircleAll(o, 4, -1, -kQueryInf, kQueryInf, found); });
    check("OverlapAreaAll", {}, [&] { manager->OverlapAreaAll(o, Vector2f(9, 1), -1, -kQueryInf, kQueryInf, found); });
    check("GetRayIntersectionAll", {},
          [&] { manager->GetRayIntersectionAll(Vector3f(0, 0, -9), Vector3f(0, 0, 1), kQueryInf, -1, hits); });
    // The sweeping queries may additionally request memory under these two labels, which the ray
    // and overlap queries above may not.
    const std::initializer_list<int> castLabels = {kMemDynamicArray, kMemPhysics2D};
    check("CircleCastAll", castLabels,
          [&] { manager->CircleCastAll(o, 0.5f, x, 20, -1, -kQueryInf, kQueryInf, hits); });
    check("BoxCast", castLabels,
          [&] { manager->BoxCast(o, Vector2f(1, 1), 10, x, 20, -1, -kQueryInf, kQueryInf, buffer, 4); });
    check("BatchIntersect", castLabels, [&] { manager->BatchIntersect(rays, results, ~0u, 0); });
    // Confirms that the batch query measured above really finds a collider, so its count was not
    // taken on an empty run; limit 0 allows exactly this one result.
    EXPECT_EQ(1, manager->BatchIntersect(rays, results, ~0u, 0));
}
}
