// Patch index lists, the quadtree's addressing and the patch buffers' layout.
#include <algorithm>
#include <set>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
std::vector<uint32_t> PatchList(int mask)
{
    // GetIndexBuffer fills in the count and hands over a heap block. The indices are copied out
    // and the block is freed under the kMemVertexData label, so callers have nothing to release.
    unsigned int count = 0;
    uint32_t* list = TerrainIndexGenerator::GetIndexBuffer(mask, count, 0);
    std::vector<uint32_t> out(list, list + count);
    ORVEL_FREE(kMemVertexData, list);
    return out;
}

/// Twice the signed area of a triangle in grid units (x = index / 17, y = index % 17); the
/// patch's triangles all wind negatively in (x, y).
int DoubleArea(uint32_t a, uint32_t b, uint32_t c)
{
    // The casts to int come before the subtractions, which would wrap in unsigned arithmetic. For
    // (0, 1, 18) the points are (0,0), (0,1) and (1,1), giving 0 * 1 - 1 * 1 = -1, twice the area
    // of half a cell.
    const int ax = (int)a / 17, ay = (int)a % 17, bx = (int)b / 17, by = (int)b % 17, cx = (int)c / 17,
              cy = (int)c % 17;
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

/// How often each point of a 64 x 64 sampling of the square lies inside a triangle.
std::vector<int> Coverage(const std::vector<uint32_t>& list)
{
    // 64 samples over 16 cells make four per cell along each axis. The offsets 0.37 and 0.61
    // differ, so a sample also never falls on a cell's diagonal, where two triangles would both
    // miss it.
    std::vector<int> hits(64 * 64, 0);
    for (size_t t = 0; t + 2 < list.size(); t += 3)
    {
        const uint32_t v[3] = {list[t], list[t + 1], list[t + 2]};
        for (int sy = 0; sy < 64; ++sy)
            for (int sx = 0; sx < 64; ++sx)
            {
                // Sample points off every edge: (k + 0.37) / 4 with a skew.
                const float px = (sx + 0.37f) / 4.0f, py = (sy + 0.61f) / 4.0f;
                bool inside = true;
                for (int e = 0; e < 3; ++e)
                {
                    const uint32_t a = v[e], b = v[(e + 1) % 3];
                    const float ax = (float)(a / 17), ay = (float)(a % 17), bx = (float)(b / 17), by = (float)(b % 17);
                    // Inside means strictly negative against all three edges, so a triangle wound
                    // the other way or without area counts for nothing and leaves a gap in the
                    // hits.
                    inside = inside && ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) < 0.0f;
                }
                hits[(size_t)(sy * 64 + sx)] += inside ? 1 : 0;
            }
    }
    return hits;
}

std::vector<std::vector<uint32_t> > TriangleSetOf(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t> > set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        std::vector<uint32_t> t = {list[i], list[i + 1], list[i + 2]};
        // Rotating the smallest index to the front keeps the winding: (18, 0, 1) becomes (0, 1,
        // 18), while (0, 18, 1) stays different. Duplicates are kept, so a triangle listed twice
        // doesn't compare equal to one listed once.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        set.push_back(t);
    }
    std::sort(set.begin(), set.end());
    return set;
}

/// Border vertices used: left, right, top, bottom.
std::vector<int> BorderUse(const std::vector<uint32_t>& list)
{
    std::set<uint32_t> used(list.begin(), list.end());
    std::vector<int> counts(4, 0);
    // Left is 0 to 16, right 272 to 288, top 16, 33 and so on, bottom 0, 17 and so on. A corner
    // counts for both its borders. The order matches mask bits 0 to 3.
    for (int k = 0; k < 17; ++k)
    {
        counts[0] += used.count((uint32_t)k) ? 1 : 0;
        counts[1] += used.count((uint32_t)(k + 17 * 16)) ? 1 : 0;
        counts[2] += used.count((uint32_t)(16 + 17 * k)) ? 1 : 0;
        counts[3] += used.count((uint32_t)(17 * k)) ? 1 : 0;
    }
    return counts;
}
}

