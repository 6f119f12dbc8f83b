// The height mesh query: floors from baked height meshes (with and without
// their BV trees), terrains through the terrain manager interface, and the
// tree builder.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
/// A terrain manager answering one flat height over a 10 x 10 heightmap for one terrain data object.
class FakeTerrainManager : public ITerrainManager
{
public:
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& origin, const Vector3f& position,
                               float& height) const override
    {
        if (!terrainData || terrainData != m_TerrainData)
            return false;
        const float u = (position.x - origin.x) / 10.0f;
        const float v = (position.z - origin.z) / 10.0f;
        // Both edges count as inside: with the origin at 0, an x of 10 gives u = 1 and is
        // answered, while 11 gives 1.1 and is refused with height left untouched.
        if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
            return false;
        height = m_Height + origin.y;
        return true;
    }
    const Object* m_TerrainData = nullptr;
    float m_Height = 0.0f;
};

/// A flat square floor over x, z in [x0, x0 + size] at height y, two triangles.
HeightMeshData Floor(float y, float x0 = 0.0f, float size = 10.0f)
{
    HeightMeshData mesh;
    mesh.m_Vertices.push_back(Vector3f(x0, y, 0));
    mesh.m_Vertices.push_back(Vector3f(x0, y, size));
    mesh.m_Vertices.push_back(Vector3f(x0 + size, y, size));
    mesh.m_Vertices.push_back(Vector3f(x0 + size, y, 0));
    // The triangles share the diagonal from vertex 0 to vertex 2. With x0 = 0 the first covers x
    // <= z and the second x >= z, which the malformed data test relies on.
    const int32_t idx[6] = { 0, 1, 2, 0, 2, 3 };
    for (int32_t i : idx)
        mesh.m_Indices.push_back(i);
    mesh.m_Bounds = AABB(Vector3f(x0 + size / 2, y, size / 2), Vector3f(size / 2, 0, size / 2));
    return mesh;
}

/// Five unit triangles at x = 0, 2, 4, 6, 8 (z extent 1), heights 0.5, 1, 1.5, 2, 2.5.
HeightMeshData Strip()
{
    HeightMeshData mesh;
    for (int t = 0; t < 5; ++t)
    {
        const float x = 2.0f * t;
        const float y = 0.5f * (t + 1);
        mesh.m_Vertices.push_back(Vector3f(x, y, 0));
        mesh.m_Vertices.push_back(Vector3f(x, y, 1));
        mesh.m_Vertices.push_back(Vector3f(x + 1, y, 0));
        for (int k = 0; k < 3; ++k)
            mesh.m_Indices.push_back(t * 3 + k);
    }
    mesh.m_Bounds = AABB(Vector3f(4.5f, 1.5f, 0.5f), Vector3f(4.5f, 1.0f, 0.5f));
    return mesh;
}

// The query reads these arrays through the pointers given to AddHeightData, so tests edit them
// afterwards and expect the next lookup to see the change. They have to stay alive while
// registered.
class HeightMeshQueryTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        m_Previous = GetITerrainManager();
        query.Init(1.0f, 0.2f);
    }
    void TearDown() override
    {
        // The terrain test installs a manager that lives on its own stack, so the global pointer
        // must go back before other tests run.
        SetITerrainManager(m_Previous);
        ObjectModelTest::TearDown();
    }

    HeightMeshQuery query;
    dynamic_array<HeightMeshData> meshes;
    dynamic_array<HeightmapData> heightmaps;
    ITerrainManager* m_Previous = nullptr;
};

// Returns y after the query has tried to move the point. A miss leaves y as it was, so changed is
// what tells a miss from a hit.
float Raised(const HeightMeshQuery& query, float x, float y, float z, bool* changed = nullptr)
{
    Vector3f p(x, y, z);
    const bool c = query.SetPositionHeight(&p);
    if (changed)
        *changed = c;
    return p.y;
}
} // namespace

