#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

using namespace lightingtests;

namespace
{
const int kAlone = 0;
const int kAdditive = 1;

class RecordingEnlighten : public IEnlighten
{
public:
    void SyncRuntimeData(int sceneHandle) override { calls.push_back("scene " + std::to_string(sceneHandle)); }
    void SyncRuntimeData(const std::string& folder) override { calls.push_back("folder '" + folder + "'"); }
    std::vector<std::string> calls;
};

class RecordingTerrains : public ITerrainManager
{
public:
    void OffsetLightmapIndices(AwakeFromLoadQueue&, int baked, int realtime) override
    {
        calls.push_back("offset " + std::to_string(baked) + " " + std::to_string(realtime));
    }
    void OffsetLightmapIndices(const RemapLightmapIndex& baked, const RemapLightmapIndex& realtime) override
    {
        calls.push_back("remap " + std::to_string(baked.startIndex) + " " + std::to_string(baked.offset) + " " +
                        std::to_string(realtime.startIndex) + " " + std::to_string(realtime.offset));
    }
    std::vector<std::string> calls;
};

/// One loaded scene: its lightmap settings (with `lightmaps` null lightmaps and `systems` GI systems,
/// one atlas each), its renderers and the awake queue the loader hands the callbacks.
struct LoadedScene
{
    int handle = 0;
    LightmapSettings* settings = nullptr;
    std::vector<Renderer*> renderers;
    AwakeFromLoadQueue queue{kMemTempAlloc};
};

class LightmapScenesTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        SetIEnlighten(&m_Enlighten);
        SetITerrainManager(&m_Terrains);
    }
    void TearDown() override
    {
        SetIEnlighten(nullptr);
        SetITerrainManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LightingTest::TearDown();
    }

    /// A scene whose renderers carry the given baked indices (and realtime index 0 when it has systems).
    LoadedScene& NewScene(int handle, int lightmaps, int systems, const std::vector<int>& bakedIndices)
    {
        m_Scenes.emplace_back(new LoadedScene());
        LoadedScene& scene = *m_Scenes.back();
        scene.handle = handle;
        scene.settings = NewObject<LightmapSettings>(LightmapSettings::GetClassIDStatic());
        scene.settings->SetLightmaps(dynamic_array<LightmapData>((size_t)lightmaps, LightmapData()));
        dynamic_array<EnlightenRendererInformation> records;
        dynamic_array<EnlightenSystemInformation> systemRecords;
        dynamic_array<EnlightenSystemAtlasInformation> atlases;
        for (int i = 0; i < systems; ++i)
        {
            EnlightenSystemInformation system;
            system.atlasIndex = i;
            systemRecords.push_back(system);
            EnlightenSystemAtlasInformation atlas;
            atlas.firstSystemId = i;
            atlases.push_back(atlas);
        }
        for (int baked : bakedIndices)
        {
            Orvel::GameObject& go = NewGameObject("Lit");
            Renderer* renderer =
                static_cast<Renderer*>(AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
            renderer->AddToScene();
            renderer->m_LightmapIndex = (uint16_t)baked;
            renderer->m_LightmapIndexDynamic = systems > 0 ? 0 : 0xFFFF;
            scene.renderers.push_back(renderer);
            scene.queue.Add(*renderer);
            if (systems > 0)
            {
                EnlightenRendererInformation record;
                record.renderer.SetInstanceID(renderer->GetInstanceID());
                records.push_back(record);
                ++systemRecords[0].rendererSize;
            }
        }
        scene.settings->GetEnlightenSceneMapping().SetData(records, systemRecords, atlases,
                                                          dynamic_array<EnlightenTerrainChunksInformation>(),
                                                          dynamic_array<Hash128>());
        scene.queue.Add(*scene.settings);
        return scene;
    }

    /// Loads the scene alone (its settings become the active ones) or additively.
    void Load(LoadedScene& scene, int mode)
    {
        if (mode != kAdditive)
            SetManagerPtrInContext(ManagerContext::kLightmapSettings, scene.settings);
        GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(scene.handle, scene.queue, mode);
    }
    void Unload(int handle) { GlobalCallbacks::Get().didUnloadScene.Invoke(handle); }

    static std::vector<int> Baked(const LoadedScene& scene)
    {
        std::vector<int> indices;
        for (const Renderer* renderer : scene.renderers)
            indices.push_back(renderer->m_LightmapIndex);
        return indices;
    }
    static std::vector<int> Ranges(const dynamic_array<SceneRange>& ranges)
    {
        std::vector<int> out;
        for (const SceneRange& range : ranges)
        {
            out.push_back(range.sceneHandle);
            out.push_back(range.rangeStart);
            out.push_back(range.rangeLength);
        }
        return out;
    }

    RecordingEnlighten m_Enlighten;
    RecordingTerrains m_Terrains;
    std::vector<std::unique_ptr<LoadedScene> > m_Scenes;
};
} // namespace

