// "Navigation": a floor with a wall and a trench, baked into the navigation
// data asset "NavigationFloor" (one 24 x 12 tile): a wall stands at x 11 to
// 13, z 2 to 10, with gaps south and north, and a trench at x 15 to 16 cuts
// off the island beyond it. The data comes with the scene "NavigationArea",
// which the walker's script loads beside this one (the scene's own settings
// name no data). "Walker" carries an agent, switched on once the data is in,
// "Link" an off-mesh link from "LinkStart" over the trench to "LinkEnd", and
// "Blocker", off the mesh, a carving box obstacle. The walker's script
// (Scripts/Navigation/NavigationWalker.cs) sends it to the island and ends the
// scene when it arrives; the blocker's moves it into the south gap.
// "NavigationArea": the floor's settings and data, with one baked link whose
// far end lies off the floor (which the mesh skips), and a camera over a
// marker that only draws when the area is played on its own.

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshSettings.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kAreaClearColor(0.3f, 0.35f, 0.2f, 1.0f);
const ColorRGBAf kAreaMarkerColor(0.9f, 0.5f, 0.2f, 1.0f);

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
    // Settings without data: the scene loads none of its own.
    scene.AddLevelManager(*SampleData::Make(ClassTraits_NavMeshSettings::kClassID));

    // Off until the floor's data is in, so that it joins the crowd then
    // instead of failing without a mesh.
    Orvel::GameObject& walker = scene.AddGameObject("Walker", Vector3f(4.5f, 0.0f, 4.5f));
    NavMeshAgent& agent = static_cast<NavMeshAgent&>(scene.AddComponent(walker, ClassTraits_NavMeshAgent::kClassID));
    agent.m_StoppingDistance = 0.5f;
    agent.SetEnabled(false);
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
    scene.AddScript(queries, "NavigationQueries");
}

void WriteNavigationAreaScene(SampleData::SceneWriter& scene)
{
    NavMeshData& floor = *static_cast<NavMeshData*>(SampleData::Make(ClassTraits_NavMeshData::kClassID));
    floor.SetName("NavigationFloor");
    NavTestWorld world(NavigationFloorRows(), 24);
    world.sharedVertices = true; // as baked tiles: carving links the rebuilt polygons by their shared corners
    FillNavMeshData(world, floor, 0.5f, true);
    // A jump from the island into the void: no polygon at its far end.
    AutoOffMeshLinkData jump;
    jump.m_Start = Vector3f(22.5f, 0.0f, 8.5f);
    jump.m_End = Vector3f(40.5f, 0.0f, 8.5f);
    jump.m_Radius = 0.5f;
    jump.m_LinkDirection = 1;
    floor.m_OffMeshLinks.push_back(jump);
    scene.AddAsset(floor);
    NavMeshSettings& settings =
        *static_cast<NavMeshSettings*>(SampleData::Make(ClassTraits_NavMeshSettings::kClassID));
    settings.SetNavMeshData(&floor);
    scene.AddLevelManager(settings);

    // Aside, out of the walker's camera's view when loaded beside "Navigation".
    const Vector3f place(100.0f, 0.0f, 0.0f);
    Orvel::GameObject& camera = scene.AddCamera("Area Camera", place + Vector3f(0.0f, 0.0f, -5.0f),
                                                Quaternionf::identity(), kAreaClearColor)
                                    .GetGameObject();
    scene.AddScript(camera, "NavigationArea");
    Orvel::GameObject& marker = scene.AddGameObject("Area Marker", place);
    marker.QueryComponentTransform()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    scene.AddMeshRenderer(marker, scene.Cube(), scene.AddMaterial("Area Marker", scene.UnlitShader(), kAreaMarkerColor));
}
