// The obstacle carving system: slots, which tiles a pass touches, restore and re-carve, reloaded surfaces,
// carving order, and the manager's frame: carved in one frame's post-script hook, swapped in by the next update.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMeshCarving.h"
#include "Runtime/AI/Tests/CarveTestSupport.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"

namespace
{
// 16 by 8 cells of one unit. Loaded with tile size 8 this gives tile (0, 0) over x 0 to 8 and tile
// (1, 0) over x 8 to 16.
const std::vector<std::string> kCarveTwoTiles = { "................", "................", "................",
                                             "................", "................", "................",
                                             "................", "................" };
const std::vector<std::string> kCarveOneTile = { "........", "........", "........", "........",
                                            "........", "........", "........", "........" };

// Tests either drive a NavMeshCarving of their own step by step or run the manager's frame with
// UpdatePostScript and Update. The first map loaded is surface 1.
class NavMeshCarvingTest : public NavComponentTest
{
protected:
    void SetUp() override
    {
        NavComponentTest::SetUp();
        sharedTileVertices = true;
    }

    // The box is given by its half size, so the default is 1 wide, 2 high and 1 deep around the
    // position. The fields are written directly and m_Version is left alone; a test that moves the
    // obstacle under its own NavMeshCarving has to raise the version itself.
    NavMeshObstacle& NewCarver(const Vector3f& position, const Vector3f& halfSize = Vector3f(0.5f, 1.0f, 0.5f))
    {
        NavMeshObstacle& obstacle = Add<NavMeshObstacle>(NewObject("Carver", position));
        obstacle.m_Shape = kObstacleShapeBox;
        obstacle.m_Extents = halfSize;
        obstacle.m_Carve = true;
        // With this off, a moved obstacle carves at its new place without having to come to rest
        // first.
        obstacle.m_CarveOnlyStationary = false;
        return obstacle;
    }

    /// Whether the live tile (surface, x, y) is the baked one (true), carved (false); -1 when none is live.
    int LiveIsBaked(int surfaceID, int x, int y) const
    {
        const dtMeshTile* tile = manager->GetInternalNavMesh()->getTileAt(x, y, surfaceID);
        if (tile == nullptr || tile->header == nullptr)
            return -1;
        // The mesh uses baked tiles in place, so a live tile that points at the asset's own bytes
        // is the baked one, and a carved tile has a buffer of its own.
        return tile->data == manager->GetSourceTileDataAt(surfaceID, x, y)->m_MeshData.data() ? 1 : 0;
    }

    // The order is fixed: PrepareCarving collects the touched tiles, Carve builds them, and only
    // ApplyCarveResults changes the live mesh.
    void Pass(NavMeshCarving& carving)
    {
        carving.PrepareCarving();
        carving.Carve();
        carving.ApplyCarveResults();
    }

    // Searches by key, so tests don't depend on the order of the entries. Null means the pass did
    // not touch the tile. The result points into the list of the current pass, so use it before
    // the next PrepareCarving.
    const CarveDataArrays* Entry(const NavMeshCarving& carving, int surfaceID, int x, int y) const
    {
        for (size_t i = 0; i < carving.GetTileCount(); ++i)
        {
            const CarveDataArrays& entry = carving.GetTile(i);
            if (entry.surfaceID == surfaceID && entry.tileX == x && entry.tileY == y)
                return &entry;
        }
        return nullptr;
    }
};
} // namespace

TEST_F(NavMeshCarvingTest, SlotsAreReusedAndANewSlotDirtiesNothing)
{
    LoadMap(kCarveTwoTiles, 8);
    NavMeshCarving carving(*manager);
    // The map ends at x 16 and z 8, so a box at 100 reaches no tile.
    NavMeshObstacle& far = NewCarver(Vector3f(100, 0, 100));
    int a = -1, b = -1;
    carving.AddObstacle(far, a);
    // The same obstacle may be added twice; each call fills a slot of its own and returns it
    // through the handle.
    carving.AddObstacle(far, b);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    // A fresh slot starts at version -1, before anything has been read from the obstacle.
    EXPECT_EQ(-1, carving.GetObstacleSlot(0).m_Version);
    carving.PrepareCarving();
    // The empty region of a fresh slot and a shape far away touch no tile.
    EXPECT_EQ(0u, carving.GetTileCount());
    // Removal also sets the caller's handle to -1, so it can't go on naming a slot that a later
    // obstacle may take.
    carving.RemoveObstacle(a);
    EXPECT_EQ(-1, a);
    EXPECT_EQ(nullptr, carving.GetObstacleSlot(0).m_Obstacle);
    int c = -1;
    carving.AddObstacle(far, c);
    // The freed slot 0 is filled again before the list grows to a slot 2.
    EXPECT_EQ(0, c);
    carving.RemoveObstacle(c);
    carving.RemoveObstacle(b);
    carving.PrepareCarving();
    EXPECT_EQ(0u, carving.GetTileCount());
    EXPECT_EQ(0u, carving.GetDirtyBoundsCount());
}