TEST_F(LightmapScenesTest, AdditiveScenesAppendAndUnloadedScenesLeave)
{
    LoadedScene& a = NewScene(10, 4, 1, {0, 3, 0xFFFF});
    LoadedScene& b = NewScene(11, 1, 1, {0, 0xFFFE, 0xFFFF});
    LoadedScene& c = NewScene(12, 2, 1, {0, 1});
    Load(a, kAlone);
    LightmapSettings& active = *a.settings;
    EXPECT_EQ((std::vector<int>{10, 0, 4}), Ranges(active.GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{10, 0, 1}), Ranges(active.GetEnlightenSceneMapping().GetSceneRanges()));
    Load(b, kAdditive);
    Load(c, kAdditive);

    EXPECT_EQ((std::vector<int>{10, 0, 4, 11, 4, 1, 12, 5, 2}), Ranges(active.GetLightmapSceneRanges()));
    EXPECT_EQ(7u, active.GetLightmaps().size());
    EXPECT_EQ(7u, active.GetLightmapTextureCount());
    EXPECT_EQ((std::vector<int>{0, 3, 0xFFFF}), Baked(a));
    EXPECT_EQ((std::vector<int>{4, 0xFFFE, 0xFFFF}), Baked(b)) << "the reserved indices never move";
    EXPECT_EQ((std::vector<int>{5, 6}), Baked(c));
    EXPECT_EQ(2, c.renderers[0]->m_LightmapIndexDynamic) << "behind the two atlases already there";
    EXPECT_EQ((std::vector<std::string>{"scene 10", "scene 11", "scene 12"}), m_Enlighten.calls);
    EXPECT_EQ((std::vector<std::string>{"offset 4 1", "offset 5 2"}), m_Terrains.calls);
    m_Enlighten.calls.clear();
    m_Terrains.calls.clear();

    Unload(11);
    EXPECT_EQ(6u, active.GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{10, 0, 4, 12, 4, 2}), Ranges(active.GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{4, 5}), Baked(c));
    EXPECT_EQ(1, c.renderers[0]->m_LightmapIndexDynamic);
    EXPECT_EQ((std::vector<int>{0, 3, 0xFFFF}), Baked(a));
    EXPECT_EQ((std::vector<std::string>{"folder ''"}), m_Enlighten.calls);
    EXPECT_EQ((std::vector<std::string>{"remap 5 -1 2 -1"}), m_Terrains.calls);
    m_Enlighten.calls.clear();
    m_Terrains.calls.clear();

    // The last scene leaves without moving anything.
    EXPECT_EQ(-1, active.RemoveLightmaps(99).startIndex) << "a scene without a range";
    Unload(12);
    EXPECT_EQ(4u, active.GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{4, 5}), Baked(c)) << "no walk: nothing moved";
    EXPECT_TRUE(m_Terrains.calls.empty());
    EXPECT_EQ((std::vector<std::string>{"folder ''"}), m_Enlighten.calls);
    EXPECT_EQ(1, active.GetEnlightenSceneMapping().GetSystemCount());
}

TEST_F(LightmapScenesTest, UnloadingRemapsTheRenderersTheSceneWalkerVisits)
{
    const ForEachSceneRendererFunction installed = GetLightmapSceneRendererWalker();
    EXPECT_NE(nullptr, installed) << "the renderer scene installs its walker before main";
    const struct
    {
        ForEachSceneRendererFunction walker;
        std::vector<int> bakedAfter;
    } cases[] = { { nullptr, { 3, 4 } }, { installed, { 2, 3 } } };
    int handle = 20;
    for (const auto& c : cases)
    {
        LoadedScene& first = NewScene(handle, 2, 0, {});
        LoadedScene& second = NewScene(handle + 1, 1, 0, {0});
        LoadedScene& third = NewScene(handle + 2, 2, 0, {0, 1});
        Load(first, kAlone);
        Load(second, kAdditive);
        Load(third, kAdditive);
        ASSERT_EQ((std::vector<int>{3, 4}), Baked(third));
        SetLightmapSceneRendererWalker(c.walker);
        m_Terrains.calls.clear();
        Unload(handle + 1);
        SetLightmapSceneRendererWalker(installed);
        EXPECT_EQ(c.bakedAfter, Baked(third)) << "only the renderers the walker visits move";
        EXPECT_EQ(1u, m_Terrains.calls.size()) << "the terrains are remapped either way";
        handle += 10;
    }
}

TEST_F(LightmapScenesTest, RemovingTheLastRangeMovesNothing)
{
    LoadedScene& a = NewScene(1, 2, 0, {});
    LoadedScene& b = NewScene(2, 3, 0, {});
    Load(a, kAlone);
    Load(b, kAdditive);
    const RemapLightmapIndex first = a.settings->RemoveLightmaps(1);
    EXPECT_EQ(2, first.startIndex);
    EXPECT_EQ(-2, first.offset);
    const RemapLightmapIndex last = a.settings->RemoveLightmaps(2);
    EXPECT_EQ(-1, last.startIndex);
    EXPECT_EQ(0, last.offset);
    EXPECT_EQ(0u, a.settings->GetLightmaps().size());
}