TEST_F(HeightMeshQueryTest, StackedFloorsWithinTheVerticalRange)
{
    meshes.push_back(Floor(0.0f));
    meshes.push_back(Floor(3.0f));
    query.AddHeightData(1, &meshes, &heightmaps);
    bool changed = false;
    // The range of 1 puts the top of the search at 2.5 + 1 = 3.5; both floors lie below it and the
    // higher wins. From 1.9 the top is 2.9, so the floor at 3 is out and the one at 0 is taken,
    // although it lies further down than the range.
    EXPECT_EQ(3.0f, Raised(query, 5, 2.5f, 5, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(0.0f, Raised(query, 5, -0.5f, 5));
    EXPECT_EQ(0.0f, Raised(query, 5, 1.9f, 5));
    // Ground exactly at q.y does not count.
    meshes.push_back(Floor(3.5f));
    EXPECT_EQ(3.0f, Raised(query, 5, 2.5f, 5));
    // A vertex exactly on the sampling square counts; beyond it nothing is found.
    EXPECT_EQ(3.0f, Raised(query, 10.2f, 2.5f, 5));
    // The sampling square has half size 0.2: from 10.2 it reaches back to the floor's edge at 10,
    // from 10.3 only to 10.1.
    EXPECT_EQ(2.5f, Raised(query, 10.3f, 2.5f, 5, &changed));
    EXPECT_FALSE(changed);

    query.RemoveHeightData(1);
    EXPECT_EQ(2.5f, Raised(query, 5, 2.5f, 5, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(0u, query.GetHeightDataCount());
    dynamic_array<HeightMeshData> none;
    query.AddHeightData(2, &none, &heightmaps);
    EXPECT_EQ(0u, query.GetHeightDataCount());
}

TEST_F(HeightMeshQueryTest, DataSetsAreReplacedAndSearchedInIdOrder)
{
    dynamic_array<HeightMeshData> low, high;
    low.push_back(Floor(1.0f));
    high.push_back(Floor(2.0f));
    query.AddHeightData(5, &low, nullptr);
    EXPECT_EQ(1.0f, Raised(query, 5, 2.5f, 5));
    query.AddHeightData(3, &high, nullptr);
    EXPECT_EQ(2.0f, Raised(query, 5, 2.5f, 5));
    // Reusing id 3 swaps its floor at 2 for the one at 1. If the old set stayed as well, the count
    // would be 3 and the answer still 2.
    query.AddHeightData(3, &low, nullptr);
    EXPECT_EQ(2u, query.GetHeightDataCount());
    EXPECT_EQ(1.0f, Raised(query, 5, 2.5f, 5));
}

TEST_F(HeightMeshQueryTest, TerrainAgainstGeometry)
{
    FakeTerrainManager terrain;
    // The fake manager only compares pointers, so an object of another class can play the terrain
    // data.
    Object* terrainData = Produce(NavMeshData::GetClassIDStatic());
    terrain.m_TerrainData = terrainData;
    SetITerrainManager(&terrain);
    HeightmapData heightmap;
    heightmap.terrainData = PPtr<Object>(terrainData);
    heightmaps.push_back(heightmap);
    meshes.push_back(Floor(3.0f));
    query.AddHeightData(1, &meshes, &heightmaps);

    struct Case
    {
        // The top of the search is 3.5 and the floor is at 3. Terrain at 2.8 loses to the floor,
        // 3.2 beats it, and 3.6 is above the top and drops out, which leaves the floor again.
        float terrain, expected;
    } cases[] = { { 3.0f, 3.0f }, { 2.8f, 3.0f }, { 3.2f, 3.2f }, { 3.6f, 3.0f } };
    for (const Case& c : cases)
    {
        terrain.m_Height = c.terrain;
        EXPECT_EQ(c.expected, Raised(query, 5, 2.5f, 5)) << c.terrain;
    }

    // Terrain alone; outside the heightmap nothing.
    meshes.clear();
    terrain.m_Height = 1.25f;
    EXPECT_EQ(1.25f, Raised(query, 5, 2.5f, 5));
    bool changed = true;
    EXPECT_EQ(2.5f, Raised(query, 11, 2.5f, 5, &changed));
    EXPECT_FALSE(changed);
    float h = 0;
    // A failed lookup still writes h: it receives the y of the point asked about, here 3.5, in
    // place of the 0 set before.
    EXPECT_FALSE(query.GetTerrainHeight(Vector3f(11, 3.5f, 5), &h));
    EXPECT_EQ(3.5f, h);

    // An unloaded terrain data object or no terrain manager gives nothing.
    heightmaps[0].terrainData = PPtr<Object>();
    EXPECT_EQ(2.5f, Raised(query, 5, 2.5f, 5));
    heightmaps[0].terrainData = PPtr<Object>(terrainData);
    SetITerrainManager(nullptr);
    EXPECT_EQ(2.5f, Raised(query, 5, 2.5f, 5));
}

TEST_F(HeightMeshQueryTest, InitKeepsAMinimumSamplingSize)
{
    query.Init(1.0f, 0.0f);
    EXPECT_EQ(0.001f, query.GetSamplingHalfSize());
    // The range doubles here while the expected half size stays at 0.001, so the minimum is a
    // fixed length and does not scale with the range.
    query.Init(2.0f, 0.001f);
    EXPECT_EQ(0.001f, query.GetSamplingHalfSize());
    query.Init(2.0f, 0.5f);
    EXPECT_EQ(0.5f, query.GetSamplingHalfSize());
    EXPECT_EQ(2.0f, query.GetVerticalRange());
}

TEST_F(HeightMeshQueryTest, BVTreeLayoutAndWalk)
{
    HeightMeshData flat = Strip();
    HeightMeshData tree = Strip();
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(tree.m_Vertices, tree.m_Indices, tree.m_Nodes, 2));
    ASSERT_EQ(5u, tree.m_Nodes.size());
    // Nodes are stored depth first. An inner node's i is minus the number of nodes below it, the
    // step needed to skip its subtree; a leaf holds its first triangle in i and its count in n.
    // Five triangles split into 2 and 3, and the 3 exceed the leaf size of 2 and split again into
    // 1 and 2.
    const int32_t expected[5][2] = { { -4, 0 }, { 0, 2 }, { -2, 0 }, { 2, 1 }, { 3, 2 } };
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(expected[k][0], tree.m_Nodes[k].i) << k;
        if (expected[k][0] >= 0)
        {
            EXPECT_EQ(expected[k][1], tree.m_Nodes[k].n) << k;
        }
    }
    EXPECT_EQ(Vector3f(0, 0.5f, 0), tree.m_Nodes[0].min);
    EXPECT_EQ(Vector3f(9, 2.5f, 1), tree.m_Nodes[0].max);
    EXPECT_EQ(15u, tree.m_Indices.size());

    dynamic_array<HeightMeshData> a, b;
    a.push_back(flat);
    b.push_back(tree);
    HeightMeshQuery qa, qb;
    qa.Init(3.0f, 0.1f);
    qb.Init(3.0f, 0.1f);
    qa.AddHeightData(1, &a, nullptr);
    qb.AddHeightData(1, &b, nullptr);
    int found = 0;
    for (float x = -0.5f; x <= 9.5f; x += 0.25f)
        for (float z = -0.25f; z <= 1.25f; z += 0.25f)
        {
            // The start values differ on purpose: on a miss ha and hb can only match if both calls
            // write their output.
            float ha = -1, hb = -2;
            const bool fa = qa.GetGeometryHeight(Vector3f(x, 3.0f, z), &ha);
            const bool fb = qb.GetGeometryHeight(Vector3f(x, 3.0f, z), &hb);
            EXPECT_EQ(fa, fb) << x << "," << z;
            EXPECT_EQ(ha, hb) << x << "," << z;
            found += fa ? 1 : 0;
        }
    // Guards against the two queries agreeing merely because both miss everywhere.
    EXPECT_GT(found, 20);
    float h;
    EXPECT_TRUE(qb.GetGeometryHeight(Vector3f(8.25f, 3.0f, 0.25f), &h));
    EXPECT_EQ(2.5f, h);

    // Leaf size 4 over the same five: one inner node and leaves of 2 and 3 triangles.
    HeightMeshData four = Strip();
    ASSERT_TRUE(HeightMeshQuery::BuildBVTree(four.m_Vertices, four.m_Indices, four.m_Nodes, 4));
    ASSERT_EQ(3u, four.m_Nodes.size());
    EXPECT_EQ(-2, four.m_Nodes[0].i);
    EXPECT_EQ(2, four.m_Nodes[1].n);
    EXPECT_EQ(0, four.m_Nodes[1].i);
    EXPECT_EQ(3, four.m_Nodes[2].n);
    EXPECT_EQ(2, four.m_Nodes[2].i);
}

TEST_F(HeightMeshQueryTest, ClippingKeepsPointsOnTheSquare)
{
    const Vector3f a(0, 1, 0), b(0, 2, 2), c(2, 3, 0);
    float h = 0;
    // The square around (1, 1) with half size 1 holds the whole triangle: its highest vertex.
    EXPECT_TRUE(HeightMeshQuery::ClosestHeightPointTriangle(Vector3f(1, 0, 1), 1.0f, a, b, c, &h));
    EXPECT_EQ(3.0f, h);
    // A square inside the triangle: the plane's height at the square's highest corner.
    EXPECT_TRUE(HeightMeshQuery::ClosestHeightPointTriangle(Vector3f(0.25f, 0, 0.25f), 0.25f, a, b, c, &h));
    // The triangle's plane is y = 1 + x + z / 2, and the square's highest corner is (0.5, 0.5), so
    // the height is 1.75.
    EXPECT_NEAR(1.0f + 0.5f * 0.5f + 1.0f * 0.5f, h, 1e-5f);
    EXPECT_FALSE(HeightMeshQuery::ClosestHeightPointTriangle(Vector3f(5, 0, 5), 0.5f, a, b, c, &h));

    const Vector3f square[4] = { Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 0, 0) };
    Vector3f out[16];
    // ClipPoly keeps the side where normal · p + d >= 0. With d = -1 that is x >= 1, leaving a 1 x
    // 2 rectangle; with d = 0 the edge at x = 0 lies on the plane and survives; with d = -3
    // nothing reaches x = 3.
    EXPECT_EQ(4, HeightMeshQuery::ClipPoly(square, 4, out, Vector3f(1, 0, 0), -1.0f));
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(out[i].x, 1.0f);
    EXPECT_EQ(4, HeightMeshQuery::ClipPoly(square, 4, out, Vector3f(1, 0, 0), 0.0f));
    EXPECT_EQ(0, HeightMeshQuery::ClipPoly(square, 4, out, Vector3f(1, 0, 0), -3.0f));
}

TEST_F(HeightMeshQueryTest, MalformedBakedDataIsSkipped)
{
    HeightMeshData bad = Floor(1.0f);
    bad.m_Indices[4] = 99; // second triangle points past the vertices
    bad.m_Indices.push_back(-5);
    bad.m_Indices.push_back(0);
    bad.m_Indices.push_back(1);
    HeightMeshBVNode node;
    node.min = Vector3f(0, 0, 0);
    node.max = Vector3f(10, 2, 10);
    // Each pair breaks a different check: a leaf count past the three triangles, a skip past the
    // last node, a skip that cannot be negated in 32 bits, a first triangle whose index offset
    // (times 3) overflows, a first plus count that overflows, and a negative count. The box spans
    // the floor in x and z, so position alone does not rule these nodes out.
    const int32_t shapes[][2] = { { 0, 1000 }, { -1000, 0 }, { INT_MIN, 0 }, { 1 << 30, 5 }, { 1, INT_MAX },
                                  { 0, -3 } };
    for (const auto& s : shapes)
    {
        node.i = s[0];
        node.n = s[1];
        bad.m_Nodes.push_back(node);
    }
    meshes.push_back(bad);
    query.AddHeightData(1, &meshes, nullptr);
    // Only the first triangle (x <= z half) is sound.
    EXPECT_EQ(1.0f, Raised(query, 2, 1.5f, 8));
    bool changed = true;
    EXPECT_EQ(1.5f, Raised(query, 8, 1.5f, 2, &changed));
    EXPECT_FALSE(changed);

    dynamic_array<int32_t> indices = bad.m_Indices;
    dynamic_array<HeightMeshBVNode> nodes;
    // The builder refuses the whole mesh for a bad index, whereas the query above only passes over
    // the affected triangles.
    EXPECT_FALSE(HeightMeshQuery::BuildBVTree(bad.m_Vertices, indices, nodes, 2));
}
