/*
 * Builds scenes in memory and drives the global load and unload callbacks on them, so that a test
 * can read back how lightmap tables and renderer indices moved. NewScene makes the settings,
 * renderers and awake queue of one scene; Load puts the settings in the manager slot unless the
 * mode is additive, then fires the load callback; Unload fires the other callback with the handle.
 * A scene has to be loaded alone first, because additive loads are merged into whatever settings
 * the slot holds. The recorders turn module calls into strings that can be compared in order.
 */
#pragma once

// The fixture of the lightmap scene tests: the lightmap settings with scenes
// loaded alone or additively, their renderers and probes, and recording GI and
// terrain modules.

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
// Passed on as the mode argument of the load callback. Load treats a mode other than kAdditive as
// a load alone.
const int kAlone = 0;
const int kAdditive = 1;

// Both overloads append to one list, so the order between scene and folder syncs stays visible.
// The quotes keep an empty folder readable as "folder ''".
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
    // The queue is not recorded, just the two offsets: baked 2 and realtime 1 give "offset 2 1".
    void OffsetLightmapIndices(AwakeFromLoadQueue&, int baked, int realtime) override
    {
        calls.push_back("offset " + std::to_string(baked) + " " + std::to_string(realtime));
    }
    // Baked start and offset come first, then the realtime pair. A baked remap of -2 from index 2
    // with a realtime remap of 0 from -1 reads "remap 2 -2 -1 0".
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
    // In the order of the baked indices given to NewScene. These are plain pointers; LoadedScene
    // does not destroy the renderers.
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
        // The modules are members of this fixture, so the global pointers to them are cleared
        // before the fixture goes away. The settings slot is emptied for the same reason before
        // the base destroys its objects.
        SetIEnlighten(nullptr);
        SetITerrainManager(nullptr);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        LightingTest::TearDown();
    }

    /// A scene whose renderers carry the given baked indices (and realtime index 0 when it has systems).
    LoadedScene& NewScene(int handle, int lightmaps, int systems, const std::vector<int>& bakedIndices)
    {
        // Held through a pointer so that the reference returned for an earlier scene stays valid
        // when the vector grows.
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
            // System i uses atlas i and atlas i starts at system i; two systems give atlas indices
            // 0, 1 and first system ids 0, 1.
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
            // Written straight into the field, so a test can also plant special values such as
            // 0xFFFE.
            renderer->m_LightmapIndex = (uint16_t)baked;
            renderer->m_LightmapIndexDynamic = systems > 0 ? 0 : 0xFFFF;
            scene.renderers.push_back(renderer);
            scene.queue.Add(*renderer);
            // Each renderer gets a record under system 0, whose rendererSize counts them; further
            // systems stay without renderers. Without the check there would be no systemRecords[0]
            // to count in.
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
        // The slot is set before the callback runs. In an additive load it keeps the earlier
        // scene's settings, which then take in the new scene's data.
        if (mode != kAdditive)
            SetManagerPtrInContext(ManagerContext::kLightmapSettings, scene.settings);
        GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(scene.handle, scene.queue, mode);
    }
    void Unload(int handle) { GlobalCallbacks::Get().didUnloadScene.Invoke(handle); }

    // Widened to int, so 0xFFFF shows as 65535, and in creation order, so the result lines up with
    // the indices given to NewScene.
    static std::vector<int> Baked(const LoadedScene& scene)
    {
        std::vector<int> indices;
        for (const Renderer* renderer : scene.renderers)
            indices.push_back(renderer->m_LightmapIndex);
        return indices;
    }
    // Flattens each range to handle, start and length; one scene with handle 1 and 65530 lightmaps
    // gives {1, 0, 65530}.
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
