// The navigation manager's life and its data sets: several assets in the one
// mesh by surface ID, the scene registry, load failures and their messages,
// baked links, the tile operations of carving, and the scene settings class.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"

namespace
{
// Eight open cells wide and four deep. With 4 as MakeData's second argument it is cut into two
// tiles side by side, at x 0 and x 1, which is where the tile counts of 2 in these tests come
// from.
const std::vector<std::string> kLoadRoom = { "........", "........", "........", "........" };

class NavMeshManagerLoadingTest : public NavComponentTest
{
protected:
    /// The number of live tiles of the surface.
    int TileCount(int surfaceID) const
    {
        const dtNavMesh* mesh = manager->GetInternalNavMesh();
        // Tests also ask after a load that failed, when there may be no mesh at all; that counts
        // as no tiles.
        if (mesh == nullptr)
            return 0;
        int count = 0;
        for (int i = 0; i < mesh->getMaxTiles(); ++i)
        {
            const dtMeshTile* tile = mesh->getTile(i);
            // getMaxTiles is the capacity of the mesh, so free slots are walked as well. A slot
            // without a header holds no live tile. The whole condition is a bool and adds 0 or 1.
            count += tile != nullptr && tile->header != nullptr && tile->surfaceID == surfaceID;
        }
        return count;
    }
};

// Scenes 1 and 2 refer to the same asset, so its tiles are added once while the registry keeps an
// entry per scene. The tiles must outlive the first unload and go with the second. The 1 given to
// TileCount is a surface ID, not the scene handle 1.
TEST_F(NavMeshManagerLoadingTest, TwoScenesShareOneDataSet)
{
    NavMeshData& data = MakeData(kLoadRoom, 4);
    manager->LoadNavMeshData(1, &data);
    manager->LoadNavMeshData(2, &data);
    EXPECT_EQ(1, manager->GetLoadedLayerCount());
    EXPECT_EQ(2, TileCount(1));
    EXPECT_EQ(2u, manager->GetSceneDataRegistry().GetEntries().size());
    manager->UnloadNavMeshData(1);
    EXPECT_EQ(2, TileCount(1));
    manager->UnloadNavMeshData(2);
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
    EXPECT_TRUE(manager->GetSceneDataRegistry().GetEntries().empty());
}

TEST_F(NavMeshManagerLoadingTest, FurtherDataSetsGetTheirOwnSurface)
{
    NavMeshData& d1 = MakeData(kLoadRoom, 4);
    NavMeshData& d2 = MakeData(kLoadRoom, 4);
    manager->LoadNavMeshData(10, &d1);
    // The argument is a position among the loaded layers, not a surface ID: once surface 1 is
    // gone, position 0 answers with the second data set although that one stays on surface 2.
    EXPECT_EQ(d1.GetInstanceID(), manager->GetNavMeshDataInstanceID(0));
    manager->LoadNavMeshData(11, &d2);
    EXPECT_EQ(2, manager->GetLoadedLayerCount());
    EXPECT_EQ(2, TileCount(1));
    EXPECT_EQ(2, TileCount(2));
    manager->UnloadNavMeshData(10);
    EXPECT_EQ(0, TileCount(1));
    EXPECT_EQ(2, TileCount(2));
    EXPECT_EQ(d2.GetInstanceID(), manager->GetNavMeshDataInstanceID(0));

    // Other bake settings are refused; the scene is recorded all the same.
    NavMeshData& other = MakeData(kLoadRoom, 4);
    // Everything else in the bake settings stays equal, so a difference of 0.01 in a single value
    // has to be enough for the refusal.
    other.m_NavMeshParams.walkableClimb += 0.01f;
    LogCapture log;
    manager->LoadNavMeshData(12, &other);
    EXPECT_EQ(1, log.Count(
                     "Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."));
    EXPECT_EQ(1, manager->GetLoadedLayerCount());
    // The two entries are scene 11 and the refused scene 12; scene 10 left the registry when it
    // was unloaded.
    EXPECT_EQ(2u, manager->GetSceneDataRegistry().GetEntries().size());

    // The last layer takes the mesh with it, and the settings a script changed go back.
    manager->SetAvoidancePredictionTime(5.0f);
    manager->SetPathfindingIterationsPerFrame(7);
    // Scene 12 is still registered here, but it never got a layer. Layers, not registry entries,
    // decide when the mesh is dropped.
    manager->UnloadNavMeshData(11);
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
    EXPECT_EQ(nullptr, manager->GetNavMeshQuery());
    EXPECT_EQ(nullptr, manager->GetHeightMeshQuery());
    // 2 and 100 are the defaults; the 5 and 7 set above must not carry over to the next mesh.
    EXPECT_EQ(2.0f, manager->GetAvoidancePredictionTime());
    EXPECT_EQ(100, manager->GetPathfindingIterationsPerFrame());
    // Surface IDs start again at 1.
    EXPECT_EQ(1, manager->LoadData(&d1));
}

// A data set read from a file names that file with the failure: the line
// alone tells the user which copy is damaged.
TEST_F(NavMeshManagerLoadingTest, BadTilesLeaveNothingOfTheirDataSet)
{
    ObjectsInNamedFiles files;
    // The flag picks the kind of damage: a spoiled first byte, or one tile listed twice.
    struct Case
    {
        const char* what;
        bool wrongMagic;
        const char* message;
    };
    const Case cases[] = {
        { "wrong magic", true,
          "Loading NavMesh failed - wrong format. Please rebake the NavMesh. (file \"sharedassets33.assets\")" },
        { "same tile twice", false,
          "Loading NavMesh tile #1 failed. Error code: 80000000 (file \"sharedassets33.assets\")" },
    };
    // Counts up over the cases so that each damaged asset gets an instance ID of its own in the
    // named file.
    int64_t localID = 1;
    for (const Case& c : cases)
    {
        NavMeshData& data = *static_cast<NavMeshData*>(
            Produce(NavMeshData::GetClassIDStatic(), files.InstanceIDIn("sharedassets33.assets", localID++)));
        // Four cells by two at a tile size of 4 make a single tile, number 0. The duplicate pushed
        // below is therefore number 1, the number the expected message gives.
        FillNavMeshData(NavTestWorld({ "....", "...." }, 4), data);
        // Inverting the first byte spoils the magic number at the start of the tile header. In the
        // other case the data is well formed, but the second copy claims a place the first already
        // holds.
        if (c.wrongMagic)
            data.m_NavMeshTiles[0].m_MeshData[0] ^= 0xff;
        else
            data.m_NavMeshTiles.push_back(data.m_NavMeshTiles[0]);
        LogCapture log;
        EXPECT_EQ(0, manager->LoadData(&data)) << c.what;
        // Exactly one message is allowed, and the next check compares it whole, with its file name
        // and the closing line break.
        ASSERT_EQ(1u, log.Messages().size()) << c.what;
        EXPECT_EQ(std::string(c.message) + "\n", log.Messages()[0].first) << c.what;
        EXPECT_EQ(nullptr, manager->GetInternalNavMesh()) << c.what;

        // Beside a loaded data set the failed one leaves no tile behind.
        NavMeshData& good = MakeData(kLoadRoom, 4);
        // Getting surface 1 here shows that the failed load before it used up no ID. The damaged
        // set would then have become surface 2, so that is the surface searched for leftovers; in
        // the duplicate case its first tile is good by itself and has to be taken out again.
        ASSERT_EQ(1, manager->LoadData(&good)) << c.what;
        EXPECT_EQ(0, manager->LoadData(&data)) << c.what;
        EXPECT_EQ(0, TileCount(2)) << c.what;
        EXPECT_EQ(1, manager->GetLoadedLayerCount()) << c.what;
        manager->UnloadData(1);
        EXPECT_EQ(nullptr, manager->GetInternalNavMesh()) << c.what;
    }
}

TEST_F(NavMeshManagerLoadingTest, BakedLinksBecomeConnections)
{
    NavMeshData& data = MakeData(kLoadRoom, 8);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1.5f, 0, 1.5f);
    link.m_End = Vector3f(5.5f, 0, 2.5f);
    link.m_Radius = 0.5f;
    link.m_Area = 37;
    link.m_LinkDirection = 1;
    data.m_OffMeshLinks.push_back(link);
    // Links that cannot be made: an end off the mesh, one-way or both ways.
    const Vector3f kOff(50, 0, 50);
    const Vector3f ends[][2] = { { kOff, Vector3f(60, 0, 60) }, { link.m_Start, kOff }, { kOff, link.m_End } };
    // Three pairs (both ends off the mesh, only the end, only the start) in two directions give
    // six links to be skipped beside the good one.
    for (const Vector3f* pair : ends)
        for (unsigned char direction : { 0, 1 })
        {
            // Copying the good link keeps its radius and area, so the ends are the only reason
            // left for a link to be skipped.
            AutoOffMeshLinkData off = link;
            off.m_Start = pair[0];
            off.m_End = pair[1];
            off.m_LinkDirection = direction;
            data.m_OffMeshLinks.push_back(off);
        }
    LogCapture log;
    ASSERT_EQ(1, manager->LoadData(&data));
    const NavMeshManager::LayerData& layer = manager->GetLayers().at(1);
    ASSERT_EQ(1u, layer.offMeshConnections.size()) << "only the link whose two ends lie on the mesh";
    const dtNavMesh* mesh = manager->GetInternalNavMesh();
    // The area is 37, beyond the 32 bits of a flag word, and the flag expected is bit 37 - 32 = 5.
    EXPECT_EQ(1u << 5, mesh->getPolyFlags(layer.offMeshConnections[0]));
    int connections = 0;
    // Walks the mesh's own list as well, because a connection that was made but not recorded in
    // the layer would not show in offMeshConnections.
    for (const dtOffMeshConnection* c = mesh->getFirstOffMeshConnection(); c != nullptr;
         c = mesh->getNextOffMeshConnection(c))
        ++connections;
    EXPECT_EQ(1, connections) << "the skipped links leave nothing in the mesh";
    EXPECT_EQ(0, log.Count("")) << "skipped without a message";
    manager->UnloadData(1);
    EXPECT_EQ(nullptr, manager->GetInternalNavMesh());
}