TEST_F(NavMeshCarvingTest, MovingRestoresTheOldTileAndCarvesTheNew)
{
    LoadMap(kCarveTwoTiles, 8);
    NavMeshCarving carving(*manager);
    // The box covers x 3.5 to 4.5, well inside tile (0, 0), so the neighbour must stay baked.
    NavMeshObstacle& obstacle = NewCarver(Vector3f(4, 0, 4));
    int handle = -1;
    carving.AddObstacle(obstacle, handle);
    carving.PrepareCarving();
    ASSERT_EQ(1u, carving.GetTileCount());
    ASSERT_NE(nullptr, Entry(carving, 1, 0, 0));
    EXPECT_EQ(1u, Entry(carving, 1, 0, 0)->carveData.size());
    carving.Carve();
    carving.ApplyCarveResults();
    EXPECT_EQ(0, LiveIsBaked(1, 0, 0));
    EXPECT_EQ(1, LiveIsBaked(1, 1, 0));

    // The transform moves but the version does not: nothing is read again.
    TransformOf(obstacle).SetPosition(Vector3f(12, 0, 4));
    carving.PrepareCarving();
    EXPECT_EQ(0u, carving.GetTileCount());
    EXPECT_EQ(4.0f, carving.GetObstacleSlot(handle).m_CarveData.m_Position.x);

    // The raised version makes the pass read the transform again.
    ++obstacle.m_Version;
    carving.PrepareCarving();
    // Two tiles, because both the region the obstacle left and the one it entered are dirty. x =
    // 12 lies in tile (1, 0); tile (0, 0) gets an entry without obstacles, which brings the baked
    // tile back.
    ASSERT_EQ(2u, carving.GetTileCount());
    EXPECT_TRUE(Entry(carving, 1, 0, 0)->carveData.empty()); // restore
    EXPECT_EQ(1u, Entry(carving, 1, 1, 0)->carveData.size());
    carving.Carve();
    carving.ApplyCarveResults();
    EXPECT_EQ(1, LiveIsBaked(1, 0, 0));
    EXPECT_EQ(0, LiveIsBaked(1, 1, 0));

    // Removing the only obstacle restores its tile in the next pass.
    carving.RemoveObstacle(handle);
    Pass(carving);
    EXPECT_EQ(1, LiveIsBaked(1, 0, 0));
    EXPECT_EQ(1, LiveIsBaked(1, 1, 0));
}

TEST_F(NavMeshCarvingTest, TilesAreEnlargedByTheAgentRadiusAndHeight)
{
    LoadMap(kCarveOneTile, 8);
    struct Case
    {
        // At x 9.2 the near face is at 8.7, 0.7 from the tile edge and inside the margin of
        // 0.7075; at 9.25 the gap is 0.75 and the tile is missed. Upwards, a bottom at 2.5 - 0.5 =
        // 2 still counts, so that limit is inclusive, while 2.01 is out.
        Vector3f position;
        bool affected;
    };
    // Boxes of half size 0.5; the tile spans x, z 0..8 at height 0, the agent radius is 0.5 and height 2.
    const Case cases[] = {
        { Vector3f(9.2f, 0, 4), true },    // 0.7 beside (within 1.415 x 0.5)
        { Vector3f(9.25f, 0, 4), false },  // 0.75 beside
        { Vector3f(4, 2.5f, 4), true },    // bottom exactly walkableHeight above the top
        { Vector3f(4, 2.51f, 4), false },
    };
    for (const Case& c : cases)
    {
        // A new system for each case knows only that case's obstacle, although the earlier ones
        // still exist in the world.
        NavMeshCarving carving(*manager);
        NavMeshObstacle& obstacle = NewCarver(c.position, Vector3f(0.5f, 0.5f, 0.5f));
        int handle = -1;
        carving.AddObstacle(obstacle, handle);
        carving.PrepareCarving();
        EXPECT_EQ(c.affected ? 1u : 0u, carving.GetTileCount()) << c.position.x << " " << c.position.y;
        carving.ApplyCarveResults();
    }
}

