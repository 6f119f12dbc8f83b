// The patch quadtree's level-of-detail passes: the distance test, the maximum
// level, the base-map distance and the transitions across terrain borders.
#include <cmath>
#include <limits>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// Checks which quadtree patches the terrain renderer draws, splits or hides for a given camera,
// pixel error and maximum level. The fixture fixes the screen height and field of view so that
// distances can be worked out by hand, and the tests overwrite the nodes' height errors to steer
// the choice. RenderStep1 sets the node modes of one terrain from the camera, and RenderStep2 then
// evens out level differences, also across linked neighbours. The tests read the outcome from the
// nodes themselves, so nothing is rendered.
class TerrainLevelOfDetailTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Remembered before InitScreenManager, so that TearDown releases only a manager this
        // fixture brought up.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        // The height of 500 enters the distance scale, so changing it shifts the thresholds the
        // tests rely on.
        GetHeadlessScreenManagerPtr()->SetSize(800, 500);
    }
    void TearDown() override
    {
        // The base class cleans up first, while the screen manager still exists.
        TerrainTest::TearDown();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    /// A flat asset of size x size metres.
    TerrainData& NewAsset(int resolution, float size = 100.0f)
    {
        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(Vector3f(size, 10, size));
        return data;
    }
    /// fov 90 and 500 pixels high: with pixel error 5 the distance scale is 50.
    Camera& NewCamera(const Vector3f& position)
    {
        Orvel::GameObject& go = NewGameObject("Camera");
        go.QueryComponentTransform()->SetPosition(position);
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
        // Half of 90 degrees has a tangent of 1, which gives 500 / (2 * 1 * 5) = 50.
        camera->SetFov(90.0f);
        return *camera;
    }
    static void SetAllErrors(TerrainRenderer& renderer, float error)
    {
        // Infinity makes a patch split at any distance, while 0 never asks for a split.
        for (int i = 0; i < renderer.GetNodeCount(); ++i)
            renderer.GetNodeAt(i).maxHeightError = error;
    }

    /// The level drawn over each level-0 cell of the renderers laid side by side along x.
    static std::vector<std::vector<int> > DrawnLevels(const std::vector<TerrainRenderer*>& row)
    {
        // The patch count of the first renderer is used for the whole row, so all of them need the
        // same heightmap resolution. Cells that stay at -1 are covered by no drawn patch.
        const int n = row[0]->GetPatchCountX(0);
        std::vector<std::vector<int> > levels(row.size() * (size_t)n, std::vector<int>((size_t)n, -1));
        for (size_t t = 0; t < row.size(); ++t)
            for (int i = 0; i < row[t]->GetNodeCount(); ++i)
            {
                const QuadTreeNode& node = row[t]->GetNodeAt(i);
                if (node.mode != QuadTreeNode::kNodeDrawn)
                    continue;
                // A node covers 2^level cells per axis: at level 2, x = 1 stands for cells 4 to 7.
                const int span = 1 << node.level;
                for (int y = node.y * span; y < (node.y + 1) * span; ++y)
                    for (int x = node.x * span; x < (node.x + 1) * span; ++x)
                    {
                        EXPECT_EQ(-1, levels[t * (size_t)n + (size_t)x][(size_t)y]) << "covered twice";
                        levels[t * (size_t)n + (size_t)x][(size_t)y] = node.level;
                    }
            }
        return levels;
    }

private:
    bool m_OwnScreen = false;
};
}

TEST_F(TerrainLevelOfDetailTest, DistanceScaleSplitsAPatchUntilItsErrorIsSmallEnough)
{
    TerrainData& asset = NewAsset(33);
    // An error of 2 times the scale of 50 puts the threshold at 100 metres, and the cases sit just
    // on either side of it.
    const struct
    {
        float distance;
        int rootMode;
    } cases[] = {{99.0f, QuadTreeNode::kNodeSplit}, {101.0f, QuadTreeNode::kNodeDrawn}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        TerrainRenderer renderer(0, &asset, Vector3f(0, 0, 0));
        // Nodes are stored from the finest level up, so the root is last and its four children are
        // nodes 0 to 3.
        QuadTreeNode& root = renderer.GetNodeAt(renderer.GetNodeCount() - 1);
        root.maxHeightError = 2.0f;
        // The terrain starts at x = 0 and the camera is level with its flat ground, so -x is the
        // exact distance to the root.
        renderer.RenderStep1(&NewCamera(Vector3f(-c.distance, 0, 50)), 0, 5.0f, 1000.0f);
        EXPECT_NEAR(50.0f, renderer.GetDistanceScale(), 1e-3f);
        EXPECT_EQ(c.rootMode, root.mode);
        // The children are level 0 and cannot split further: they are drawn in place of a split
        // root and hidden under a drawn one.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.rootMode == QuadTreeNode::kNodeSplit ? QuadTreeNode::kNodeDrawn : QuadTreeNode::kNodeHidden,
                      renderer.GetNodeAt(i).mode);
    }
}

