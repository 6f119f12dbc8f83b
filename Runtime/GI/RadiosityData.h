#pragma once
// The precomputed realtime GI data in memory: per system, probe set and cube
// map the objects read from its data files, keyed by the hash the scene
// mapping names it by, with the lists of what is loaded and what is pending.

#include <map>
#include <string>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/Math/Matrix4x4.h"

class ChartMask;
class ProbeSetPositions;

struct SystemCoreData
{
    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* radSystemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Geo::GeoRGBXTexture* rgbxTexture = nullptr;
    ChartMask* chartMask = nullptr;
    // The working blocks, made together on demand.
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // Builds the working blocks that are missing and renews both texture
    // blocks, zeroed; false without the core, material data or workspace, or
    // when a block cannot be had.
    bool AllocateTextureData();
    void ReleaseData();
    void ReleaseTextureData();

    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    const uint8_t* GetAlbedoTextureData() const { return albedoTextureData; }
    const uint8_t* GetEmissiveTextureData() const { return emissiveTextureData; }
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    bool GetAlbedoSize(int& width, int& height) const;
};

struct ProbeSetData
{
    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;
    void ReleaseData();
};

struct CubeMapCoreData
{
    Enlighten::RadCubeMapCore* cubeMapCore = nullptr;
    Matrix4x4f transform;
    void ReleaseData();
};

// The field of a record that holds an object of type T.
template <typename T> void AddDataToStruct(SystemCoreData& record, T* object);
template <typename T> bool HasDataInStruct(const SystemCoreData& record);
template <typename T> void AddDataToStruct(ProbeSetData& record, T* object);
template <typename T> bool HasDataInStruct(const ProbeSetData& record);

class RadiosityDataManager
{
public:
    typedef std::map<Hash128, SystemCoreData, Hash128Less> SystemDataMap;
    typedef std::map<Hash128, ProbeSetData, Hash128Less> ProbeSetDataMap;
    typedef std::map<Hash128, CubeMapCoreData, Hash128Less> CubeMapDataMap;

    RadiosityDataManager();

    bool AddInputWorkspace(const std::string& folder, const Hash128& hash);
    bool AddVisibilityData(const std::string& folder, const Hash128& hash);
    bool AddAlbedoData(const std::string& folder, const Hash128& hash);
    bool AddRadiosityData(const std::string& folder, const Hash128& hash);
    bool AddProbeSetData(const std::string& folder, const Hash128& hash);
    bool AddCubeMapData(const std::string& folder, const Hash128& hash, int32_t id, const Matrix4x4f& transform);

    void AppendPending();
    void RemoveSystemCoreData(const Hash128& hash);
    void RemoveProbeSetData(const Hash128& hash);
    void RemoveCubeMapData(const Hash128& hash);
    void PurgeSystems(const HashArray& wanted);
    void PurgeProbeSets(const HashArray& wanted);
    void PurgeCubeMaps(const HashArray& wanted);

    SystemCoreData* GetSystemData(const Hash128& hash);
    const SystemCoreData* GetSystemData(const Hash128& hash) const;
    const ProbeSetData* GetProbeSetData(const Hash128& hash) const;
    CubeMapCoreData* GetCubeMapData(const Hash128& hash);
    const CubeMapCoreData* GetCubeMapData(const Hash128& hash) const;
    bool FindSystemCoreData(const Hash128& hash, SystemCoreData& out) const;

    void ReleaseTextureData();
    // Where the owner expects the manager to hold nothing; checks nothing.
    void AssertIsEmpty() const {}

    const HashArray& GetSystemHashes() const { return m_SystemHashes; }
    const HashArray& GetPendingSystemHashes() const { return m_PendingSystemHashes; }
    const HashArray& GetProbeSetHashes() const { return m_ProbeSetHashes; }
    const HashArray& GetPendingProbeSetHashes() const { return m_PendingProbeSetHashes; }
    const CubeMapHashArray& GetCubeMapHashes() const { return m_CubeMapHashes; }

private:
    template <typename T>
    bool AddSystemObject(const std::string& folder, const Hash128& hash);

    HashArray m_SystemHashes;
    HashArray m_PendingSystemHashes;
    SystemDataMap m_SystemData;
    HashArray m_ProbeSetHashes;
    HashArray m_PendingProbeSetHashes;
    ProbeSetDataMap m_ProbeSetData;
    CubeMapHashArray m_CubeMapHashes;
    CubeMapDataMap m_CubeMapData;
};
