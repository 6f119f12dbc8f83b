// "Navigation": a floor with a wall and a trench, baked into the navigation
// data asset "NavigationFloor" (one 24 x 12 tile): a wall stands at x 11 to
// 13, z 2 to 10, with gaps south and north, and a trench at x 15 to 16 cuts
// off the island beyond it. The data comes with the scene "NavigationArea",
// which the walker's script loads beside this one (the scene's own settings
// name no data). "Walker" carries an agent, switched on once the data is in,
// "Link" an off-mesh link from "LinkStart" over the trench to "LinkEnd", and
// "Blocker", off the mesh, a carving box obstacle. The walker's script
// (Scripts/Navigation/NavigationWalker.cs) sends it to the island and ends the
// scene when it arrives; the blocker's moves it into the south gap. The
// picture shows the floor as grass slabs either side of the trench, the wall
// in bricks, the blocker as an orange crate and the walker as a blue figure,
// under a sun and a gradient sky (check_navigation.py projects the same view).
// "NavigationArea": the floor's settings and data, with one baked link whose
// far end lies off the floor (which the mesh skips), and a camera over a
// marker in a field, lit by the area's sun under its sky, that only draw when
// the area is played on its own.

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
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const ColorRGBAf kAreaMarkerColor(0.9f, 0.5f, 0.2f, 1.0f);
const Vector3f kNavigationCameraPlace(12.0f, 14.0f, -7.0f);
const Vector3f kNavigationCameraTarget(13.0f, 0.0f, 5.0f);
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kBlockerTint(1.0f, 0.55f, 0.15f, 1.0f);
const ColorRGBAf kWalkerTint(0.2f, 0.4f, 0.95f, 1.0f);
const ColorRGBAf kLinkTint(1.0f, 0.9f, 0.2f, 1.0f);

/// A box of the look from min to max (world corners), drawn with material.
void AddSlab(SampleData::SceneWriter& scene, const char* name, Orvel::Material* material, const Vector3f& min,
             const Vector3f& max)
{
    SampleLook::AddProp(scene, name, SampleLook::Box(scene), material, (min + max) * 0.5f, max - min);
}

/// What the picture shows of the floor the navigation data describes: its
/// two grass slabs (top at y 0) either side of the trench, the trench's
/// water below them, and the wall.
void WriteNavigationFloorLook(SampleData::SceneWriter& scene)
{
    Orvel::Material* grass =
        SampleLook::Lit(scene, "Navigation Grass", SampleLook::Texture(scene, SampleLook::kGrass), kWhite, Vector2f(6.0f, 6.0f));
    AddSlab(scene, "Floor West", grass, Vector3f(0.0f, -0.4f, 0.0f), Vector3f(15.0f, 0.0f, 12.0f));
    AddSlab(scene, "Floor Island", grass, Vector3f(16.0f, -0.4f, 0.0f), Vector3f(24.0f, 0.0f, 12.0f));
    AddSlab(scene, "Trench Water",
            SampleLook::Lit(scene, "Navigation Water", nullptr, ColorRGBAf(0.15f, 0.35f, 0.45f, 1.0f)),
            Vector3f(15.0f, -0.9f, 0.0f), Vector3f(16.0f, -0.6f, 12.0f));
    AddSlab(scene, "Wall",
            SampleLook::Lit(scene, "Navigation Bricks", SampleLook::Texture(scene, SampleLook::kBricks), kWhite,
                            Vector2f(2.0f, 1.0f)),
            Vector3f(11.0f, 0.0f, 2.0f), Vector3f(13.0f, 1.5f, 10.0f));
}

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
    Camera& camera = scene.AddCamera("Navigation Camera", kNavigationCameraPlace,
                                     SampleLook::LookAt(kNavigationCameraPlace, kNavigationCameraTarget), ColorRGBAf());
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Navigation Sun", 30.0f, 55.0f);
    WriteNavigationFloorLook(scene);
    // Settings without data: the scene loads none of its own.
    scene.AddLevelManager(*SampleData::Make(ClassTraits_NavMeshSettings::kClassID));

    // Off until the floor's data is in, so that it joins the crowd then
    // instead of failing without a mesh.
    Orvel::GameObject& walker = scene.AddGameObject("Walker", Vector3f(4.5f, 0.0f, 4.5f));
    NavMeshAgent& agent = static_cast<NavMeshAgent&>(scene.AddComponent(walker, ClassTraits_NavMeshAgent::kClassID));
    agent.m_StoppingDistance = 0.5f;
    agent.SetEnabled(false);
    scene.AddScript(walker, "NavigationWalker");
    SampleLook::AddFigure(scene, "Walker", walker, kWalkerTint);

    Orvel::GameObject& start = scene.AddGameObject("LinkStart", Vector3f(14.5f, 0.0f, 3.5f));
    Orvel::GameObject& end = scene.AddGameObject("LinkEnd", Vector3f(16.5f, 0.0f, 3.5f));
    // The link's two ends as yellow pads on the floor.
    Orvel::Material* pad = SampleLook::Lit(scene, "Navigation Link", nullptr, kLinkTint);
    for (Orvel::GameObject* side : {&start, &end})
        SampleLook::AddProp(scene, "Link Pad", SampleLook::Column(scene), pad, Vector3f(0.0f, 0.0f, 0.0f),
                            Vector3f(0.7f, 0.05f, 0.7f), side);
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
    // The obstacle's box as a crate.
    SampleLook::AddProp(scene, "Blocker Crate", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Navigation Blocker", SampleLook::Texture(scene, SampleLook::kPlanks), kBlockerTint),
                        Vector3f(0.0f, 0.0f, 0.0f), obstacle.m_Extents * 2.0f, &blocker);

    Orvel::GameObject& queries = scene.AddGameObject("Queries");
    scene.SetScriptFields(scene.AddScript(queries, "NavigationQueries"),
                          SampleData::ScriptFields()
                              .Reference("blocker", "NavMeshObstacle", &obstacle)
                              .Reference("link", "OffMeshLink", &link));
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

    // Aside, out of the walker's camera's view when loaded beside "Navigation",
    // where its script also switches its look and its sun off: a surveyor's
    // marker of orange paint on a flagstone pad in a grass field, under the
    // area's own sky (which a scene loaded beside another leaves to that one).
    const Vector3f place(100.0f, 0.0f, 0.0f);
    const Vector3f eye = place + Vector3f(0.0f, 3.0f, -8.0f);
    Camera& camera = scene.AddCamera("Area Camera", eye, SampleLook::LookAt(eye, place + Vector3f(0.0f, 1.0f, 0.0f)),
                                     ColorRGBAf());
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Area Sun", 35.0f, 50.0f);
    scene.AddScript(camera.GetGameObject(), "NavigationArea");
    Orvel::GameObject& look = scene.AddGameObject("Area Look", place);
    SampleLook::AddProp(scene, "Area Field", SampleLook::Field(scene, 200.0f, 4.0f, 16),
                        SampleLook::Lit(scene, "Area Grass", SampleLook::Texture(scene, SampleLook::kGrass),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                        Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), &look);
    SampleLook::AddProp(scene, "Area Pad", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Area Stone", SampleLook::Texture(scene, SampleLook::kStone),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)),
                        Vector3f(0.0f, 0.05f, 0.0f), Vector3f(4.0f, 0.1f, 4.0f), &look);
    SampleLook::AddProp(scene, "Area Marker", SampleLook::Box(scene), SampleLook::Painted(scene, "Area Marker", kAreaMarkerColor),
                        Vector3f(0.0f, 1.1f, 0.0f), Vector3f(2.0f, 2.0f, 2.0f), &look);
}