TEST_F(TerrainLevelOfDetailTest, MaximumLevelStopsTheDescent)
{
    TerrainData& asset = NewAsset(129);
    Camera& camera = NewCamera(Vector3f(50, 5, 50));
    // A resolution of 129 gives levels 0 to 3, so settings outside that range are clamped: -4 to 0
    // and 9 to 3.
    const struct
    {
        int setting;
        int level;
    } cases[] = {{1, 1}, {-4, 0}, {9, 3}, {0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        TerrainRenderer renderer(0, &asset, Vector3f(0, 0, 0));
        // With infinite errors the distance test never ends the descent, which leaves the maximum
        // level as the only thing that can.
        SetAllErrors(renderer, std::numeric_limits<float>::infinity());
        renderer.RenderStep1(&camera, c.setting, 5.0f, 1000.0f);
        EXPECT_EQ(c.level, renderer.GetMaxLodLevel());
        for (int i = 0; i < renderer.GetNodeCount(); ++i)
        {
            const QuadTreeNode& node = renderer.GetNodeAt(i);
            // Nodes at the limit are drawn, their ancestors are split and their descendants stay
            // hidden.
            const int expected = node.level == c.level ? QuadTreeNode::kNodeDrawn
                                 : node.level > c.level ? QuadTreeNode::kNodeSplit
                                                        : QuadTreeNode::kNodeHidden;
            EXPECT_EQ(expected, node.mode) << node.x << " " << node.y << " " << node.level;
        }
    }
    // A NaN pixel error splits every patch down to the maximum level, as the comparison says.
    TerrainRenderer renderer(0, &asset, Vector3f(0, 0, 0));
    // The errors are left as the flat asset gives them. Any ordered comparison with NaN is false,
    // so splitting has to be the outcome when the test for drawing fails; turning the comparison
    // round would draw the root instead.
    renderer.RenderStep1(&camera, 0, std::numeric_limits<float>::quiet_NaN(), 1000.0f);
    for (int i = 0; i < renderer.GetNodeCount(); ++i)
        EXPECT_EQ(renderer.GetNodeAt(i).level == 0 ? QuadTreeNode::kNodeDrawn : QuadTreeNode::kNodeSplit,
                  renderer.GetNodeAt(i).mode);
}

TEST_F(TerrainLevelOfDetailTest, OneNodeTerrainAndTheBaseMapDistance)
{
    TerrainData& asset = NewAsset(33);
    Camera& camera = NewCamera(Vector3f(-10, 0, 50));
    // The camera is 10 metres from the edge at x = 0. The comparison is strict: a distance equal
    // to the base-map distance no longer counts as near.
    const struct
    {
        float basemapDistance;
        bool near;
    } cases[] = {{10.001f, true}, {10.0f, false}, {9.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.basemapDistance);
        TerrainRenderer renderer(0, &asset, Vector3f(0, 0, 0));
        // Zero error keeps the root drawn, so the flag can be read from that one node.
        SetAllErrors(renderer, 0.0f);
        renderer.RenderStep1(&camera, 0, 5.0f, c.basemapDistance);
        const QuadTreeNode& root = renderer.GetNodeAt(renderer.GetNodeCount() - 1);
        EXPECT_EQ(QuadTreeNode::kNodeDrawn, root.mode);
        EXPECT_EQ(c.near, (root.flags & QuadTreeNode::kNodeNear) != 0);
    }
}

TEST_F(TerrainLevelOfDetailTest, TransitionsAreEnforcedAcrossTerrainBorders)
{
    TerrainData& roughAsset = NewAsset(129);
    TerrainData& flatAsset = NewAsset(129);
    TerrainRenderer rough(0, &roughAsset, Vector3f(0, 0, 0));
    TerrainRenderer flat(0, &flatAsset, Vector3f(100, 0, 0));
    SetAllErrors(rough, std::numeric_limits<float>::infinity());
    SetAllErrors(flat, 0.0f);
    // The arguments are left, top, right and bottom. The link is made in both directions, as each
    // renderer knows only its own neighbours.
    rough.SetNeighbors(nullptr, nullptr, &flat, nullptr);
    flat.SetNeighbors(&rough, nullptr, nullptr, nullptr);
    Camera& camera = NewCamera(Vector3f(95, 5, 50));
    // Both terrains finish their first pass before either starts the second, because the second
    // compares modes across the border.
    rough.RenderStep1(&camera, 0, 5.0f, 1000.0f);
    flat.RenderStep1(&camera, 0, 5.0f, 1000.0f);
    QuadTreeNode& flatRoot = flat.GetNodeAt(flat.GetNodeCount() - 1);
    // Up to here the border has level 0 on one side and level 3 on the other; the second pass has
    // to break up the flat root.
    EXPECT_EQ(QuadTreeNode::kNodeDrawn, flatRoot.mode);
    rough.RenderStep2();
    flat.RenderStep2();
    EXPECT_EQ(QuadTreeNode::kNodeSplit, flatRoot.mode);

    const std::vector<std::vector<int> > levels = DrawnLevels({&rough, &flat});
    for (size_t x = 0; x < levels.size(); ++x)
        for (size_t y = 0; y < levels[x].size(); ++y)
        {
            // Stops at a gap, since -1 next to level 0 would pass the difference check below.
            ASSERT_GE(levels[x][y], 0) << "gap at " << x << " " << y;
            // The columns run on from one terrain to the next, so x = 7 against x = 8 checks the
            // shared border.
            if (x + 1 < levels.size())
            {
                EXPECT_LE(std::abs(levels[x][y] - levels[x + 1][y]), 1) << x << " " << y;
            }
            if (y + 1 < levels[x].size())
            {
                EXPECT_LE(std::abs(levels[x][y] - levels[x][y + 1]), 1) << x << " " << y;
            }
        }
    // Level 0 would satisfy the difference check too, so this also catches splitting further than
    // needed.
    EXPECT_EQ(1, levels[8][0]); // the flat terrain's first column is one level above the rough one

    // Drawn patches on the flat terrain's open borders have those bits set.
    for (int i = 0; i < flat.GetNodeCount(); ++i)
    {
        QuadTreeNode& node = flat.GetNodeAt(i);
        if (node.mode != QuadTreeNode::kNodeDrawn)
            continue;
        const int mask = flat.CalculateEdgeMask(node);
        // The count depends on the node's level: 8 per axis at level 0, 4 at level 1. The border
        // with the rough terrain, at x = 0, is left out because it has a neighbour.
        const int n = flat.GetPatchCountX(node.level);
        if (node.x == n - 1)
        {
            EXPECT_NE(0, mask & 2);
        }
        if (node.y == n - 1)
        {
            EXPECT_NE(0, mask & 4);
        }
        if (node.y == 0)
        {
            EXPECT_NE(0, mask & 8);
        }
    }
}

TEST_F(TerrainLevelOfDetailTest, TheTwoPassesAllocateNothing)
{
    TerrainData& asset = NewAsset(1025);
    TerrainData& around = NewAsset(33);
    TerrainRenderer centre(0, &asset, Vector3f(0, 0, 0));
    // The neighbours share one coarser asset, so the centre meets terrains with fewer levels than
    // its own.
    TerrainRenderer left(0, &around, Vector3f(-100, 0, 0)), top(0, &around, Vector3f(0, 0, 100)),
        right(0, &around, Vector3f(100, 0, 0)), bottom(0, &around, Vector3f(0, 0, -100));
    centre.SetNeighbors(&left, &top, &right, &bottom);
    // 0.5 * 50 splits patches nearer than 25 metres, so the camera near a corner yields a mix of
    // levels for the second pass to even out.
    SetAllErrors(centre, 0.5f);
    Camera& camera = NewCamera(Vector3f(10, 5, 10));
    // A first run before the count is taken keeps one-time allocations of the first pass out of
    // the comparison.
    centre.RenderStep1(&camera, 0, 5.0f, 1000.0f);
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    for (int pass = 0; pass < 3; ++pass)
    {
        centre.RenderStep1(&camera, 0, 5.0f, 1000.0f);
        centre.RenderStep2();
    }
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
}

TEST_F(TerrainLevelOfDetailTest, ACloserCameraDrawsFinerPatches)
{
    TerrainData& asset = NewAsset(513, 512.0f);
    std::vector<float> heights(513 * 513);
    // Smooth waves between 0.25 and 0.75 of the 10 metre height give the nodes real errors,
    // instead of values set by hand.
    for (int y = 0; y < 513; ++y)
        for (int x = 0; x < 513; ++x)
            heights[(size_t)(x + y * 513)] = 0.5f + 0.25f * std::sin(x * 0.05f) * std::cos(y * 0.07f);
    asset.GetHeightmap().SetHeights(0, 0, 513, 513, heights.data(), false);
    TerrainRenderer renderer(0, &asset, Vector3f(0, 0, 0));
    int finest[3] = {};
    const float distances[3] = {1000.0f, 60.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        // The same renderer is used for all three distances, so each first pass has to set the
        // modes anew.
        renderer.RenderStep1(&NewCamera(Vector3f(256, 30, -distances[i])), 0, 5.0f, 1000.0f);
        renderer.RenderStep2();
        // Lower levels are finer, so the minimum over the drawn nodes is wanted; with none drawn
        // the value would stay at GetLevels().
        finest[i] = renderer.GetLevels();
        for (int n = 0; n < renderer.GetNodeCount(); ++n)
            if (renderer.GetNodeAt(n).mode == QuadTreeNode::kNodeDrawn)
                finest[i] = std::min(finest[i], renderer.GetNodeAt(n).level);
    }
    // Both comparisons are strict, so the three distances have to reach three different levels.
    EXPECT_GT(finest[0], finest[1]);
    EXPECT_GT(finest[1], finest[2]);
}
