#pragma once
// The one object of the realtime GI runtime: it owns the kit's update manager
// and worker threads, the loaded GI data and the records of the solver's
// systems, probe sets, cube maps and atlases. Made at start-up, removed before
// the objects are cleaned up.

#include <map>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/Containers/sorted_vector.h"
#include "Runtime/GI/OrvelGPUTexture.h"
#include "Runtime/GI/RadiosityData.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"

class AtlasedSystem;
class EnlightenSceneMapping;
class HLRTManager;
class Renderer;
struct DynamicOutputTextures;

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

class EnlightenRuntimeManager
{
public:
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

    // What scripts ask of the runtime (DynamicGI and the debug overlays).
    /// Pushes a renderer's emission colour to the solver at once.
    virtual void FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& color);
    /// Queues the systems of the object with that instance ID for a material update.
    virtual void ScheduleMaterialUpdate(int instanceID);
    /// Queues every system for a material update.
    virtual void UpdateAllMaterials();
    /// Queues the terrain chunks under uvBounds (terrain UV space) for a material update.
    void ScheduleTerrainMaterialUpdate(int instanceID, const Rectf& uvBounds);
    /// Makes the next update send the environment lighting again.
    void ScheduleEnvironmentUpdate();
    /// Forgets the albedo and emission inputs sent so far.
    void ClearAlbedoAndEmissiveInputs();
    /// Whether each frame updates until the lighting has converged.
    bool GetSynchronousMode() const { return m_SynchronousMode; }
    void SetSynchronousMode(bool mode) { m_SynchronousMode = mode; }

    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    RadiosityDataManager& GetRadiosityDataManager() { return m_RadiosityDataManager; }
    int GetProcessorCount() const { return m_ProcessorCount; }
    // For tests: the processor count the thread rule uses.
    void SetProcessorCountForTests(int count) { m_ProcessorCount = count; }

private:
    typedef sorted_vector<Geo::GeoGuid, GeoGuidLess, stl_allocator<Geo::GeoGuid, kMemGI, 16> > GuidSet;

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
    std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*, GeoGuidLess> m_ProbeSets;
    dynamic_array<SphericalHarmonicsL1> m_ProbeCoefficients;
    std::map<Geo::GeoGuid, Enlighten::BaseCubeMap*, GeoGuidLess> m_CubeMaps;
    std::map<int, Hash128> m_CubeMapIds;
    std::map<Hash128, CubeMapRuntimeData, Hash128Less> m_CubeMapRuntimeData;
    LoadedSystemArray m_LoadedSystems;
    LoadedProbeSetArray m_LoadedProbeSets;
    LoadedCubeMapArray m_LoadedCubeMaps;
    Hash128 m_EnvironmentHash;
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
    const EnlightenSceneMapping* m_SceneMappingForTests = nullptr;
};

// The kit's allocator installed at start-up, and the manager.
extern Geo::AnsiAllocator* g_EnlightenAlloc;
extern EnlightenRuntimeManager* gRuntimeManagerPtr;
