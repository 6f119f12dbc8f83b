// "Navigation": a floor with a wall and a trench, baked into the navigation
// data asset "NavigationFloor" (one 24 x 12 tile): a wall stands at x 11 to
// 13, z 2 to 10, with gaps south and north, and a trench at x 15 to 16 cuts
// off the island beyond it. "Walker" carries an agent, "Link" an off-mesh link
// from "LinkStart" over the trench to "LinkEnd", and "Blocker", off the mesh,
// a carving box obstacle. The scene's settings name the data. The walker's
// script (Scripts/Navigation/NavigationWalker.cs) sends it to the island and
// ends the scene when it arrives; the blocker's moves it into the south gap.

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
/// The floor's map: rows are z, columns x.
std::vector<std::string> NavigationFloorRows()
{
    const std::string open = std::string(15, '.') + "#" + std::string(8, '.');
    const std::string walled = std::string(11, '.') + "##" + ".." + "#" + std::string(8, '.');
    std::vector<std::string> rows;
    for (int z = 0; z < 12; ++z)
        rows.push_back(z < 2 || z >= 10 ? open : walled);
    return rows;
}
} // namespace

void WriteNavigationScene(SampleData::SceneWriter& scene)
{
    scene.AddCamera("Navigation Camera", Vector3f(12.0f, 20.0f, -6.0f), SampleData::LookDownAtOrigin(20.0f, 6.0f),
                    ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));

    NavMeshData& floor = *static_cast<NavMeshData*>(SampleData::Make(ClassTraits_NavMeshData::kClassID));
    floor.SetName("NavigationFloor");
    floor.m_NavMeshParams.tileSize = 24.0f;
    floor.m_NavMeshParams.walkableHeight = 2.0f;
    floor.m_NavMeshParams.walkableRadius = 0.5f;
    floor.m_NavMeshParams.walkableClimb = 0.4f;
    floor.m_NavMeshParams.cellSize = 0.2f;
    NavTestWorld world(NavigationFloorRows(), 24);
    world.sharedVertices = true; // as baked tiles: carving links the rebuilt polygons by their shared corners
    const std::vector<uint8_t> blob = world.BuildTile(0, 0, true);
    NavMeshTileData tile;
    tile.m_MeshData.assign(blob.data(), blob.data() + blob.size());
    floor.m_NavMeshTiles.push_back(tile);
    scene.AddAsset(floor);
    NavMeshSettings& settings =
        *static_cast<NavMeshSettings*>(SampleData::Make(ClassTraits_NavMeshSettings::kClassID));
    settings.SetNavMeshData(&floor);
    scene.AddLevelManager(settings);

    Orvel::GameObject& walker = scene.AddGameObject("Walker", Vector3f(4.5f, 0.0f, 4.5f));
    NavMeshAgent& agent = static_cast<NavMeshAgent&>(scene.AddComponent(walker, ClassTraits_NavMeshAgent::kClassID));
    agent.m_StoppingDistance = 0.5f;
    scene.AddScript(walker, "NavigationWalker");

    Orvel::GameObject& start = scene.AddGameObject("LinkStart", Vector3f(14.5f, 0.0f, 3.5f));
    Orvel::GameObject& end = scene.AddGameObject("LinkEnd", Vector3f(16.5f, 0.0f, 3.5f));
    Orvel::GameObject& linkObject = scene.AddGameObject("Link");
    OffMeshLink& link = static_cast<OffMeshLink&>(scene.AddComponent(linkObject, ClassTraits_OffMeshLink::kClassID));
    link.m_AreaIndex = 0;
    link.m_BiDirectional = true;
    link.m_Activated = true;
    link.m_CostOverride = -1.0f;
    link.m_AutoUpdatePositions = false;
    link.m_Start = start.QueryComponentTransform();
    link.m_End = end.QueryComponentTransform();

    Orvel::GameObject& blocker = scene.AddGameObject("Blocker", Vector3f(40.0f, 0.5f, 40.0f));
    NavMeshObstacle& obstacle =
        static_cast<NavMeshObstacle&>(scene.AddComponent(blocker, ClassTraits_NavMeshObstacle::kClassID));
    obstacle.m_Shape = kObstacleShapeBox;
    obstacle.m_Extents = Vector3f(1.0f, 0.5f, 1.0f);
    obstacle.m_Carve = true;
    obstacle.m_CarveOnlyStationary = false;
    obstacle.m_MoveThreshold = 0.1f;
    scene.AddScript(blocker, "NavigationBlocker");

    Orvel::GameObject& queries = scene.AddGameObject("Queries");
    scene.SetScriptFields(scene.AddScript(queries, "NavigationQueries"),
                          SampleData::ScriptFields()
                              .Reference("blocker", "NavMeshObstacle", &obstacle)
                              .Reference("link", "OffMeshLink", &link));
}
