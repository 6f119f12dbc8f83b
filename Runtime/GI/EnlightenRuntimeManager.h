#pragma once
// The one object of the realtime GI runtime: it owns the kit's update manager
// and worker threads, the loaded GI data and the records of the solver's
// systems, probe sets, cube maps and atlases. Made at start-up, removed before
// the objects are cleaned up.

#include <map>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/Containers/sorted_vector.h"
#include "Runtime/GI/InputHashes.h"
#include "Runtime/GI/OrvelGPUTexture.h"
#include "Runtime/GI/RadiosityData.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Settings/ModuleInterfaces.h"

class AtlasedSystem;
class EnlightenSceneMapping;
class HLRTManager;
class Texture2D;
struct DynamicOutputTextures;

// One lit input sample point of a system.
struct EnlightenDebugPoint
{
    uint32_t flags;
    ColorRGBAf litColour;
    Vector3f position;
    Vector3f normal;
};

// What a renderer needs of one cube map.
struct CubeMapRuntimeData
{
    Matrix4x4f matrix;
    int32_t textureInstanceID = 0;
};

struct GeoGuidLess
{
    bool operator()(const Geo::GeoGuid& a, const Geo::GeoGuid& b) const { return a < b; }
};

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    typedef sorted_vector<Geo::GeoGuid, GeoGuidLess, stl_allocator<Geo::GeoGuid, kMemGI, 16> > GuidSet;

    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // Installs the kit's allocator and makes the manager (run-time start-up).
    static void InitializeClass(void*);
    // Removes the manager and the kit's allocator (before the objects are cleaned up).
    static void CleanupClass();
    static bool IsAvailable();
    static EnlightenRuntimeManager& Get();

    // The update manager, made by Prepare when there is none.
    HLRTManager* GetUpdateManager();
    // Makes a new update manager and thread group for the current thread count,
    // after flushing, stopping and releasing the previous one, and pushes the
    // worker properties.
    void Prepare();
    // Sends the GI settings as worker properties when they changed (always when forced).
    void SetWorkerProperties(bool force);

    // The module interface.
    bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour) override;
    bool ScheduleMaterialUpdate(int rendererInstanceID) override;
    void SyncRuntimeData(int sceneHandle) override;
    void SyncRuntimeData(const std::string& dataFolder) override;
    void UpdateAllMaterials() override;

    // The data folder of a scene path: "<folder>/GI/<file name without extension>".
    static std::string GetSceneDataFolder(const std::string& scenePath);

    // The per-frame update (player-loop hook 33).
    void Update();
    bool LoadSystemsData(const std::string& dataFolder, const HashArray& wanted);
    bool LoadProbeSetsData(const std::string& dataFolder, const HashArray& wanted);
    bool LoadCubeMapData(const std::string& dataFolder);
    bool IsConverged() const;
    // Runs synchronous updates until the lighting settles, at most 10000 of them.
    void UpdateUntilLightingHasConverged();
    void SetIsBakingLightmaps(bool baking);
    bool IsRealtimeGIAllowed() const;
    bool ShouldForceRealtimeGI() const { return false; }
    void ScheduleEnvironmentUpdate();
    bool ScheduleTerrainMaterialUpdate(int terrainInstanceID, const RectT<float>& rect);
    void ClearAlbedoAndEmissiveInputs();
    void Clear();
    void ClearHashes();
    void ClearInputs();
    void RemoveRuntimeSystemAndProbeState(bool removeData);
    void AssertRuntimeStateIsEmpty() const {}

    // What the solver holds.
    void RepairSystemState(const HashArray& wanted, bool removeData);
    void RepairProbeSetState(const HashArray& wanted, bool removeData, const ProbeSetIndexMap& map);
    void IssueSystemUpdates(const SystemChanges& changes);
    void IssueProbeSetUpdates(const ProbeSetChanges& changes, const ProbeSetIndexMap& map);
    bool AllocateAndEnqueProbeSet(const Hash128& hash, const ProbeSetData* data, const ProbeSetIndexMap& map);
    void UpdateCubeMaps(const CubeMapChanges& changes);
    void RemoveRadiosityData(const SystemChanges& changes);
    void RemoveProbeSetData(const ProbeSetChanges& changes);
    void SyncSystemState(const HashArray& wanted);
    void UpdateFromDataManager(const ProbeSetIndexMap& map);
    void PurgeFromDataManager(const HashArray& systems, const HashArray& probeSets);
    void ReallocatePendingCoefficients(int count);
    void SetRenderingLightProbesCoefficients(LightProbes* probes) const;
    bool ApplyAlbedoData(const Geo::GeoGuid& systemGuid);
    bool UpdateMaterialsForSystem(const Geo::GeoGuid& systemGuid);
    void UpdateMaterialsScheduled();
    int GetLightsTypeFilter() const;
    // Lights and environment: sent when their hashes changed.
    void UpdateLights();
    void UpdateLights(const LightChanges& changes);
    Hash128 ComputeHashForEnvironmentLighting() const;
    void UpdateEnvironmentLighting();
    // The kit's falloff table with the engine's light attenuation, made on first use.
    Enlighten::InputLightFalloffTable* GetFalloffTable();
    static void ComputeFalloffTable(Enlighten::InputLightFalloffTable& table);
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }
    size_t GetLightCount() const { return m_Lights.size(); }

    // Output textures and queries.
    Texture2D* GetSystemTexture(const Hash128& systemHash, int slot) const;
    void PatchLightmapsOnLightmapSettings();
    bool HasSystem(const Hash128& systemHash) const;
    Hash128 GetRuntimeTextureHash(const Hash128& inputSystemHash, int kind) const;
    // The debug textures of a system by input-system hash and GI texture kind
    // (1 albedo, 2 emission, 3 irradiance, 4 directional, 7 lit input points;
    // 0 reads as 3).
    bool GetRuntimeTextureSize(const Hash128& inputSystemHash, int kind, int& width, int& height) const;
    bool GetRuntimeTextureData(const Hash128& inputSystemHash, int kind, ColorRGBA32* colours, int count);
    Texture2D* CreateRuntimeTexture(const Hash128& inputSystemHash, int kind);
    int GetNumLitDusterPoints(const Hash128& inputSystemHash) const;
    bool GetLitDusterPoints(const Hash128& inputSystemHash, dynamic_array<EnlightenDebugPoint>& points);
    bool GetInputWorkspace(const Hash128& systemHash, const Enlighten::InputWorkspace*& workspace) const;
    // The copy of the input lighting belongs to the caller (the kit's aligned free).
    bool GetInputLightingData(const Hash128& systemHash, const Enlighten::InputWorkspace*& workspace, Enlighten::InputLightingBuffer*& buffer);
    const CubeMapRuntimeData* GetCubemap(int id) const;
    void GetCubemaps(dynamic_array<CubeMapRuntimeData>& out) const;
    void Repaint() const;

    bool GetSynchronousMode() const { return m_SynchronousMode; }
    void SetSynchronousMode(bool synchronous) { m_SynchronousMode = synchronous; }
    uint32_t GetInputUpdateCounter() const { return m_InputUpdateCounter; }
    uint32_t GetOutputUpdateCounter() const { return m_OutputUpdateCounter; }
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    const LoadedSystemArray& GetLoadedSystems() const { return m_LoadedSystems; }
    const LoadedProbeSetArray& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    const dynamic_array<SphericalHarmonicsL1>& GetProbeCoefficients() const { return m_ProbeCoefficients; }
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }
    size_t GetAtlasCount() const { return m_AtlasTextures.size(); }
    const GuidSet& GetScheduledMaterialUpdates() const { return m_ScheduledMaterialUpdates; }

    // The address of the system's first texel in its atlas's slot for the
    // output type, creating the atlas record and the slot's texture when
    // needed and counting the output as one of the atlas's users; atlas
    // receives the record. Null without a system or atlas in the scene
    // mapping, and when the slot's texture cannot be made.
    void* GetSystemTexturePointer(const Geo::GeoGuid& systemGuid, DynamicOutputTextures*& atlas, Enlighten::OutputTextureType type, int width, int height);
    // Row bytes of the system's atlas; 0 without an atlas.
    int GetSystemTexturePitch(const Geo::GeoGuid& systemGuid, Enlighten::OutputTextureType type) const;
    // Counts, per held atlas, the scene mapping's atlas records that name it.
    void MarkAtlasesForRendering();
    // Frees the atlas records nobody writes into; the others stay until unused.
    void FreeAllocatedAtlases();
    // The hash the system's data was loaded under; zero when unknown.
    Hash128 GetSystemHash(const Geo::GeoGuid& systemGuid) const;
    // For the solver's additions: the hash a system's data was loaded under.
    void SetSystemHash(const Geo::GeoGuid& systemGuid, const Hash128& hash) { m_GuidToHash[systemGuid] = hash; }
    const DynamicOutputTextures* FindAtlas(const Hash128& atlasHash) const;
    // The scene mapping the atlases are read from; the lightmap settings' by default.
    void SetSceneMappingForTests(const EnlightenSceneMapping* mapping) { m_SceneMappingForTests = mapping; }

    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    RadiosityDataManager& GetRadiosityDataManager() { return m_RadiosityDataManager; }
    int GetProcessorCount() const { return m_ProcessorCount; }
    // For tests: the processor count the thread rule uses.
    void SetProcessorCountForTests(int count) { m_ProcessorCount = count; }

