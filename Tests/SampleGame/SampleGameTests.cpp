/*
 * Loads the sample game's data files through a persistent manager and checks that the objects that
 * come out carry the expected values, and that damaged copies are refused. The fixture installs a
 * manager of its own as the global one for each test; LoadAll reads a file into it and returns the
 * live objects, which the tests sort by type or name. TearDown destroys those objects by instance
 * ID, puts the previous manager back and drops the recording device last. Scene files are numbered
 * after the scene table: "Main" is level0 and the table's first row is level1.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <stdlib.h>
#include <string>
#include <vector>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
/// The engine's built-in resources, beside the data folder.
const char* const kBuiltinResources = "../orvel default resources";

/// The generated data folder read through the player's own persistent manager.
class SampleGameTest : public GameObjectTest
{
protected:
    // The base fixture is set up first, then its manager is remembered and replaced, so that
    // objects loaded by a test register with a fresh manager and no file of an earlier test is
    // still known to it.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Previous = GetPersistentManagerPtr();
        manager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
        SetPersistentManager(manager);
    }
    // Undoes SetUp and the loading in reverse: the objects go while this test's manager is still
    // the global one, then the manager is swapped back and deleted, then the base fixture is torn
    // down, and the device comes last.
    void TearDown() override
    {
        // A file reached through a path remap is known by the name the
        // referring file gives it: its objects are looked for under both.
        std::vector<int> ids;
        // Asks for every file a test may load, whether this one did or not, so a test need not
        // keep a list of what it opened. The IDs of all files are gathered before anything is
        // destroyed.
        for (const std::string& file : LoadedFiles())
        {
            for (const std::string& path : {Path(file), file})
            {
                // A fresh vector for each path keeps the result apart from the IDs already
                // gathered, whatever the call does with the contents it is given.
                std::vector<int> fileIDs;
                manager->GetInstanceIDsAtPath(path, fileIDs);
                ids.insert(ids.end(), fileIDs.begin(), fileIDs.end());
            }
        }
        // Game objects go in a pass of their own, before the loose objects. IDs are kept instead
        // of pointers and resolved right before use, so an object that went along with an earlier
        // one gives null here and is skipped.
        for (int id : ids)
        {
            if (Object* object = Object::IDToPointer(id))
            {
                if (dynamic_cast<Orvel::GameObject*>(object) != nullptr)
                    DestroyObjectHighLevel(object, true);
            }
        }
        // The second pass takes what is left, such as the managers, meshes and materials. It
        // resolves each ID again because the first pass may have ended some of these objects.
        for (int id : ids)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        }
        // The global pointer is moved back before the delete, so that it does not name a destroyed
        // manager at any moment.
        SetPersistentManager(m_Previous);
        ORVEL_DELETE(manager, kMemManager);
        GameObjectTest::TearDown();
        // After the objects: their buffers and textures go back to the device that made them.
        if (m_Device != nullptr)
        {
            // Both global device pointers are cleared before the device itself is freed, since
            // UseUploadingDevice set both to it.
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device.reset();
        }
    }

    /// A recording device for the rest of the test, which the loaded objects
    /// upload to; it stays until they are destroyed.
    RecordingGfxDevice& UseUploadingDevice()
    {
        // Must be called before the loading whose uploads are to be recorded. The fixture owns the
        // device and the two globals only borrow it; TearDown clears them when this pointer is
        // set.
        m_Device.reset(new RecordingGfxDevice());
        SetRealGfxDevice(m_Device.get());
        SetGfxDevice(m_Device.get());
        return *m_Device;
    }

    // Joins by plain text, so a name may climb out of the folder: kBuiltinResources starts with
    // "../" and ends up beside the data folder.
    static std::string Path(const std::string& file) { return std::string(ORVEL_SAMPLE_DATA) + "/" + file; }

    /// The files a test may load: the managers and every scene with its shared assets.
    static std::vector<std::string> LoadedFiles()
    {
        // Two files for each scene follow these three: with a SceneCount of 3 the list ends with
        // level2 and sharedassets2.assets, nine names in all. "resources.assets" is not among
        // them; the type tree test adds it itself.
        std::vector<std::string> files = {"globalgamemanagers", "globalgamemanagers.assets", kBuiltinResources};
        for (int i = 0; i < SceneCount(); ++i)
        {
            files.push_back("level" + std::to_string(i));
            files.push_back("sharedassets" + std::to_string(i) + ".assets");
        }
        return files;
    }

    /// "Main" and the rows of the scene table, read from the table itself when
    /// the test runs, so that the count follows the rows the data was written from.
    static int SceneCount()
    {
        std::ifstream table(ORVEL_SAMPLE_SCENE_TABLE);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. If the
        // table cannot be opened the failure is recorded and the count stays at 1.
        EXPECT_TRUE(table.good()) << ORVEL_SAMPLE_SCENE_TABLE;
        // Starts at one for "Main", which has no row in the table.
        int count = 1;
        // A row counts only when "SAMPLE_SCENE(", 13 characters, stands at the very start of the
        // line, so an indented row or one behind a comment sign is not counted. Shorter and empty
        // lines simply compare unequal.
        for (std::string line; std::getline(table, line);)
            count += line.compare(0, 13, "SAMPLE_SCENE(") == 0 ? 1 : 0;
        return count;
    }

    /// The live objects of a file, after loading it completely.
    std::vector<Object*> LoadAll(const std::string& file)
    {
        // Zero means success. A failure is recorded but does not stop the test, so callers assert
        // on the objects they need before they use them.
        EXPECT_EQ(0, manager->LoadFileCompletely(Path(file))) << file;
        std::vector<int> ids;
        manager->GetInstanceIDsAtPath(Path(file), ids);
        std::vector<Object*> objects;
        // An ID may be known for the path without an object behind it in memory; such IDs are left
        // out, so the result holds no null pointers.
        for (int id : ids)
        {
            if (Object* object = Object::IDToPointer(id))
                objects.push_back(object);
        }
        return objects;
    }

    // Created in SetUp and deleted in TearDown. It is also the global persistent manager in
    // between.
    PathNamePersistentManager* manager = nullptr;
    // The manager that was global before the test; borrowed, and only put back.
    PersistentManager* m_Previous = nullptr;
    // Null unless the test called UseUploadingDevice. It has to outlive the loaded objects, which
    // TearDown sees to.
    std::unique_ptr<RecordingGfxDevice> m_Device;
};
}

TEST_F(SampleGameTest, TheFirstSceneIsAHierarchyOfAHundredGameObjects)
{
    // Keyed by name, so two nodes of the same name would fall together and the count of 100 below
    // would fail.
    std::map<std::string, Orvel::GameObject*> byName;
    std::map<std::string, int> scripted;
    Camera* camera = nullptr;
    int inactive = 0, withTwoComponents = 0;
    for (Object* object : LoadAll("level0"))
    {
        Orvel::GameObject* go = dynamic_cast<Orvel::GameObject*>(object);
        if (go == nullptr)
            continue;
        // The camera is taken out before the sorting by name, so it appears neither among the
        // nodes nor in the map of the other objects.
        if (std::string(go->GetName()) == "Main Camera")
        {
            camera = go->QueryComponent<Camera>();
            continue;
        }
        // Everything whose name lacks the "Node " prefix lands in the scripted map with its
        // component count, including things without a script such as "Sun" and "Ground". An
        // unexpected extra object therefore fails the comparison of the whole map.
        if (std::string(go->GetName()).compare(0, 5, "Node ") != 0)
        {
            scripted[go->GetName()] = go->GetComponentCount();
            continue;
        }
        byName[go->GetName()] = go;
        inactive += go->IsSelfActive() ? 0 : 1;
        // The transform is itself a component, so more than one means that the node carries
        // something besides it.
        withTwoComponents += go->GetComponentCount() > 1 ? 1 : 0;
    }
    ASSERT_EQ(100u, byName.size());
    EXPECT_EQ((std::map<std::string, int>{{"Ball", 3}, {"Driver", 2}, {"Ground", 3}, {"Spinner", 4},
                                          {"Spinner Band", 3}, {"Spinner Nose", 3}, {"Sun", 2}, {"Thrower", 2}}),
              scripted)
        << "the scene's objects: scripted roots with a transform and a script (the spinner also shows a cube, "
           "and its children a nose and a band), the sun with its light, and the ground and the ball with a filter and a renderer";
    EXPECT_EQ(10, inactive);
    EXPECT_EQ(14, withTwoComponents);
    ASSERT_NE(nullptr, camera) << "the scene's camera";
    EXPECT_EQ(1, camera->GetClearFlags()) << "the sky";
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_TRUE(camera->GetGameObject().IsSelfActive());
    // The nodes form a tree with three children to a parent, numbered level by level: nodes 1, 2
    // and 3 hang under (i - 1) / 3 = 0, node 4 under 1, and node 99 under 98 / 3 = 32. Node 0 is
    // the root and is checked after the loop.
    for (int i = 1; i < 100; ++i)
    {
        Orvel::GameObject* node = byName["Node " + std::to_string(i)];
        Orvel::GameObject* parent = byName["Node " + std::to_string((i - 1) / 3)];
        ASSERT_NE(nullptr, node->QueryComponentTransform()) << i;
        EXPECT_EQ(parent->QueryComponentTransform(), node->QueryComponentTransform()->GetParent()) << i;
    }
    EXPECT_EQ(nullptr, byName["Node 0"]->QueryComponentTransform()->GetParent());
}

TEST_F(SampleGameTest, TheGlobalManagersCarryTheGamesValues)
{
    PlayerSettings* player = nullptr;
    BuildSettings* build = nullptr;
    TagManager* tags = nullptr;
    TimeManager* time = nullptr;
    const std::vector<Object*> loaded = LoadAll("globalgamemanagers");
    // The file's objects come in no order the test relies on, so each manager is picked out by its
    // type. A missing one leaves its pointer null for the assertions below.
    for (Object* object : loaded)
    {
        if (PlayerSettings* p = dynamic_cast<PlayerSettings*>(object))
            player = p;
        if (BuildSettings* b = dynamic_cast<BuildSettings*>(object))
            build = b;
        if (TagManager* t = dynamic_cast<TagManager*>(object))
            tags = t;
        if (TimeManager* t = dynamic_cast<TimeManager*>(object))
            time = t;
    }
    ASSERT_NE(nullptr, player);
    ASSERT_NE(nullptr, build);
    EXPECT_EQ("Orvel Samples", player->companyName);
    EXPECT_EQ("Sample Game", player->productName);
    // "Main", then the scene table's scenes in its order.
    std::vector<std::string> scenes = {"Assets/Scenes/Main.orvel"};
// Each row of the table becomes one push_back: SAMPLE_SCENE(Physics) would add
// "Assets/Scenes/Physics.orvel". The macro is undefined right after the include, because another
// test includes the same table with a different definition.
#define SAMPLE_SCENE(Name) scenes.push_back("Assets/Scenes/" #Name ".orvel");
#include "Tests/SampleGame/Scenes/SceneTable.inc"
#undef SAMPLE_SCENE
    EXPECT_EQ(scenes, build->scenes);
    ASSERT_NE(nullptr, tags);
    // The project's own tag has to take the first number open to user tags; a tag added before it
    // would shift it.
    EXPECT_EQ(TagManager::kFirstUserTag, tags->StringToTag("Collectible"));
    EXPECT_GE(tags->GetSortingLayerCount(), 1);
    ASSERT_NE(nullptr, time);
    EXPECT_FLOAT_EQ(0.02f, time->GetFixedDeltaTime());
}

TEST_F(SampleGameTest, TheNavigationAreasKeepTheirThreeDefaultNames)
{
    NavMeshAreas* areas = nullptr;
    for (Object* object : LoadAll("globalgamemanagers"))
    {
        if (NavMeshAreas* a = dynamic_cast<NavMeshAreas*>(object))
            areas = a;
    }
    ASSERT_NE(nullptr, areas);
    const std::vector<OrvelStr> names = areas->GetAreaNames();
    // Asserted before the indexing below, which relies on there being three names. An area's index
    // is its place in this list, so the cost asked for index 2 is that of "Jump".
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ("Walkable", names[0]);
    EXPECT_EQ("Not Walkable", names[1]);
    EXPECT_EQ("Jump", names[2]);
    EXPECT_EQ(2.0f, areas->GetAreaCost(2));
}

TEST_F(SampleGameTest, TheNavigationSceneHoldsItsAgentLinkObstacleAndFloor)
{
    // The index starts at 1 because the table's rows begin with the scene after "Main". Zero can
    // stand for "not found", as neither scene looked for is scene 0.
    int navigationIndex = 0, areaIndex = 0, index = 1;
// Every row expands to one statement that compares its name with both scenes and then steps the
// index. If "Navigation" were the third row, navigationIndex would become 3 and the scene would be
// read from "level3".
#define SAMPLE_SCENE(Name)                                                        \
    navigationIndex = std::string(#Name) == "Navigation" ? index : navigationIndex, \
    areaIndex = std::string(#Name) == "NavigationArea" ? index : areaIndex, ++index;
#include "Tests/SampleGame/Scenes/SceneTable.inc"
#undef SAMPLE_SCENE
    ASSERT_NE(0, navigationIndex);
    ASSERT_NE(0, areaIndex);
    const std::string number = std::to_string(navigationIndex);
    // The floor's data lives in the scene "Navigation" loads beside itself.
    NavMeshData* floor = nullptr;
    // The floor's asset is read from the shared assets of "NavigationArea", while the agent, link
    // and obstacle come from the level file of "Navigation"; hence the two indices.
    for (Object* object : LoadAll("sharedassets" + std::to_string(areaIndex) + ".assets"))
    {
        if (NavMeshData* data = dynamic_cast<NavMeshData*>(object))
            floor = data;
    }
    ASSERT_NE(nullptr, floor);
    EXPECT_EQ(std::string("NavigationFloor"), floor->GetName());
    ASSERT_EQ(1u, floor->m_NavMeshTiles.size());
    EXPECT_EQ(1u, floor->m_OffMeshLinks.size()) << "the jump off the floor";
    NavMeshAgent* agent = nullptr;
    OffMeshLink* link = nullptr;
    NavMeshObstacle* obstacle = nullptr;
    for (Object* object : LoadAll("level" + number))
    {
        if (NavMeshAgent* a = dynamic_cast<NavMeshAgent*>(object))
            agent = a;
        if (OffMeshLink* l = dynamic_cast<OffMeshLink*>(object))
            link = l;
        if (NavMeshObstacle* o = dynamic_cast<NavMeshObstacle*>(object))
            obstacle = o;
    }
    ASSERT_NE(nullptr, agent);
    EXPECT_FALSE(agent->GetEnabled()) << "switched on once the floor's data is in";
    EXPECT_EQ(0.5f, agent->m_StoppingDistance);
    EXPECT_EQ(3.5f, agent->m_Speed);
    ASSERT_NE(nullptr, link);
    // The link holds references to its ends; they are resolved into plain pointers once and
    // checked for null before their game objects are asked for names.
    Transform* start = link->m_Start;
    Transform* end = link->m_End;
    ASSERT_NE(nullptr, start);
    ASSERT_NE(nullptr, end);
    EXPECT_EQ(std::string("LinkStart"), start->GetGameObject().GetName());
    EXPECT_EQ(std::string("LinkEnd"), end->GetGameObject().GetName());
    ASSERT_NE(nullptr, obstacle);
    EXPECT_EQ(kObstacleShapeBox, obstacle->m_Shape);
    EXPECT_EQ(1.0f, obstacle->m_Extents.x);
    EXPECT_EQ(0.5f, obstacle->m_Extents.y);
    EXPECT_EQ(1.0f, obstacle->m_Extents.z);
    EXPECT_TRUE(obstacle->m_Carve);
    EXPECT_FALSE(obstacle->m_CarveOnlyStationary);

    // The tile loads into a mesh of the asset's parameters.
    const NavMeshParams& p = floor->m_NavMeshParams;
    // The values are matched by position, not by name, so their order has to follow the parameters
    // that dtNavMeshParams takes.
    const dtNavMeshParams params = { p.tileSize, p.walkableHeight, p.walkableRadius, p.walkableClimb, p.cellSize };
    // The hooks are in place before the mesh is allocated and are cleared only after it is freed,
    // so that both go through the same allocator.
    SetNavMeshEngineAllocationHooks();
    dtNavMesh* mesh = dtAllocNavMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(dtStatusSucceed(mesh->init(params)));
    NavMeshTileData& tile = floor->m_NavMeshTiles[0];
    // The mesh is handed the asset's own buffer, not a copy made here. The floor asset must
    // therefore stay loaded until dtFreeNavMesh, which holds because objects are destroyed only in
    // TearDown.
    EXPECT_TRUE(dtStatusSucceed(mesh->addTile(tile.m_MeshData.data(), (int)tile.m_MeshData.size(), 0, 1, nullptr)));
    dtFreeNavMesh(mesh);
    ClearNavMeshAllocationHooks();
}

TEST_F(SampleGameTest, EveryLaterSceneLoadsWithItsCameraAndScriptAssets)
{
    // The scenes' textures upload as they load.
    UseUploadingDevice();
    // The player reads its data folder as the working directory; the test
    // points the external files at the folder instead.
    manager->SetPathRemap("globalgamemanagers.assets", Path("globalgamemanagers.assets"));
    // The remaps are all set before the first load, because a scene's references into its shared
    // assets are followed by the bare file name. Scene 0 has a test of its own, so the loop starts
    // at 1.
    for (int i = 1; i < SceneCount(); ++i)
    {
        const std::string shared = "sharedassets" + std::to_string(i) + ".assets";
        manager->SetPathRemap(shared, Path(shared));
    }
    // The class names of the script assets, collected before any scene is loaded, serve as the
    // list that each scene's scripts are checked against.
    std::set<std::string> scriptAssets;
    for (Object* object : LoadAll("globalgamemanagers.assets"))
        if (object->GetClassID() == ClassTraits_MonoScript::kClassID)
            scriptAssets.insert(static_cast<MonoScript*>(object)->GetScriptClassName());
    EXPECT_EQ(1u, scriptAssets.count("SampleDriver"));
    for (int i = 1; i < SceneCount(); ++i)
    {
        const std::string level = "level" + std::to_string(i);
        int cameras = 0, scripts = 0;
        for (Object* object : LoadAll(level))
        {
            cameras += dynamic_cast<Camera*>(object) != nullptr ? 1 : 0;
            // Compares the class ID instead of using dynamic_cast, so only objects of exactly this
            // class are counted; the static_cast below rests on that check.
            if (object->GetClassID() == ClassTraits_DizoDadurized::kClassID)
            {
                ++scripts;
                MonoScript* script = static_cast<DizoDadurized*>(object)->m_Script;
                ASSERT_NE(nullptr, script) << level;
                EXPECT_EQ(1u, scriptAssets.count(script->GetScriptClassName())) << level;
            }
        }
        EXPECT_GE(cameras, 1) << level << " shows itself through a camera of its own";
        EXPECT_GE(scripts, 1) << level << "'s scripts do its work";
    }
}

TEST_F(SampleGameTest, TheCanvasCubeDeferredAndBlitShadersAreAlwaysIncludedAndFoundByName)
{
    // The player reads its data folder as the working directory; the test
    // points the managers' external file at the folder instead.
    manager->SetPathRemap("globalgamemanagers.assets", Path("globalgamemanagers.assets"));
    GraphicsSettings* graphics = nullptr;
    ScriptMapper* mapper = nullptr;
    for (Object* object : LoadAll("globalgamemanagers"))
    {
        if (GraphicsSettings* g = dynamic_cast<GraphicsSettings*>(object))
            graphics = g;
        if (ScriptMapper* m = dynamic_cast<ScriptMapper*>(object))
            mapper = m;
    }
    ASSERT_NE(nullptr, graphics);
    ASSERT_NE(nullptr, mapper);
    // The canvas shader, the reflection probes' cube shaders, the deferred
    // paths' light shaders, the copy blit, the flare and halo shaders, the
    // waving detail shader, the terrain's ground shaders and the other two
    // detail shaders, then the far-tree billboard shader and the tree imposter
    // shader, the GI debug overlay's shaders, a copy of the deferred Lambert
    // shader and the lit terrains' base-map shader.
    const char* const names[] = {"UI/Default",
                                 "Hidden/CubeCopy",
                                 "Hidden/CubeBlur",
                                 "Hidden/CubeBlend",
                                 "Hidden/Internal-DeferredShading",
                                 "Hidden/Internal-PrePassLighting",
                                 "Hidden/BlitCopy",
                                 "Hidden/Internal-Flare",
                                 "Hidden/Internal-Halo",
                                 "Hidden/TerrainEngine/Details/WavingDoublePass",
                                 "Nature/Terrain/Diffuse",
                                 "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass",
                                 "Diffuse",
                                 "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                 "Hidden/TerrainEngine/Details/Vertexlit",
                                 "Hidden/TerrainEngine/BillboardTree",
                                 "Hidden/Sample/TreeImposter",
                                 "Hidden/GIDebug/TextureUV",
                                 "Unlit/Color",
                                 "Hidden/GIDebug/VertexColors",
                                 "Hidden/GIDebug/UV1sAsPositions",
                                 "Hidden/Sample/IncludedLambert",
                                 "Hidden/Sample/LitBaseMap"};
    // The count follows from the array itself, so a new shader needs only its name added. The
    // position matters, though: names are compared index by index, and entries 4 and 5 are used
    // again at the end of the test.
    const size_t count = sizeof(names) / sizeof(names[0]);
    ASSERT_EQ(count, graphics->GetAlwaysIncludedShaders().size());
    for (size_t i = 0; i < count; ++i)
    {
        // The reference leads into "globalgamemanagers.assets", loaded on demand.
        ASSERT_NE(0, graphics->GetAlwaysIncludedShaders()[i].GetInstanceID()) << names[i];
        // Turning the reference into a pointer is what brings the shader in. The ID was checked
        // first, so that an empty reference and one that does not load fail with different
        // assertions.
        Shader* included = graphics->GetAlwaysIncludedShaders()[i];
        ASSERT_NE(nullptr, included) << names[i];
        EXPECT_EQ(std::string(names[i]), included->GetName());
        EXPECT_NE(nullptr, included->GetParsedShader()) << names[i];
        // The script mapper has to give the very same object for the name, not merely a shader
        // that is named alike.
        EXPECT_EQ(included, mapper->FindShader(names[i]));
        EXPECT_TRUE(graphics->IsAlwaysIncludedShader(PPtr<Shader>(included))) << names[i];
    }
    // The deferred paths find their light shaders through the graphics settings.
    EXPECT_EQ(graphics->GetAlwaysIncludedShaders()[4],
              graphics->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader);
    // Entry 4 is "Hidden/Internal-DeferredShading" and entry 5 "Hidden/Internal-PrePassLighting",
    // so inserting a name ahead of them in the list means changing these two indices.
    EXPECT_EQ(graphics->GetAlwaysIncludedShaders()[5],
              graphics->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Shader);
}

TEST_F(SampleGameTest, AFirstSceneCutToHalfIsRefusedWithoutACrash)
{
    std::ifstream in(Path("level0"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened would give an empty string, and refusing half of nothing
    // would prove little; the size check rules that out.
    ASSERT_GT(bytes.size(), 1000u);
    const testsupport::TemporaryFolder folder("orvel-sample");
    ASSERT_FALSE(folder.Path().empty());
    const std::string cut = folder / "level0";
    {
        // The inner scope closes the stream, so that all bytes are written out before the file is
        // loaded.
        std::ofstream out(cut, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)(bytes.size() / 2));
    }
    EXPECT_NE(0, manager->LoadFileCompletely(cut));
    std::vector<int> ids;
    manager->GetInstanceIDsAtPath(cut, ids);
    EXPECT_TRUE(ids.empty()) << "nothing is read from a file cut short";
    // The manager lives on until TearDown, so the file is released before the temporary folder
    // goes out of scope at the end of the test.
    manager->UnloadStream(cut);
}

/// Writes bytes, a damaged copy of the sample's file name, to a folder of its
/// own and loads it: the broken stored tree is reported once as an invalid
/// header, nothing is read from the file and its load error names it.
static void ExpectBrokenTreeFailsItsFile(PathNamePersistentManager& manager, const std::string& name,
                                         const std::string& bytes)
{
    // The copy keeps the sample's file name and differs only in its folder. A failed ASSERT in
    // this helper leaves the helper only; the calling test goes on.
    const testsupport::TemporaryFolder folder("orvel-sample");
    ASSERT_FALSE(folder.Path().empty());
    const std::string flipped = folder / name;
    {
        std::ofstream out(flipped, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }
    // Created right before the load, so the count below covers the messages of this load alone.
    LogRecorder log;
    EXPECT_NE(0, manager.LoadFileCompletely(flipped)) << name;
    size_t invalid = 0;
    for (const std::string& text : log.texts())
        invalid += text.find("Fatal error while reading file. Header is invalid!") != std::string::npos ? 1 : 0;
    // Exactly one report is wanted: none would mean that the damage went unnoticed, and two that
    // the same file was reported twice.
    EXPECT_EQ(1u, invalid) << name;
    std::vector<int> ids;
    manager.GetInstanceIDsAtPath(flipped, ids);
    EXPECT_TRUE(ids.empty()) << "nothing is read from " << name << " whose stored tree is broken";
    EXPECT_EQ("Unknown error occurred while loading '" + flipped + "'.", manager.GetLoadErrorMessageFromPath(flipped));
    manager.UnloadStream(flipped);
}

TEST_F(SampleGameTest, EveryStoredTypeTreeKeepsTheRulesOfAWrittenTreeAndAFlippedNodeFailsItsFile)
{
    std::vector<std::string> files = LoadedFiles();
    files.push_back("resources.assets");
    size_t trees = 0;
    {
        // The recorder lives only in this block, whose files must log no invalid header. The
        // second half of the test provokes that very message on purpose, so it has to run after
        // the block ends.
        LogRecorder log;
        for (const std::string& name : files)
        {
            // The files are opened directly, without the persistent manager, because only their
            // type tables are read and no objects are made. Each one is given back with Release at
            // the end of its round.
            SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
            ResourceImageGroup images;
            EXPECT_EQ(0, file->InitializeRead(Path(name), images, 7168, 2, kNoTransferInstructionFlags)) << name;
            for (const auto& type : file->GetTypes())
            {
                // A type without a stored tree gives null and is passed over; the total checked
                // after the loop keeps the test from passing when few or no trees are stored.
                if (const TypeTree* tree = type.second.GetOldType())
                {
                    ++trees;
                    EXPECT_TRUE(KeepsWrittenTreeRules(*tree)) << name << " type " << type.first;
                }
            }
            file->Release();
        }
        EXPECT_GT(trees, 500u);
        for (const std::string& text : log.texts())
            EXPECT_EQ(std::string::npos, text.find("Header is invalid")) << text;
    }

    // The first scene's file with one node of its first tree flipped whole, as
    // a damaged copy holds it: the file does not open.
    std::ifstream in(Path("level0"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search begins at byte 20, so zero bytes before that point are not mistaken for the end
    // of the version string.
    const size_t versionEnd = bytes.find('\0', 20);
    ASSERT_NE(std::string::npos, versionEnd);
    // The version string, the platform, the trees flag, the type count, the
    // first type's ID and layout hash, the node and string counts, two nodes.
    const size_t node = versionEnd + 1 + 4 + 1 + 4 + 4 + 16 + 8 + 2 * 24;
    // The sum adds 1 for the string's terminator, 4, 1, 4, 4, 16 and 8 for the fields named above
    // and 48 for two nodes of 24 bytes, 86 in all. With versionEnd at 30 the flipped bytes would
    // be 116 to 139, which is the tree's third node.
    ASSERT_LT(node + 24, bytes.size());
    for (size_t i = node; i < node + 24; ++i)
        bytes[i] = (char)(bytes[i] ^ 0xFF);
    ExpectBrokenTreeFailsItsFile(*manager, "level0", bytes);
}

TEST_F(SampleGameTest, SixtyFourBytesFlippedInATreesOwnNamesFailTheFile)
{
    // The Physics scene's shared assets, whose largest own string buffer is
    // the Mesh tree's: its field names flipped (xor 0xFF) in the middle, as a
    // damaged copy holds them, match no field and would leave every mesh empty.
    const std::string name = "sharedassets4.assets";
    dynamic_array<uint8_t> blob;
    size_t ownStrings = 0;
    {
        SerializedFile* file = ORVEL_NEW(SerializedFile, kMemSerialization)();
        ResourceImageGroup images;
        ASSERT_EQ(0, file->InitializeRead(Path(name), images, 7168, 2, kNoTransferInstructionFlags));
        for (const auto& type : file->GetTypes())
        {
            const TypeTree* tree = type.second.GetOldType();
            // Keeps the tree with the largest string buffer, and the first of them on a tie. It is
            // written out to bytes at once, because the trees belong to the file and the file is
            // released after the loop.
            if (tree != nullptr && tree->GetStringBuffer().size() > ownStrings)
            {
                ownStrings = tree->GetStringBuffer().size();
                blob.clear();
                WriteTypeTree(*tree, blob, false);
            }
        }
        file->Release();
    }
    // More than 65 bytes are needed so that the 64 flipped ones fit inside the buffer; the
    // subtraction further down would wrap around for a smaller size.
    ASSERT_GT(ownStrings, 64u + 1u);

    std::ifstream in(Path(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stored(blob.begin(), blob.end());
    // The tree's place in the file is found by searching for its serialized form, so what
    // WriteTypeTree produces must match the stored bytes exactly.
    const size_t at = bytes.find(stored);
    ASSERT_NE(std::string::npos, at);
    // The string buffer comes last in a written tree, so it starts its own length before the end
    // of the blob.
    const size_t strings = at + blob.size() - ownStrings;
    // Centres the 64 bytes in the buffer: with 200 bytes of strings it starts at (200 - 64) / 2 =
    // 68 and flips 68 to 131, leaving 68 untouched on either side.
    for (size_t i = strings + (ownStrings - 64) / 2, end = i + 64; i < end; ++i)
        bytes[i] = (char)(bytes[i] ^ 0xFF);
    ExpectBrokenTreeFailsItsFile(*manager, name, bytes);
}

TEST_F(SampleGameTest, TheSharedAssetsHoldTheScenesShadersMaterialsAndMeshes)
    {
        std::map<std::string, Shader*> shaders;
        std::vector<Orvel::Material*> materials;
        std::map<std::string, Mesh*> meshes;
        for (Object* object : LoadAll("sharedassets0.assets"))
        {
            if (Shader* shader = dynamic_cast<Shader*>(object))
                shaders[shader->GetName()] = shader;
            if (Orvel::Material* material = dynamic_cast<Orvel::Material*>(object))
                materials.push_back(material);
            if (Mesh* mesh = dynamic_cast<Mesh*>(object))
                meshes[mesh->GetName()] = mesh;
        }
        // The count is asserted before shaders are looked up by name, since operator[] on a map
        // adds a null entry for a name that is absent.
        ASSERT_EQ(3u, shaders.size());
        for (const auto& entry : shaders)
        {
            EXPECT_NE(std::string::npos, entry.second->GetScript().find("Shader \"Sample/")) << entry.first;
            EXPECT_NE(nullptr, entry.second->GetParsedShader()) << entry.first;
        }
        // The painted ones lit by the sun, the spinner's band unlit, the sky's tones.
        ASSERT_EQ(5u, materials.size());
        std::map<std::string, Shader*> materialShaders;
        for (Orvel::Material* material : materials)
            materialShaders[material->GetName()] = material->GetShader();
        // Compares whole maps of pointers, so a material too many, a missing one or one bound to
        // another shader object all fail here.
        EXPECT_EQ((std::map<std::string, Shader*>{{"Ball", shaders["Sample/Lit"]},
                                                  {"Grass", shaders["Sample/Lit"]},
                                                  {"Sky", shaders["Sample/Sky"]},
                                                  {"Spinner", shaders["Sample/Lit"]},
                                                  {"Spinner Band", shaders["Sample/Unlit"]}}),
                  materialShaders);
        for (Orvel::Material* material : materials)
        {
            if (material->GetShader() == shaders["Sample/Lit"])
            {
                EXPECT_NE(nullptr, material->GetTexture(Lumora::GetFastPropertyIndexByName("_MainTex"))) << material->GetName();
            }
        }
        ASSERT_EQ(3u, meshes.size());
        // Six faces with four corners each make 24 vertices, as corners are not shared between
        // faces. Two triangles a face make 6 * 2 * 3 = 36 indices.
        EXPECT_EQ(24u, meshes["Cube"]->GetVertexData().GetVertexCount());
        EXPECT_EQ(36u, meshes["Cube"]->GetTotalIndexCount());
        // The extent is half the size, so this is a cube of side 1.
        EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), meshes["Cube"]->GetLocalAABB().m_Extent);
        // A grass field of 16 x 16 cells, 160 a side.
        EXPECT_EQ(16u * 16u * 6u, meshes["Ground"]->GetTotalIndexCount());
        // 16 cells need 17 lines of vertices each way, so 289 vertices are shared by 16 * 16 * 6 =
        // 1536 indices. The extent of 80 below is half of the side of 160.
        EXPECT_EQ(17u * 17u, meshes["Ground"]->GetVertexData().GetVertexCount());
        EXPECT_EQ(80.0f, meshes["Ground"]->GetLocalAABB().m_Extent.x);
        EXPECT_GT(meshes["Sphere"]->GetVertexData().GetVertexCount(), 100u);
    }

    TEST_F(SampleGameTest, TheDefaultFontIsTheSystemsDejaVuSansAndDrawsGlyphs)
    {
        // The built-in textures upload as they load.
        UseUploadingDevice();
        TextRenderingPrivate::Font* font = nullptr;
        Texture2D* glyphs = nullptr;
        for (Object* object : LoadAll(kBuiltinResources))
        {
            if (TextRenderingPrivate::Font* found = dynamic_cast<TextRenderingPrivate::Font*>(object))
                font = found;
            // The name alone is not enough, because another kind of object may carry it too; the
            // type is checked before the static_cast.
            if (object->GetName() == std::string("Arial") && dynamic_cast<Texture2D*>(object) != nullptr)
                glyphs = static_cast<Texture2D*>(object);
        }
        ASSERT_NE(nullptr, font);
        // The IDs of the font, its material and its shader within the built-in file are pinned one
        // by one, since references from other files name an object by that number.
        EXPECT_EQ(10102, manager->GetLocalFileID(font->GetInstanceID()));
        EXPECT_TRUE(font->IsDynamic());
        ASSERT_FALSE(font->GetFontNames().empty());
        EXPECT_EQ(OrvelStr("DejaVu Sans"), font->GetFontNames()[0]);
        ASSERT_NE(nullptr, glyphs);
        EXPECT_EQ(glyphs, font->GetTexture());
        // Not readable: its pixels live on the device only, so that its own
        // awakening after the font's uploads nothing over the cleared atlas.
        EXPECT_FALSE(glyphs->IsReadable());
        // The font's material, which text meshes without one of their own draw
        // with: the glyph texture through the built-in "Font.shader".
        Orvel::Material* material = dynamic_cast<Orvel::Material*>(static_cast<Object*>(font->m_DefaultMaterial));
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(10100, manager->GetLocalFileID(material->GetInstanceID()));
        EXPECT_EQ(glyphs, material->GetTexture(Lumora::GetFastPropertyIndexByName("_MainTex")));
        Shader* shader = material->GetShader();
        ASSERT_NE(nullptr, shader);
        EXPECT_EQ(10101, manager->GetLocalFileID(shader->GetInstanceID()));
        EXPECT_EQ(std::string("GUI/Text Shader"), shader->GetName());
        // Loading found the face among the system's fonts: its metrics, and a glyph.
        EXPECT_GT(font->m_Ascent, 0.0f);
        unsigned int width = 0, height = 0, pitch = 0;
        Rectf rect;
        float advance = 0.0f;
        // The call fills in width, height, pitch, rect and advance, which start at zero so that
        // values left unset would fail the checks below.
        const uint8_t* bitmap = font->GetCharacterBitmap(width, height, pitch, rect, advance, 'O', 32, 1.0f, 0);
        ASSERT_NE(nullptr, bitmap);
        EXPECT_GT(width, 10u);
        EXPECT_GT(height, 10u);
        EXPECT_GT(advance, 10.0f);
        int inked = 0;
        // Rows are pitch bytes apart, which may be more than width: with a pitch of 32 the pixel
        // at x 5, y 2 is byte 69. Only pixels above 128 count as inked, so faint edges do not make
        // a blank glyph pass.
        for (unsigned int y = 0; y < height; ++y)
            for (unsigned int x = 0; x < width; ++x)
                inked += bitmap[y * pitch + x] > 128 ? 1 : 0;
        EXPECT_GT(inked, 20) << "the glyph's bitmap is blank";
    }