TEST_F(NavMeshManagerLoadingTest, DestroyingALoadedAssetRemovesItsTilesAndEntries)
{
    NavMeshData& keep = MakeData(kLoadRoom, 4);
    // Produced directly instead of through MakeData, because the test deletes this object itself
    // further down.
    NavMeshData* gone = static_cast<NavMeshData*>(
        Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    const NavMeshData& source = MakeData(kLoadRoom, 4);
    // With the parameters and tiles of a set made like the first one, the bake settings agree and
    // the asset is accepted as surface 2.
    gone->m_NavMeshParams = source.m_NavMeshParams;
    gone->m_NavMeshTiles = source.m_NavMeshTiles;
    manager->LoadNavMeshData(1, &keep);
    manager->LoadNavMeshData(2, gone);
    manager->LoadNavMeshData(3, gone);
    EXPECT_EQ(2, TileCount(2));
    // The deletion has to stay between the lock and the unlock of object creation.
    LockObjectCreation();
    delete_object_internal(gone);
    UnlockObjectCreation();
    EXPECT_EQ(0, TileCount(2));
    EXPECT_EQ(1, manager->GetLoadedLayerCount());
    // No scene was unloaded by hand: deleting the asset alone must drop the entries of both scenes
    // 2 and 3, which shared it, and leave scene 1.
    ASSERT_EQ(1u, manager->GetSceneDataRegistry().GetEntries().size());
    EXPECT_EQ(1, manager->GetSceneDataRegistry().GetEntries()[0].sceneHandle);
}

TEST_F(NavMeshManagerLoadingTest, TileOperations)
{
    NavMeshData& d1 = MakeData(kLoadRoom, 4);
    NavMeshData& d2 = MakeData(kLoadRoom, 4);
    ASSERT_EQ(1, manager->LoadData(&d1));
    ASSERT_EQ(2, manager->LoadData(&d2));
    dynamic_array<TileLocation> locations;
    manager->GetSourceTileDataBounds(locations);
    // Two surfaces with two tiles each. The order is by surface and then by tile, so index 1 is
    // the tile at x 1 of surface 1 and index 2 is the first tile of surface 2.
    ASSERT_EQ(4u, locations.size());
    EXPECT_EQ(1, locations[0].surfaceID);
    EXPECT_EQ(1, locations[1].x);
    EXPECT_EQ(2, locations[2].surfaceID);

    dtNavMesh& mesh = *manager->GetInternalNavMesh();
    // The argument orders differ: the mesh takes x, y, surface, while the manager takes surface,
    // x, y. (1, 0, 1) here and (1, 1, 0) below are the same tile.
    const dtPolygonRef before = mesh.getTileRefAt(1, 0, 1);
    // The tile already is the asset's own, so restoring must leave it alone. Removing and adding
    // it again would give it a new reference and make the old one stale.
    manager->RestoreTileAt(1, 1, 0);
    EXPECT_EQ(before, mesh.getTileRefAt(1, 0, 1));

    // A copy of the tile stands in for a carved one; restoring puts the asset's bytes back.
    const NavMeshTileData* source = manager->GetSourceTileDataAt(1, 1, 0);
    ASSERT_NE(nullptr, source);
    EXPECT_TRUE(dtStatusSucceed(manager->RemoveTileAt(1, 1, 0)));
    EXPECT_EQ(0u, mesh.getTileRefAt(1, 0, 1));
    // The buffer comes from dtAlloc because AddTile takes it over. After that call the test
    // neither uses nor frees it, whether the tile is accepted or refused.
    unsigned char* copy = static_cast<unsigned char*>(dtAlloc((int)source->m_MeshData.size()));
    memcpy(copy, source->m_MeshData.data(), source->m_MeshData.size());
    // Only the surface is passed; the place at x 1, y 0 is read from the tile's own bytes.
    EXPECT_TRUE(dtStatusSucceed(manager->AddTile(copy, (int)source->m_MeshData.size(), 1)));
    manager->RestoreTileAt(1, 1, 0);
    const dtMeshTile* restored = mesh.getTileByRef(mesh.getTileRefAt(1, 0, 1));
    ASSERT_NE(nullptr, restored);
    // Compares addresses, not contents: the mesh works directly on the asset's buffer, so
    // m_MeshData must not be reallocated while the tile is in the mesh.
    EXPECT_EQ(source->m_MeshData.data(), restored->data);

    // Bytes the mesh refuses (the place is taken) are freed by the manager.
    unsigned char* refused = static_cast<unsigned char*>(dtAlloc((int)source->m_MeshData.size()));
    memcpy(refused, source->m_MeshData.data(), source->m_MeshData.size());
    EXPECT_FALSE(dtStatusSucceed(manager->AddTile(refused, (int)source->m_MeshData.size(), 1)));
}

TEST_F(NavMeshManagerLoadingTest, FrameHooksWithoutAMesh)
{
    // Without a mesh Update does nothing, and the post-script update still runs the obstacles.
    manager->Update();
    manager->UpdatePostScript();
    EXPECT_EQ(0, manager->GetLastTransformJobCount());
}

// Runs without the fixture because it creates and destroys the global manager itself. Both loop
// callbacks must be empty without a manager and point at the two hook functions with one.
TEST(NavMeshManagerLifeTest, InitializeAndCleanupSetTheHooks)
{
    // CleanupNavMeshManager leaves this pointer dangling, so from then on it may only be compared
    // with null. It records whether a manager has to exist again at the end; that one is a new
    // object.
    NavMeshManager* before = GetNavMeshManager();
    if (before != nullptr)
        CleanupNavMeshManager();
    EXPECT_EQ(nullptr, GetNavMeshManager());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.AIUpdate);
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.AIUpdatePostScript);
    InitializeNavMeshManager();
    EXPECT_NE(nullptr, GetNavMeshManager());
    EXPECT_EQ(&AIUpdate, gPlayerLoopCallbacks.AIUpdate);
    EXPECT_EQ(&AIUpdatePostScript, gPlayerLoopCallbacks.AIUpdatePostScript);
    CleanupNavMeshManager();
    EXPECT_EQ(nullptr, GetNavMeshManager());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.AIUpdate);
    if (before != nullptr)
        InitializeNavMeshManager();
}