TEST(TerrainIndexGenerator, EveryMaskCoversThePatchOnceWithOneWinding)
{
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        const std::vector<uint32_t> list = PatchList(mask);
        int clear = 0;
        for (int bit = 0; bit < 4; ++bit)
            clear += (mask >> bit & 1) ? 0 : 1;
        // Each clear bit saves eight triangles, 24 indices: mask 15 gives 1536, mask 13 gives 1512
        // and mask 0 gives 1440.
        EXPECT_EQ(1536u - 24u * (unsigned)clear, list.size());
        for (size_t t = 0; t + 2 < list.size(); t += 3)
            EXPECT_LT(DoubleArea(list[t], list[t + 1], list[t + 2]), 0) << "triangle " << t / 3;
        const std::vector<int> hits = Coverage(list);
        // Exactly one hit everywhere rules out both holes and overlaps.
        EXPECT_EQ(std::vector<int>(hits.size(), 1), hits);
        // A clear bit means the border uses every second vertex, 9 of 17. A set bit uses all of
        // them.
        const std::vector<int> border = BorderUse(list);
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ((mask >> bit & 1) ? 17 : 9, border[(size_t)bit]) << "border " << bit;
    }
}

TEST(TerrainIndexGenerator, ListsBeginWithTheirFirstPiece)
{
    const struct
    {
        int mask;
        std::vector<uint32_t> first;
    } cases[] = {
        {15, {0, 1, 18, 0, 18, 17}},
        {13, {257, 258, 274}},
        {14, {19, 2, 20}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        const std::vector<uint32_t> list = PatchList(c.mask);
        ASSERT_GE(list.size(), c.first.size());
        EXPECT_EQ(c.first, std::vector<uint32_t>(list.begin(), list.begin() + (long)c.first.size()));
    }
}

TEST(TerrainIndexGenerator, CachedStripsAreSharedAndHoldTheListsTriangles)
{
    unsigned int a = 0, b = 0;
    // 22 is 16 + 6, so the two agree in the four border bits. Equal pointers show that just those
    // bits select the strip and that it is cached; callers must not free it.
    EXPECT_EQ(TerrainIndexGenerator::GetOptimizedIndexStrip(6, a), TerrainIndexGenerator::GetOptimizedIndexStrip(22, b));
    EXPECT_EQ(a, b);
    for (int mask = 0; mask < 16; ++mask)
    {
        SCOPED_TRACE(mask);
        unsigned int count = 0;
        const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(mask, count);
        ASSERT_NE(nullptr, strip);
        dynamic_array<uint32_t> triangles;
        Destripify(strip, (int)count, triangles);
        // A strip visits triangles in another order and from other corners than the list, so both
        // sides are normalised before comparing.
        EXPECT_EQ(TriangleSetOf(PatchList(mask)),
                  TriangleSetOf(std::vector<uint32_t>(triangles.begin(), triangles.end())));
    }
}

class TerrainQuadtreeTest : public TerrainTest
{
protected:
    TerrainData& NewAsset(int resolution, const Vector3f& size = Vector3f(100, 10, 100))
    {
        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(size);
        return data;
    }
};

TEST_F(TerrainQuadtreeTest, NodesAreAddressedFinestLevelFirst)
{
    const struct
    {
        int resolution;
        int levels;
        int nodes;
    } cases[] = {{33, 1, 5}, {65, 2, 21}, {129, 3, 85}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        TerrainRenderer renderer(0, &NewAsset(c.resolution), Vector3f(0, 0, 0));
        EXPECT_EQ(c.levels, renderer.GetLevels());
        ASSERT_EQ(c.nodes, renderer.GetNodeCount());
        // The root is the last node, since levels are stored from finest to coarsest.
        const QuadTreeNode& root = renderer.GetNodeAt(c.nodes - 1);
        EXPECT_EQ(c.levels, root.level);
        EXPECT_EQ(-1, root.edgeMask);
        EXPECT_EQ(QuadTreeNode::kNodeHidden, root.mode);
    }
    TerrainRenderer renderer(0, &NewAsset(129), Vector3f(0, 0, 0));
    // Level 0 takes 8 x 8 = 64 slots and level 1 is 4 wide, so (3, 2, 1) is 64 + 2 * 4 + 3 = 75.
    EXPECT_EQ(75, renderer.GetIndex(3, 2, 1));
    QuadTreeNode* node = renderer.GetNode(3, 2, 1);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(3, node->x);
    EXPECT_EQ(2, node->y);
    EXPECT_EQ(1, node->level);
    // The root is level 3, so 4 is out of range. Bad levels and negative columns give null rather
    // than a wrong slot.
    EXPECT_EQ(nullptr, renderer.GetNode(0, 0, 4));
    EXPECT_EQ(nullptr, renderer.GetNode(0, 0, -1));
    EXPECT_EQ(nullptr, renderer.GetNode(-1, 0, 0));
    // Going up halves the coordinates, (3, 2) to (1, 1). Going down doubles them, and child 3 adds
    // one to both: (7, 5).
    EXPECT_EQ(renderer.GetNode(1, 1, 2), renderer.FindParent(*node));
    EXPECT_EQ(renderer.GetNode(7, 5, 0), renderer.FindChild(*node, 3));
    EXPECT_EQ(renderer.GetNode(4, 2, 1), renderer.FindNeighbor(*node, 1));
    EXPECT_EQ(renderer.GetNode(3, 3, 1), renderer.FindNeighbor(*node, 2));
}

TEST_F(TerrainQuadtreeTest, StepsAcrossBordersLandInTheNeighbour)
{
    TerrainData& asset = NewAsset(33);
    TerrainRenderer middle(0, &asset, Vector3f(0, 0, 0));
    TerrainRenderer left(0, &asset, Vector3f(-100, 0, 0));
    TerrainRenderer top(0, &asset, Vector3f(0, 0, 100));
    middle.SetNeighbors(&left, &top, nullptr, nullptr);
    EXPECT_EQ(&left, middle.m_Neighbors[3]);
    EXPECT_EQ(&top, middle.m_Neighbors[0]);
    TerrainRenderer* reported = nullptr;
    // Level 0 is 2 x 2 here. Column -1 becomes column 1 of the left terrain, and row 2 becomes row
    // 0 of the top one.
    EXPECT_EQ(left.GetNode(1, 0, 0), middle.GetNodeAndRenderer(-1, 0, 0, reported));
    EXPECT_EQ(&left, reported);
    EXPECT_EQ(top.GetNode(1, 0, 0), middle.GetNodeAndRenderer(1, 2, 0, reported));
    EXPECT_EQ(&top, reported);
    EXPECT_EQ(nullptr, middle.GetNodeAndRenderer(2, 0, 0, reported));
    // reported still held &top from the step before, so this shows that a missing neighbour clears
    // it.
    EXPECT_EQ(nullptr, reported);
    // Open borders: every bit of a lone drawn patch is set.
    TerrainRenderer alone(0, &asset, Vector3f(0, 0, 0));
    QuadTreeNode* patch = alone.GetNode(0, 0, 0);
    patch->mode = QuadTreeNode::kNodeDrawn;
    alone.GetNode(1, 0, 0)->mode = QuadTreeNode::kNodeHidden;
    alone.GetNode(0, 1, 0)->mode = QuadTreeNode::kNodeDrawn;
    // Left and bottom are open and top is drawn, which sets 1, 4 and 8. The hidden patch on the
    // right leaves 2 clear.
    EXPECT_EQ(1 | 4 | 8, alone.CalculateEdgeMask(*patch));
}

TEST_F(TerrainQuadtreeTest, PatchVerticesAreInterleavedInOneStream)
{
    StreamInfo streams[4];
    ChannelInfo channels[8];
    TerrainRenderer::BuildPatchMeshStreams(streams, channels);
    // 27 is 1 + 2 + 8 + 16: channels 0, 1, 3 and 4, the ones with an offset in the table below.
    EXPECT_EQ(27u, streams[0].channelMask);
    EXPECT_EQ(32, streams[0].stride);
    // -1 marks an absent channel. Channels 3 and 4 share the bytes at 24, so the vertex ends at 32
    // and not 40.
    const int offsets[8] = {0, 12, -1, 24, 24, -1, -1, -1};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(offsets[i] >= 0, channels[i].IsValid());
        if (offsets[i] >= 0)
        {
            EXPECT_EQ(offsets[i], channels[i].offset);
        }
    }
}

TEST_F(TerrainQuadtreeTest, PatchMeshesAreNamedByColumnThenRow)
{
    TerrainData& asset = NewAsset(33);
    asset.SetName("Hill");
    TerrainRenderer renderer(0, &asset, Vector3f(0, 0, 0));
    std::vector<Mesh*> meshes = renderer.GetMeshPatches();
    std::vector<std::string> names;
    for (Mesh* mesh : meshes)
    {
        names.push_back(mesh->GetName());
        EXPECT_EQ(289u, mesh->GetVertexData().GetVertexCount());
        // GetMeshPatches leaves the meshes to the caller. The name is copied into the list before
        // its mesh is destroyed.
        DestroySingleObject(mesh);
    }
    // The first bracket changes fastest, so the patches run along a row before moving to the next.
    EXPECT_EQ((std::vector<std::string>{"Hill[0][0]", "Hill[1][0]", "Hill[0][1]", "Hill[1][1]"}), names);
}
