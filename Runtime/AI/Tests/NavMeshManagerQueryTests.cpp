// The manager's queries on small maps (one unit per cell, y 0): rays along the
// surface, sampling, distance to walls, polygon paths and their corners, and
// the triangulation of the whole mesh. None of them logs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// Failed queries put infinity into the position and the distance, where no real hit can have it.
const float kQueryInf = std::numeric_limits<float>::infinity();
const std::vector<std::string> kQueryRoom = { "........", "........", "........", "........" };
/// A wall row at z 2 to 3 with the open rows 0, 1, 3 and 4 on either side.
const std::vector<std::string> kQueryUnreachable = { "......", "......", "######", "......", "......" };
/// A route that bends twice.
const std::vector<std::string> kQuerySRoute = { "........", "#######.", "........", ".#######", "........" };

class NavMeshManagerQueryTest : public NavComponentTest
{
protected:
    // The tests pass the same hit from query to query, so these values show that a failing query
    // overwrites the earlier result instead of leaving it in place.
    static void ExpectInvalid(const NavMeshHit& hit, const char* what)
    {
        EXPECT_EQ(kQueryInf, hit.position.x) << what;
        EXPECT_EQ(kQueryInf, hit.distance) << what;
        EXPECT_EQ(0u, hit.mask) << what;
        EXPECT_EQ(0, hit.hit) << what;
    }

    // No test changes it, so all queries here run with a filter as constructed.
    dtQueryFilter filter;
};

TEST_F(NavMeshManagerQueryTest, WithoutAMeshEveryQueryFailsSoftly)
{
    LogCapture log;
    NavMeshHit hit;
    EXPECT_FALSE(manager->Raycast(&hit, Vector3f(1, 0, 1), Vector3f(2, 0, 1), filter));
    ExpectInvalid(hit, "ray");
    EXPECT_FALSE(manager->SamplePosition(&hit, Vector3f(1, 0, 1), filter, 2.0f));
    ExpectInvalid(hit, "sample");
    EXPECT_FALSE(manager->DistanceToEdge(&hit, Vector3f(1, 0, 1), filter));
    ExpectInvalid(hit, "edge");
    NavMeshPath path;
    // Without a mesh the path is marked invalid. That differs from a non-finite point on a loaded
    // mesh, which leaves the path untouched.
    EXPECT_EQ(0, manager->CalculatePolygonPath(&path, Vector3f(1, 0, 1), Vector3f(2, 0, 1), filter));
    EXPECT_EQ(kPathInvalid, path.m_Status);
    Vector3f corners[4];
    EXPECT_EQ(0, manager->CalculatePathCorners(corners, 4, path));
    NavMeshManager::Triangulation triangulation;
    manager->Triangulate(triangulation);
    EXPECT_TRUE(triangulation.vertices.empty());
    EXPECT_EQ(0, log.Count(""));
}

// A ray returns true when something stops it. In this map row 0 is open from z 0 to 1, and row 1
// is wall from z 1 to 2 except for its last cell.
TEST_F(NavMeshManagerQueryTest, Raycasts)
{
    LoadMap(kQuerySRoute);
    NavMeshHit hit;
    // Within the open row: nothing stops the ray.
    EXPECT_FALSE(manager->Raycast(&hit, Vector3f(1.2f, 0, 0.5f), Vector3f(1.8f, 0, 0.5f), filter));
    EXPECT_NEAR(0.6f, hit.distance, 1e-4f);
    EXPECT_EQ(0, hit.hit);
    EXPECT_EQ(1u, hit.mask);
    EXPECT_NEAR(1.8f, hit.position.x, 1e-4f);
    // Into the wall row: stopped at its border, where no polygon lies behind.
    EXPECT_TRUE(manager->Raycast(&hit, Vector3f(3.5f, 0, 0.25f), Vector3f(3.5f, 0, 1.75f), filter));
    EXPECT_NEAR(3.5f, hit.position.x, 1e-4f);
    // Starting at z 0.25, the ray meets the wall's border at z 1, so it has travelled 0.75. The
    // normal points back along -z, towards the start.
    EXPECT_NEAR(1.0f, hit.position.z, 1e-4f);
    EXPECT_NEAR(0.75f, hit.distance, 1e-4f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-4f);
    EXPECT_EQ(0.0f, hit.normal.y);
    EXPECT_EQ(0u, hit.mask);
    EXPECT_EQ(1, hit.hit);
    // Far from the mesh, and not finite.
    EXPECT_FALSE(manager->Raycast(&hit, Vector3f(50, 0, 50), Vector3f(51, 0, 50), filter));
    // The return value is false, just as for a ray with a clear way. Only the infinite distance
    // tells a caller that there was no ray at all.
    ExpectInvalid(hit, "off the mesh");
    EXPECT_FALSE(manager->Raycast(&hit, Vector3f(NAN, 0, 0.5f), Vector3f(1, 0, 0.5f), filter));
    ExpectInvalid(hit, "NaN");
}