TEST_F(LightmapScenesTest, TheLightmapLimitRefusesAWholeScene)
{
    LoadedScene& a = NewScene(1, 65530, 0, {});
    LoadedScene& tooMany = NewScene(2, 4, 1, {2, 0xFFFE});
    LoadedScene& fits = NewScene(3, 3, 0, {2});
    Load(a, kAlone);
    {
        LogCapture log;
        Load(tooMany, kAdditive);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ("Can't append 4 lightmaps, since that would exceed the 65533 lightmaps limit. \n",
                  log.Messages()[0].first) << "the trailing space is kept";
        EXPECT_TRUE(log.AllModesAre(1)) << "an error";
    }
    EXPECT_EQ(65530u, a.settings->GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{1, 0, 65530}), Ranges(a.settings->GetLightmapSceneRanges()));
    EXPECT_EQ((std::vector<int>{0xFFFF, 0xFFFE}), Baked(tooMany))
        << "a refused scene's renderers point at no lightmap rather than past the table";
    EXPECT_EQ(0, tooMany.renderers[0]->m_LightmapIndexDynamic) << "its GI systems are still appended";
    EXPECT_EQ(1, a.settings->GetEnlightenSceneMapping().GetSystemCount());

    Load(fits, kAdditive);
    EXPECT_EQ(65533u, a.settings->GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{65532}), Baked(fits));
}

TEST_F(LightmapScenesTest, ProbesModesAndForgottenRanges)
{
    LoadedScene& a = NewScene(1, 2, 0, {1});
    LoadedScene& probesOnly = NewScene(2, 0, 0, {0});
    LoadedScene& otherMode = NewScene(3, 1, 0, {0});
    LightProbes& probes = *NewObject<LightProbes>(LightProbes::GetClassIDStatic());
    probesOnly.settings->SetLightProbes(&probes);
    otherMode.settings->SetLightmapsMode(2);
    Load(a, kAlone);

    Load(probesOnly, kAdditive);
    EXPECT_EQ(&probes, a.settings->GetLightProbes());
    EXPECT_EQ(2u, a.settings->GetLightmaps().size());
    EXPECT_EQ(1u, a.settings->GetLightmapSceneRanges().size());
    EXPECT_EQ((std::vector<int>{0}), Baked(probesOnly)) << "nothing else changes";

    {
        LogCapture log;
        Load(otherMode, kAdditive);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ("The loaded level has a different lightmaps mode than the current one. "
                  "Current: 1. Loaded: 2. Will use: 1.\n",
                  log.Messages()[0].first);
        EXPECT_TRUE(log.AllModesAre(512)) << "a warning";
    }
    EXPECT_EQ(3u, a.settings->GetLightmaps().size());
    EXPECT_EQ(1, a.settings->GetLightmapsMode());
    EXPECT_EQ(&probes, a.settings->GetLightProbes()) << "a scene without probes keeps the active ones";

    // SetLightmaps forgets the ranges: a later unload removes no lightmap.
    a.settings->SetLightmaps(a.settings->GetLightmaps());
    EXPECT_TRUE(a.settings->GetLightmapSceneRanges().empty());
    Unload(3);
    EXPECT_EQ(3u, a.settings->GetLightmaps().size());
    EXPECT_EQ((std::vector<int>{1}), Baked(a));
    EXPECT_EQ((std::vector<int>{2}), Baked(otherMode));
}

TEST_F(LightmapScenesTest, TheCallbacksComeAndGoAsOnePair)
{
    StaticUnregisterSceneLoadedCallback_LightmapSettings();
    LoadedScene& a = NewScene(1, 2, 0, {});
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, a.settings);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, a.queue, kAlone);
    EXPECT_TRUE(a.settings->GetLightmapSceneRanges().empty()) << "unregistered";
    StaticRegisterSceneLoadedCallback_LightmapSettings();
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(1, a.queue, kAlone);
    EXPECT_EQ(1u, a.settings->GetLightmapSceneRanges().size());

    // A full list refuses the registration with the callback convention's error.
    StaticUnregisterSceneLoadedCallback_LightmapSettings();
    auto& loaded = GlobalCallbacks::Get().sceneLoadedAfterAwake;
    auto filler = [](int, AwakeFromLoadQueue&, int) {};
    int added = 0;
    while (loaded.m_NumRegistered < (uint32_t)kMaxCallback)
    {
        loaded.Register(filler);
        ++added;
    }
    {
        LogCapture log;
        StaticRegisterSceneLoadedCallback_LightmapSettings();
        EXPECT_EQ(1, log.Count("Callback registration failed. Increase kMaxCallback."));
    }
    for (int i = 0; i < added; ++i)
        loaded.Unregister(filler);
    StaticUnregisterSceneLoadedCallback_LightmapSettings();
    StaticRegisterSceneLoadedCallback_LightmapSettings();
    EXPECT_TRUE(loaded.Contains(&PostLoadSceneStatic_LightmapSettings));
    EXPECT_TRUE(GlobalCallbacks::Get().didUnloadScene.Contains(&DidUnloadScene));
}