TEST_F(NavMeshCarvingTest, AReloadedSurfaceIsCarvedWhereObstaclesRest)
{
    LoadMap(kCarveTwoTiles, 8);
    NavMeshCarving carving(*manager);
    NavMeshObstacle& obstacle = NewCarver(Vector3f(4, 0, 4));
    int handle = -1;
    carving.AddObstacle(obstacle, handle);
    Pass(carving);
    // The same map is loaded again as surface 2, so both surfaces have a tile under the obstacle.
    ASSERT_EQ(2, manager->LoadData(&MakeData(kCarveTwoTiles, 8)));
    // The obstacle has not changed, so its version gives the pass nothing to do. Marking the new
    // surface dirty is what makes the pass look for resting obstacles on it.
    carving.SetDirtyLayer(2);
    carving.PrepareCarving();
    // Only the tile of surface 2 is listed; surface 1 was carved in the earlier pass and is not
    // done again.
    ASSERT_EQ(1u, carving.GetTileCount());
    const CarveDataArrays& entry = carving.GetTile(0);
    EXPECT_EQ(2, entry.surfaceID);
    EXPECT_EQ(0, entry.tileX);
    EXPECT_EQ(1u, entry.carveData.size());
    carving.Carve();
    carving.ApplyCarveResults();
    EXPECT_EQ(0, LiveIsBaked(2, 0, 0));
    EXPECT_EQ(1, LiveIsBaked(2, 1, 0));
    EXPECT_EQ(0, LiveIsBaked(1, 0, 0));
}

TEST_F(NavMeshCarvingTest, LargerObstaclesAtOnePositionAreCarvedFirst)
{
    const NavMeshCarveData small = MakeBoxRecord(Vector3f(1, 0, 1), Vector3f(0.5f, 0.5f, 0.5f));
    const NavMeshCarveData large = MakeBoxRecord(Vector3f(1, 0, 1), Vector3f(1, 1, 1));
    const NavMeshCarveData west = MakeBoxRecord(Vector3f(0, 5, 9), Vector3f(0.1f, 0.1f, 0.1f));
    // Two input orders with one expected result: the sort may not depend on the order in which
    // obstacles were added.
    const NavMeshCarveData orders[2][3] = { { small, large, west }, { large, west, small } };
    for (const auto& order : orders)
    {
        std::vector<NavMeshCarveData> list(order, order + 3);
        std::sort(list.begin(), list.end(), &NavMeshCarving::CompareCarveData);
        // The smallest box comes first because x decides before size does. Between the two boxes
        // at the same position, the larger one then leads.
        EXPECT_EQ(0.0f, list[0].m_Position.x);
        EXPECT_EQ(1.0f, list[1].m_Extents.x);
        EXPECT_EQ(0.5f, list[2].m_Extents.x);
    }
    const NavMeshCarveData low = MakeBoxRecord(Vector3f(1, -1, 1), Vector3f(0.1f, 0.1f, 0.1f));
    // Same x and z, so the lower y goes first, although this box is the smaller one. Size counts
    // only when the positions are equal.
    EXPECT_TRUE(NavMeshCarving::CompareCarveData(low, small));
    const NavMeshCarveData south = MakeBoxRecord(Vector3f(1, 9, 0), Vector3f(0.1f, 0.1f, 0.1f));
    // z is compared before y: z 0 beats z 1 even though y is 9 against -1. The full order is x, z,
    // y, then larger first.
    EXPECT_TRUE(NavMeshCarving::CompareCarveData(south, low));
}

TEST_F(NavMeshCarvingTest, ManagerCarvesAfterScriptsAndSwapsInTheNextUpdate)
{
    LoadMap(kCarveTwoTiles, 8);
    NavMeshObstacle& obstacle = NewCarver(Vector3f(4, 0, 4));
    manager->UpdatePostScript();
    // Frame N: the jobs run, the live tile stays baked until the next update.
    EXPECT_EQ(1, LiveIsBaked(1, 0, 0));
    manager->Update();
    EXPECT_EQ(0, LiveIsBaked(1, 0, 0));
    EXPECT_EQ(1, LiveIsBaked(1, 1, 0));

    // Moved beyond its threshold: the old tile comes back, the new one is carved, one frame later.
    TransformOf(obstacle).SetPosition(Vector3f(12, 0, 4));
    // No version is raised by hand here; the manager's frame notices the move itself.
    manager->UpdatePostScript();
    manager->Update();
    EXPECT_EQ(1, LiveIsBaked(1, 0, 0));
    EXPECT_EQ(0, LiveIsBaked(1, 1, 0));

    // Carving switched off: the tile is restored.
    obstacle.SetCarving(false);
    manager->UpdatePostScript();
    manager->Update();
    EXPECT_EQ(1, LiveIsBaked(1, 1, 0));

    // Outside play mode the pass is applied at once.
    obstacle.SetCarving(true);
    SetIsWorldPlaying(false);
    manager->UpdatePostScript();
    EXPECT_EQ(0, LiveIsBaked(1, 1, 0));
    // Play mode is switched back on so the change does not outlast the check.
    SetIsWorldPlaying(true);
}