TEST_F(NavMeshManagerQueryTest, SamplesAndEdges)
{
    LoadMap(kQueryRoom);
    NavMeshHit hit;
    // The point hangs one unit above the floor, so the nearest point is straight below it at
    // distance 1. That lies within the limit of 2 but not within the 0.5 tried next.
    EXPECT_TRUE(manager->SamplePosition(&hit, Vector3f(3.2f, 1, 1.1f), filter, 2.0f));
    EXPECT_NEAR(3.2f, hit.position.x, 1e-4f);
    EXPECT_NEAR(0.0f, hit.position.y, 1e-4f);
    EXPECT_NEAR(1.1f, hit.position.z, 1e-4f);
    EXPECT_NEAR(1.0f, hit.distance, 1e-4f);
    EXPECT_EQ(1u, hit.mask);
    EXPECT_EQ(1, hit.hit);
    EXPECT_FALSE(manager->SamplePosition(&hit, Vector3f(3.2f, 1, 1.1f), filter, 0.5f));
    ExpectInvalid(hit, "too far");

    // The border at z 0 is 0.75 away and the one at x 0 is 1.5 away, so the nearer one gives the
    // result.
    EXPECT_TRUE(manager->DistanceToEdge(&hit, Vector3f(1.5f, 0, 0.75f), filter));
    EXPECT_NEAR(0.75f, hit.distance, 1e-4f);
    EXPECT_NEAR(0.0f, hit.position.z, 1e-4f);
    EXPECT_EQ(1, hit.hit);
    EXPECT_FALSE(manager->DistanceToEdge(&hit, Vector3f(50, 0, 50), filter));
    ExpectInvalid(hit, "edge off the mesh");

    dtPolygonRef ref = 0;
    Vector3f mapped;
    // The fourth argument is the reach of the search along each axis: 0.5 above the floor is
    // within 1, while (20, 0, 20) is far outside the room.
    EXPECT_TRUE(manager->MapPosition(&ref, &mapped, Vector3f(2.5f, 0.5f, 2.5f), Vector3f(1, 1, 1), filter));
    EXPECT_NE(0u, ref);
    EXPECT_NEAR(0.0f, mapped.y, 1e-4f);
    EXPECT_FALSE(manager->MapPosition(&ref, &mapped, Vector3f(20, 0, 20), Vector3f(1, 1, 1), filter));
}