private:

    bool m_SynchronousMode;
    GuidSet m_ScheduledMaterialUpdates;
    GuidSet m_PendingAlbedoUpdates;
    uint32_t m_InputUpdateCounter;
    uint32_t m_OutputUpdateCounter;
    RadiosityDataManager m_RadiosityDataManager;
    int32_t m_WorkerThreadCount;
    HLRTManager* m_UpdateManager;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    OrvelGPUTextureAllocator m_TextureAllocator;
    std::map<Geo::GeoGuid, Hash128, GeoGuidLess> m_GuidToHash;
    std::map<Geo::GeoGuid, AtlasedSystem*, GeoGuidLess> m_Systems;
    std::map<Hash128, DynamicOutputTextures*, Hash128Less> m_AtlasTextures;
    LightDataArray m_Lights;
    /// Last frame's lights, in the order they were listed, with what their
    /// hashes were computed from.
    struct LightHashMemo
    {
        int instanceID;
        LightHashInputs inputs;
        Hash128 hash;
    };
    dynamic_array<LightHashMemo> m_LightHashMemo;
    /// Puts the index-th light listed this frame at that place of the memo,
    /// its hash computed again only when its inputs changed; true when it was
    /// there already with the same inputs.
    bool MemoiseLightHash(size_t index, int instanceID, const LightHashInputs& inputs);
    /// m_Lights is the set of the memo's hashes (the last update brought it there).
    bool m_LightsFollowMemo = false;
    dynamic_array<Light*> m_ExtractedLights;  // this frame's lights (kept for its capacity)
    std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*, GeoGuidLess> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL1> m_ProbeCoefficients;
    std::map<Geo::GeoGuid, Enlighten::BaseCubeMap*, GeoGuidLess> m_CubeMaps;
    std::map<int, Hash128> m_CubeMapIds;
    std::map<Hash128, CubeMapRuntimeData, Hash128Less> m_CubeMapRuntimeData;
    LoadedSystemArray m_LoadedSystems;
    LoadedProbeSetArray m_LoadedProbeSets;
    LoadedCubeMapArray m_LoadedCubeMaps;
    Hash128 m_EnvironmentHash;
    /// What the last environment hash was computed from; with a skybox, its
    /// material's part in m_SkyboxHashMemo.
    struct EnvironmentHashMemo
    {
        int32_t giSettings[3];  // present, environment lighting mode, realtime lightmaps
        EnvironmentHashInputs inputs;
    };
    bool m_EnvironmentHashMemoValid = false;
    EnvironmentHashMemo m_EnvironmentHashMemo;
    dynamic_array<uint8_t> m_SkyboxHashMemo;
    dynamic_array<uint8_t> m_SkyboxHashInputs;  // this frame's (kept for its capacity)
    SkyboxPropertiesSeen m_SkyboxPropertiesSeen;  // what m_SkyboxHashInputs' properties were read from
    Hash128 m_EnvironmentHashMemoHash;
    int32_t m_EnvironmentResolution;
    float* m_EnvironmentData;
    uint32_t m_EnvironmentDataSize;
    Geo::GeoGuid m_EnvironmentGuid;
    bool m_IsBakingLightmaps;
    bool m_UpdateOutputTextures;
    uint64_t m_UpdateCount;
    int32_t m_ProcessorCount;
    Enlighten::InputLightFalloffTable* m_FalloffTable;

    const EnlightenSceneMapping* GetSceneMapping() const;
    const SystemCoreData* FindSystemDataByInputHash(const Hash128& inputSystemHash) const;
    void* CopyInputLighting(const Geo::GeoGuid& systemGuid);
    const EnlightenSceneMapping* m_SceneMappingForTests = nullptr;
    // The probe-set index map of the last synchronisation.
    ProbeSetIndexMap m_ProbeSetMap;
};

// The kit's allocator installed at start-up, and the manager.
extern Geo::AnsiAllocator* g_EnlightenAlloc;
extern EnlightenRuntimeManager* gRuntimeManagerPtr;