TEST_F(NavMeshCarvingTest, AgentRepathsAroundAFreshHole)
{
    LoadMap(kCarveOneTile, 8);
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Agent", Vector3f(0.5f, 0, 4)));
    ASSERT_TRUE(agent.InCrowdSystem());
    ASSERT_TRUE(agent.SetDestination(Vector3f(7.5f, 0, 4)));
    // One full frame before the carver exists, so the agent sets out over the baked tile.
    manager->Update();
    manager->UpdatePostScript();
    // The box spans x 3.5 to 4.5 and z 2 to 6, right across the straight line at z = 4, with open
    // floor left on both sides.
    NewCarver(Vector3f(4, 0, 4), Vector3f(0.5f, 1.0f, 2.0f));
    manager->UpdatePostScript();
    const dtNavMesh* mesh = manager->GetInternalNavMesh();
    bool valid = false;
    // The new path may take several updates, so up to five are allowed and the loop stops at the
    // first good one.
    for (int update = 0; update < 5 && !valid; ++update)
    {
        manager->Update();
        manager->UpdatePostScript();
        // Swapping the tile makes polygon references into the old one invalid. A good corridor is
        // therefore not empty and holds only references the present mesh accepts.
        const dtPathCorridor& corridor = agent.GetInternalAgent()->corridor;
        valid = corridor.getPathCount() > 0;
        for (int i = 0; i < corridor.getPathCount(); ++i)
            valid = valid && mesh->isValidPolyRef(corridor.getPath()[i]);
        // A path that stops short of the hole would also have valid polygons; the target's x of
        // 7.5 rules that out.
        valid = valid && std::fabs(corridor.getTarget()[0] - 7.5f) < 0.01f;
    }
    EXPECT_TRUE(valid);
    EXPECT_EQ(0, LiveIsBaked(1, 0, 0));
}

TEST_F(NavMeshCarvingTest, EightTilesCarveAtOnceOnTheWorkers)
{
    // 32 by 16 cells at tile size 8 make 4 by 2 tiles, each with one carver at its centre, such as
    // (12, 0, 12) for tile (1, 1).
    const std::vector<std::string> rows(16, std::string(32, '.'));
    LoadMap(rows, 8);
    std::vector<NavMeshObstacle*> carvers;
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            carvers.push_back(&NewCarver(Vector3f(tx * 8.0f + 4.0f, 0, ty * 8.0f + 4.0f)));
    manager->UpdatePostScript();
    EXPECT_EQ(8u, manager->GetCarvingSystem()->GetTileCount());
    manager->Update();
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            EXPECT_EQ(0, LiveIsBaked(1, tx, ty)) << tx << " " << ty;
    // Everything moves at once: every tile is re-carved while the main thread waits in the next update.
    for (NavMeshObstacle* carver : carvers)
    {
        Transform& transform = TransformOf(*carver);
        // From 4 to 5 within a tile of 8: each carver stays in its tile, so the same eight tiles
        // are dirty again.
        transform.SetPosition(transform.GetPosition() + Vector3f(1.0f, 0, 1.0f));
    }
    manager->UpdatePostScript();
    // The workers may already be done at this point, so the test accepts either jobs still running
    // or eight listed tiles.
    EXPECT_TRUE(manager->GetCarvingSystem()->IsCarving() || manager->GetCarvingSystem()->GetTileCount() == 8u);
    manager->Update();
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 4; ++tx)
            EXPECT_EQ(0, LiveIsBaked(1, tx, ty)) << tx << " " << ty;
}

TEST_F(NavMeshCarvingTest, AnUnusableSourceRemovesTheLiveTile)
{
    LoadMap(kCarveTwoTiles, 8);
    NavMeshCarving carving(*manager);
    NavMeshObstacle& obstacle = NewCarver(Vector3f(12, 0, 4));
    int handle = -1;
    carving.AddObstacle(obstacle, handle);
    // The baked bytes of tile (1, 0) stop being a tile of this format (the mesh reads them in place).
    unsigned char* bytes = const_cast<unsigned char*>(manager->GetSourceTileDataAt(1, 1, 0)->m_MeshData.data());
    const int32_t foreign = 17;
    // The version is the second 32-bit field of the tile header, after the magic, hence offset 4.
    memcpy(bytes + 4, &foreign, 4);
    Pass(carving);
    // The live tile is gone altogether: with no usable source there is nothing to carve, and the
    // uncarved tile is not left in its place.
    EXPECT_EQ(-1, LiveIsBaked(1, 1, 0));
    EXPECT_EQ(1, LiveIsBaked(1, 0, 0));
    // The version has to be repaired before the obstacle goes, because the restore adds these same
    // bytes to the mesh, which refuses a tile of another version.
    const int32_t native = DT_NAVMESH_VERSION;
    memcpy(bytes + 4, &native, 4);
    // Once the obstacle goes the baked tile comes back.
    carving.RemoveObstacle(handle);
    Pass(carving);
    EXPECT_EQ(1, LiveIsBaked(1, 1, 0));
}