TEST_F(NavMeshManagerQueryTest, PolygonPathsAndCorners)
{
    LoadMap(kQuerySRoute);
    NavMeshPath path;
    const int count = manager->CalculatePolygonPath(&path, Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 4.5f), filter);
    ASSERT_GT(count, 0);
    EXPECT_EQ(kPathComplete, path.m_Status);
    EXPECT_EQ(count, path.GetPolygonCount());
    // Storage for the polygons grows in blocks of 32.
    EXPECT_EQ(0u, path.m_Polygons.capacity() % 32);
    EXPECT_NE(0u, path.m_TimeStamp);
    Vector3f corners[8];
    const int cornerCount = manager->CalculatePathCorners(corners, 8, path);
    // The route runs along row 0, through the gap at x 7, back along row 2, through the gap at x 0
    // and into row 4. Start, end and at least one turn make three corners or more.
    ASSERT_GE(cornerCount, 3);
    EXPECT_NEAR(0.5f, corners[0].z, 1e-4f);
    EXPECT_NEAR(4.5f, corners[cornerCount - 1].z, 1e-4f);
    EXPECT_NEAR(0.5f, corners[cornerCount - 1].x, 1e-4f);
    // One corner is too little room for a start and an end, so nothing is returned.
    EXPECT_EQ(0, manager->CalculatePathCorners(corners, 1, path));

    // A non-finite point leaves the path as it was.
    const std::vector<dtPolygonRef> before(path.m_Polygons.begin(), path.m_Polygons.end());
    // A single NaN, here in y alone, is enough for the refusal.
    EXPECT_EQ(0, manager->CalculatePolygonPath(&path, Vector3f(0.5f, NAN, 0.5f), Vector3f(1, 0, 1), filter));
    EXPECT_EQ(kPathComplete, path.m_Status);
    EXPECT_EQ(before, std::vector<dtPolygonRef>(path.m_Polygons.begin(), path.m_Polygons.end()));
}

TEST_F(NavMeshManagerQueryTest, UnreachableGoalGivesAPartialPath)
{
    LoadMap(kQueryUnreachable);
    NavMeshPath path;
    // The count is positive although the goal is cut off; only m_Status tells a partial path from
    // a complete one.
    const int count = manager->CalculatePolygonPath(&path, Vector3f(1.5f, 0, 0.5f), Vector3f(4.5f, 0, 3.5f), filter);
    EXPECT_GT(count, 0);
    EXPECT_EQ(kPathPartial, path.m_Status);
    EXPECT_NEAR(4.5f, path.m_TargetPosition.x, 1e-4f);
    // The goal at z 3.5 lies behind the wall from z 2 to 3. The path ends at the reachable point
    // nearest to it: the same x, on the near border at z 2.
    EXPECT_NEAR(2.0f, path.m_TargetPosition.z, 1e-4f);
}

TEST_F(NavMeshManagerQueryTest, TriangulationCoversEveryTile)
{
    NavMeshData& first = MakeData(kQueryRoom, 4);
    NavMeshData& second = MakeData(kQuerySRoute, 4);
    ASSERT_EQ(1, manager->LoadData(&first));
    ASSERT_EQ(2, manager->LoadData(&second));
    NavMeshManager::Triangulation both;
    manager->Triangulate(both);
    ASSERT_FALSE(both.areas.empty());
    EXPECT_EQ(both.areas.size() * 3, both.indices.size());
    // The cast turns a negative index into a huge number, so this one comparison checks both ends
    // of the range.
    for (int index : both.indices)
        EXPECT_LT((size_t)index, both.vertices.size());

    NavMeshManager::Triangulation alone;
    // The second set stays on surface 2 in the slots it was given beside the first.
    manager->UnloadData(1);
    manager->Triangulate(alone);
    // The second data set alone, whatever slots its tiles took.
    NavMeshManager::Triangulation fresh;
    // This removes the last layer and the mesh with it, so the same set comes back as surface 1 in
    // an empty mesh. Sizes are compared rather than contents, since the order may depend on the
    // slots.
    manager->UnloadData(2);
    ASSERT_EQ(1, manager->LoadData(&second));
    manager->Triangulate(fresh);
    EXPECT_EQ(fresh.areas.size(), alone.areas.size());
    EXPECT_EQ(fresh.vertices.size(), alone.vertices.size());
    EXPECT_LT(alone.areas.size(), both.areas.size());
}
} // namespace