TEST_F(NavMeshManagerLoadingTest, SettingsLoadTheirSceneData)
{
    NavMeshSettings& settings = *static_cast<NavMeshSettings*>(Produce(NavMeshSettings::GetClassIDStatic()));
    EXPECT_FALSE(settings.ShouldWriteForBuild());
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Mode 5 reads the queue's manager bucket: nothing there, nothing loaded.
    NavMeshLoadScene(7, queue, 5);
    EXPECT_TRUE(manager->GetSceneDataRegistry().GetEntries().empty());
    // A null reference registers nothing.
    queue.Add(settings);
    NavMeshLoadScene(7, queue, 5);
    EXPECT_TRUE(manager->GetSceneDataRegistry().GetEntries().empty());
    // Nothing was registered for scene 7, and unloading it must cope with that.
    NavMeshUnloadScene(7);

    NavMeshData& data = MakeData(kLoadRoom, 4);
    settings.SetNavMeshData(&data);
    EXPECT_TRUE(settings.ShouldWriteForBuild());
    // The queue still holds the same settings object; only its reference has changed from null to
    // the data set.
    NavMeshLoadScene(7, queue, 5);
    EXPECT_EQ(1, manager->GetLoadedLayerCount());
    NavMeshUnloadScene(7);
    EXPECT_EQ(0, manager->GetLoadedLayerCount());
}
} // namespace
