// The GI runtime's frame when nothing changed: 100 loaded systems in the
// solver, 64 realtime point lights and an unchanged environment, against a
// hand-written loop that feeds the same 64 lights' fields into SpookyHash and
// compares one 128-bit value, the hashing the frame cannot avoid. Beside it,
// the frame in which one light's intensity changed.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/Tests/GITestFiles.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const char kFrameMount[] = "giframe:";
// The folder begins with the mount name, so paths under it reach the scene's memory file system
// once that is mounted.
const std::string kFrameFolder = "giframe:/Scenes/GI/Frame";
const int kFrameSystems = 100;
const int kFrameLights = 64;

// Installed as the log entry handler while the scene lives, so console output does not become part
// of the measured frames. It ignores the message and returns false.
bool DropFrameConsole(LogType, const char*, va_list)
{
    return false;
}

// The scene: its systems' files in a memory file system, its mapping, its
// lights and the manager with everything loaded and settled.
struct GIFrameScene
{
    GIFrameScene() : files(kFrameMount)
    {
        EnsureObjectModelForBenchmarks();
        LightManager::InitializeClass();
        // The file system, like the texture class below, is process-wide state that another
        // benchmark may have started already, so each is set up only when absent.
        if (gFileSystem == nullptr)
            FileSystem::Start();
        gFileSystem->MountHandler(&files);
        SetLogEntryHandler(&DropFrameConsole);
        // The solver's output textures are made on a device that records.
        GetGraphicsCaps().npotSupport = 2;
        GetGraphicsCaps().maxTextureSize = 16384;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();

        dynamic_array<EnlightenSystemInformation> systems;
        dynamic_array<EnlightenSystemAtlasInformation> atlases;
        for (int i = 0; i < kFrameSystems; ++i)
        {
            Enlighten::TestData::SystemDescription system = Enlighten::TestData::FlatGridSystem(2, 4);
            // The index goes into the GUID, so each of the 100 otherwise equal systems has its own
            // identity: system 99 gets 0x6063.
            system.guid.A = 0x6000 + (uint64_t)i;
            system.guid.B = 0xf4a3e;
            Put(system);
            EnlightenSystemInformation record;
            record.atlasIndex = i;
            // The hash comes from the same GUID that Put used for the system's files, so the
            // mapping and the files refer to the same system.
            record.inputSystemHash = GuidToHash128(system.guid);
            record.radiositySystemHash = record.inputSystemHash;
            systems.push_back(record);
            EnlightenSystemAtlasInformation atlas;
            // One atlas per system: atlas i begins at system i, and each atlas has its own hash,
            // as the systems do.
            atlas.atlasSize = 4;
            atlas.atlasHash.hashData.u64[0] = 0xa7000 + (uint64_t)i;
            atlas.firstSystemId = i;
            atlases.push_back(atlas);
        }
        EnlightenSceneMapping mapping;
        // Only systems and atlases are filled in. The renderer, terrain and last hash lists stay
        // empty, so the scene has no receivers to map.
        mapping.SetData(dynamic_array<EnlightenRendererInformation>(), systems, atlases,
                        dynamic_array<EnlightenTerrainChunksInformation>(), dynamic_array<Hash128>());
        settings = static_cast<LightmapSettings*>(Object::Produce(ClassTraits_LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        settings->SetEnlightenSceneMapping(mapping);
        // Both settings objects are put in the manager context before the runtime manager is
        // created and run.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, settings);
        environment = static_cast<RenderSettings*>(Object::Produce(ClassTraits_RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        environment->Reset();
        environment->SetSkyboxMaterial(nullptr);
        environment->SetAmbientMode(RenderSettings::kAmbientModeFlat);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, environment);

        for (int i = 0; i < kFrameLights; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("GI Light", "Transform", "Light", nullptr);
            // An 8 by 8 wall of lights at z = -1: light 13 has column 5 and row 1, which puts it
            // at (5, 2, -1).
            go.QueryComponentTransform()->SetPosition(Vector3f((float)(i % 8), 1.0f + (float)(i / 8), -1.0f));
            Light& light = *static_cast<Light*>(go.QueryComponentImplementation(ClassTraits_Light::kClassID));
            light.SetType(kLightPoint);
            // Comes before the writes, so that the values set below go into this light's own data.
            // The recalculation and the transform notice follow once type, range and position are
            // final.
            light.UnshareLightData();
            light.GetWritableLightData().m_Lightmapping = 4;
            light.GetWritableLightData().m_Range = 5.0f;
            light.Precalc();
            light.TransformChanged();
            lights.push_back(&light);
        }

        // The previous global manager is remembered and put back by the destructor, so the scene
        // can replace it for a while.
        saved = gRuntimeManagerPtr;
        manager.reset(new EnlightenRuntimeManager());
        gRuntimeManagerPtr = manager.get();
        // Needs the mounted files, the mapping and the lights, so it comes after all of them.
        static_cast<IEnlighten&>(*manager).SyncRuntimeData(kFrameFolder);
        // The albedo has no device to be rendered with: its systems leave the
        // pending set after the first frame. Then the lighting settles.
        manager->Update();
        // Timed frames must start from a settled state, or the benchmark of an unchanged frame
        // would include leftover solver work.
        manager->UpdateUntilLightingHasConverged();
    }
    // The manager goes first, while the settings, files and device it was set up with are still
    // installed. The file handler is unmounted and the device uninstalled before the members they
    // point to are destroyed.
    ~GIFrameScene()
    {
        manager.reset();
        gRuntimeManagerPtr = saved;
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        SetLogEntryHandler(nullptr);
        gFileSystem->UnmountHandler(&files);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    void Put(const Enlighten::TestData::SystemDescription& system)
    {
        for (const auto& file : SystemFiles(system))
        {
            // The bytes are copied into a vector that lives as long as the scene, and the file
            // system is given a pointer to that copy. Each vector sits behind its own unique_ptr,
            // so growth of the outer list does not disturb it.
            kept.emplace_back(new std::vector<uint8_t>(file.second));
            const std::string path = kFrameFolder + "/" + file.first;
            files.CreateFileFromData(path.c_str(), kept.back()->data(), kept.back()->size(), false);
        }
    }

    RecordingGfxDevice device;
    MemoryFileSystem files;
    std::vector<std::unique_ptr<std::vector<uint8_t> > > kept;
    LightmapSettings* settings = nullptr;
    RenderSettings* environment = nullptr;
    std::vector<Light*> lights;
    std::unique_ptr<EnlightenRuntimeManager> manager;
    EnlightenRuntimeManager* saved = nullptr;
};

// The scene is built on first use and shared by all three benchmarks and their repeated calls, so
// the costly loading happens once. In return, a benchmark that changes the scene must put it back.
GIFrameScene& FrameScene()
{
    static GIFrameScene scene;
    return scene;
}

void BM_GIFrameNothingChanged(benchmark::State& state)
{
    GIFrameScene& scene = FrameScene();
    // A scene that loaded only partly would give a flattering time. After SkipWithError the range
    // loop runs zero times, so no return is needed.
    if (scene.manager->GetSystemCount() != (size_t)kFrameSystems || scene.manager->GetLightCount() != (size_t)kFrameLights)
        state.SkipWithError("the scene's systems or lights are not all in the solver");
    for (auto _ : state)
        scene.manager->Update();
    state.SetItemsProcessed(state.iterations() * kFrameLights);
}

void BM_GIFrameOneLightChanged(benchmark::State& state)
{
    GIFrameScene& scene = FrameScene();
    Light& light = *scene.lights[kFrameLights / 2];
    bool brighter = false;
    for (auto _ : state)
    {
        // The value alternates 1.5, 1.0, 1.5 and so on, so every iteration differs from the one
        // before. Writing one fixed value would be a change in the first iteration only.
        brighter = !brighter;
        light.GetWritableLightData().m_Intensity = brighter ? 1.5f : 1.0f;
        scene.manager->Update();
    }
    // Restores the shared light and runs one more frame outside the timing, so the manager has
    // already taken in this last change before another benchmark uses the scene.
    light.GetWritableLightData().m_Intensity = 1.0f;
    scene.manager->Update();
    state.SetItemsProcessed(state.iterations() * kFrameLights);
}

// The reference: each light's fields into one SpookyHash, compared with the
// value of the frame before.
void BM_GIFrameLightHashLoop(benchmark::State& state)
{
    GIFrameScene& scene = FrameScene();
    uint64_t previous[2] = { 0, 0 };
    for (auto _ : state)
    {
        // Hash128 reads these two values as seeds and writes the result back, so each light's hash
        // feeds the next and the final pair covers all 64 in order. Starting from zero each frame
        // is what makes unchanged lights give the same pair.
        uint64_t h1 = 0, h2 = 0;
        for (Light* light : scene.lights)
        {
            const SharedLightData& data = *light->GetSharedLightData();
            // The fields are gathered into one block so that each light needs a single hash call.
            // Every member is made of four-byte values, so there is no padding whose undefined
            // bytes could change the hash. The matrix starts as zeros and is filled just below.
            struct
            {
                int type;
                float matrix[16];
                float range, spotAngle;
                ColorRGBAf color;
                float intensity, bounce;
                int shadows;
            } fields = { data.m_Type, {}, data.m_Range, data.m_SpotAngle, data.m_Color, data.m_Intensity,
                         light->GetBounceIntensity(), data.m_Shadows.m_Type };
            for (int i = 0; i < 16; ++i)
                fields.matrix[i] = data.m_WorldToLocalMatrix.m_Data[i];
            SpookyHash::Hash128(&fields, sizeof(fields), &h1, &h2);
        }
        // The remembered pair starts at zero, so the first iteration compares against nothing
        // real; later ones compare equal as long as no light changes.
        const bool changed = h1 != previous[0] || h2 != previous[1];
        previous[0] = h1;
        previous[1] = h2;
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * kFrameLights);
}
} // namespace

// Registered in this order, the unchanged frame and its reference come before the benchmark that
// modifies a light.
BENCHMARK(BM_GIFrameNothingChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIFrameLightHashLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIFrameOneLightChanged)->Unit(benchmark::kMicrosecond);
