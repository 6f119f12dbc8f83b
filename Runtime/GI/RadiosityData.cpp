/*
 * Holds the precomputed GI objects read from hash-named files and frees them in the way their kind
 * needs. An Add method reads an object and stores it, by its type, in the record of its hash.
 * AddRadiosityData and AddProbeSetData also list the hash as pending, and AppendPending moves it
 * to the loaded list that PurgeSystems and PurgeProbeSets compare. A system's working blocks are
 * built when a getter first needs them and can be dropped and rebuilt while the loaded data stays.
 * The records have no destructors, so ReleaseData has to run before a record is erased.
 */
#include "Runtime/GI/RadiosityData.h"

#include <cstring>

#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GI/ProbeSetPositions.h"

namespace
{
const char* const kDynamicMaterialWorkspaceDescription = "DynamicMaterialWorkspace";
const char* const kAlbedoBufferDescription = "AlbedoBuffer";
const char* const kEmissiveBufferDescription = "EmissiveBuffer";
const char* const kAlbedoTextureDataDescription = "AlbedoTextureData";
const char* const kEmissiveTextureDataDescription = "EmissiveTextureData";
const char* const kVisibilityBlockDescription = "PrecomputedVisibilityData";

// Every load asks for the data of the platform the program runs on and reports
// missing or damaged files.
const int kCurrentPlatformSolver = -1;

// Allocates a 16-byte aligned block and lets create build a T in it. The result is a finished
// object or null: when create fails, the memory is freed here. The T pointer itself later goes to
// Geo::AlignedFree, so create has to return the start of the memory it was given.
template <typename T, typename Create>
T* BuildKitBlock(uint32_t size, const char* description, Create create)
{
    void* memory = Geo::AlignedMalloc(size, 16, description);
    if (memory == nullptr)
        return nullptr;
    T* built = create(memory);
    if (built == nullptr)
        Geo::AlignedFree(memory, description);
    return built;
}
} // namespace

bool SystemCoreData::AllocateTextureData()
{
    // These three come from separate loads (AddRadiosityData, AddAlbedoData and
    // AddInputWorkspace), so a request made before all of them are in fails without changing the
    // record.
    if (radSystemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr)
        return false;
    // Blocks made by an earlier, partly failed call stay: a getter may have
    // handed them out already.
    if (dynamicMaterialWorkspace == nullptr)
    {
        const Enlighten::ClusterAlbedoWorkspaceMaterialData* material = materialData;
        dynamicMaterialWorkspace = BuildKitBlock<Enlighten::DynamicMaterialWorkspace>(
            Enlighten::CalcDynamicMaterialWorkspaceSize(material), kDynamicMaterialWorkspaceDescription,
            [material](void* memory) { return Enlighten::CreateDynamicMaterialWorkspace(material, memory); });
    }
    const Enlighten::InputWorkspace* workspace = inputWorkspace;
    if (albedoBuffer == nullptr)
        albedoBuffer = BuildKitBlock<Enlighten::AlbedoBuffer>(Enlighten::CalcAlbedoBufferSize(workspace), kAlbedoBufferDescription,
                                                              [workspace](void* memory) { return Enlighten::CreateAlbedoBuffer(workspace, memory); });
    if (emissiveBuffer == nullptr)
        emissiveBuffer = BuildKitBlock<Enlighten::EmissiveBuffer>(Enlighten::CalcEmissiveBufferSize(workspace), kEmissiveBufferDescription,
                                                                  [workspace](void* memory) { return Enlighten::CreateEmissiveBuffer(workspace, memory); });
    int width = 0;
    int height = 0;
    Enlighten::GetTextureSize(radSystemCore, Enlighten::TextureResolutionScale_Full, width, height);
    Geo::AlignedFree(albedoTextureData, kAlbedoTextureDataDescription);
    Geo::AlignedFree(emissiveTextureData, kEmissiveTextureDataDescription);
    // Four bytes a texel: 64 by 32 gives 8192. The sides are widened before the product, so it is
    // not computed in int, and a negative side counts as 0 instead of wrapping to a huge size_t.
    const size_t bytes = (size_t)(width > 0 ? width : 0) * (size_t)(height > 0 ? height : 0) * 4;
    albedoTextureData = (uint8_t*)Geo::AlignedMalloc(bytes, 16, kAlbedoTextureDataDescription);
    emissiveTextureData = (uint8_t*)Geo::AlignedMalloc(bytes, 16, kEmissiveTextureDataDescription);
    if (albedoTextureData != nullptr)
        memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData != nullptr)
        memset(emissiveTextureData, 0, bytes);
    return dynamicMaterialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr && albedoTextureData != nullptr &&
           emissiveTextureData != nullptr;
}

// The loaded objects stay, so a getter can build the blocks afresh, with the textures zeroed
// again. Pointers the getters returned earlier are dead after this call.
void SystemCoreData::ReleaseTextureData()
{
    Geo::AlignedFree(dynamicMaterialWorkspace, kDynamicMaterialWorkspaceDescription);
    Geo::AlignedFree(albedoBuffer, kAlbedoBufferDescription);
    Geo::AlignedFree(emissiveBuffer, kEmissiveBufferDescription);
    Geo::AlignedFree(albedoTextureData, kAlbedoTextureDataDescription);
    Geo::AlignedFree(emissiveTextureData, kEmissiveTextureDataDescription);
    dynamicMaterialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

// Leaves the record empty but reusable. The visibility block is freed as plain aligned memory, the
// texture and chart mask go through Release, and the other loaded objects have their own delete
// calls.
void SystemCoreData::ReleaseData()
{
    Enlighten::DeleteInputWorkspace(inputWorkspace);
    Enlighten::DeleteRadSystemCore(radSystemCore);
    Enlighten::DeleteClusterAlbedoWorkspaceMaterialData(materialData);
    Geo::AlignedFree(visibilityData, kVisibilityBlockDescription);
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    if (chartMask != nullptr)
        chartMask->Release();
    inputWorkspace = nullptr;
    radSystemCore = nullptr;
    materialData = nullptr;
    visibilityData = nullptr;
    rgbxTexture = nullptr;
    chartMask = nullptr;
    ReleaseTextureData();
}

// The shared body of the non-const getters, with the wanted block named by a pointer to member. A
// block that is set is returned at once; a missing one makes AllocateTextureData build the whole
// group. If part of the group fails, this call returns null even when the wanted block itself was
// made.
template <typename T>
static T* GetOrAllocateTextureBlock(SystemCoreData& record, T* SystemCoreData::*field)
{
    if (record.*field == nullptr && !record.AllocateTextureData())
        return nullptr;
    return record.*field;
}

uint8_t* SystemCoreData::GetAlbedoTextureData() { return GetOrAllocateTextureBlock(*this, &SystemCoreData::albedoTextureData); }
uint8_t* SystemCoreData::GetEmissiveTextureData() { return GetOrAllocateTextureBlock(*this, &SystemCoreData::emissiveTextureData); }
Enlighten::AlbedoBuffer* SystemCoreData::GetAlbedoBuffer() { return GetOrAllocateTextureBlock(*this, &SystemCoreData::albedoBuffer); }
Enlighten::EmissiveBuffer* SystemCoreData::GetEmissiveBuffer() { return GetOrAllocateTextureBlock(*this, &SystemCoreData::emissiveBuffer); }
Enlighten::DynamicMaterialWorkspace* SystemCoreData::GetDynamicMaterialWorkspace()
{
    return GetOrAllocateTextureBlock(*this, &SystemCoreData::dynamicMaterialWorkspace);
}

// Reads the size from the core alone, so it works before a texture block exists. Without a core
// both outputs keep the caller's values.
bool SystemCoreData::GetAlbedoSize(int& width, int& height) const
{
    if (radSystemCore == nullptr)
        return false;
    return Enlighten::GetTextureSize(radSystemCore, Enlighten::TextureResolutionScale_Full, width, height);
}

void ProbeSetData::ReleaseData()
{
    Enlighten::DeleteRadProbeSetCore(probeSetCore);
    ProbeSetPositions::Release(positions);
    probeSetCore = nullptr;
    positions = nullptr;
}

void CubeMapCoreData::ReleaseData()
{
    Enlighten::DeleteRadCubeMapCore(cubeMapCore);
    cubeMapCore = nullptr;
}

// The field of each kind in its record.
template <typename T> static T*& RecordField(SystemCoreData& r);
// The loaded kinds differ in type, so T alone picks the field. The primary templates have no body:
// a type without a specialisation fails to build. The returned reference serves for both reading
// and assigning.
template <> Enlighten::InputWorkspace*& RecordField(SystemCoreData& r) { return r.inputWorkspace; }
template <> Enlighten::PrecomputedVisibilityData*& RecordField(SystemCoreData& r) { return r.visibilityData; }
template <> Enlighten::RadSystemCore*& RecordField(SystemCoreData& r) { return r.radSystemCore; }
template <> Enlighten::ClusterAlbedoWorkspaceMaterialData*& RecordField(SystemCoreData& r) { return r.materialData; }
template <> Geo::GeoRGBXTexture*& RecordField(SystemCoreData& r) { return r.rgbxTexture; }
template <> ChartMask*& RecordField(SystemCoreData& r) { return r.chartMask; }
template <typename T> static T*& RecordField(ProbeSetData& r);
template <> Enlighten::RadProbeSetCore*& RecordField(ProbeSetData& r) { return r.probeSetCore; }
template <> ProbeSetPositions*& RecordField(ProbeSetData& r) { return r.positions; }

// AddDataToStruct overwrites the field without releasing what it held, unlike StoreInRecord. The
// const_cast is needed because RecordField takes a mutable record; HasDataInStruct just compares
// the pointer.
#define GI_RECORD_FIELD_OPERATIONS(Record, T)                                                                  \
    template <> void AddDataToStruct<T>(Record& r, T* o) { RecordField<T>(r) = o; }                           \
    template <> bool HasDataInStruct<T>(const Record& r) { return RecordField<T>(const_cast<Record&>(r)) != nullptr; }
GI_RECORD_FIELD_OPERATIONS(SystemCoreData, Enlighten::InputWorkspace)
GI_RECORD_FIELD_OPERATIONS(SystemCoreData, Enlighten::PrecomputedVisibilityData)
GI_RECORD_FIELD_OPERATIONS(SystemCoreData, Enlighten::RadSystemCore)
GI_RECORD_FIELD_OPERATIONS(SystemCoreData, Enlighten::ClusterAlbedoWorkspaceMaterialData)
GI_RECORD_FIELD_OPERATIONS(SystemCoreData, Geo::GeoRGBXTexture)
GI_RECORD_FIELD_OPERATIONS(SystemCoreData, ChartMask)
GI_RECORD_FIELD_OPERATIONS(ProbeSetData, Enlighten::RadProbeSetCore)
GI_RECORD_FIELD_OPERATIONS(ProbeSetData, ProbeSetPositions)
#undef GI_RECORD_FIELD_OPERATIONS

// Stores a loaded object in its field. A second load of a kind the record
// holds replaces the object, which is released through a record holding it alone.
template <typename Record, typename T>
static void StoreInRecord(Record& record, T* object)
{
    T*& field = RecordField<T>(record);
    // Storing the object that is already there must not release it, or the field would keep a
    // freed pointer.
    if (field != nullptr && field != object)
    {
        // ReleaseData knows how each kind is freed, so the old object goes through it in a record
        // whose other fields are null. The real record keeps its other objects, and the temporary
        // has no destructor that would release anything later.
        Record single;
        RecordField<T>(single) = field;
        single.ReleaseData();
    }
    field = object;
}

RadiosityDataManager::RadiosityDataManager()
    : m_SystemHashes(kMemDefault), m_PendingSystemHashes(kMemDefault), m_ProbeSetHashes(kMemDefault),
      m_PendingProbeSetHashes(kMemDefault), m_CubeMapHashes(kMemDefault)
{
}

template <typename T>
bool RadiosityDataManager::AddSystemObject(const std::string& folder, const Hash128& hash)
{
    T* object = nullptr;
    if (!ReadHashedData<T>(&object, folder, hash, kCurrentPlatformSolver, false) || object == nullptr)
        return false;
    // The index operator creates the record for a hash's first object. It runs after the read has
    // succeeded, so a failed load adds no empty record and leaves an existing object in place.
    StoreInRecord(m_SystemData[hash], object);
    return true;
}

// This loader and the next two fill the record but touch no hash list. They can run in any order,
// since each writes a field of its own.
bool RadiosityDataManager::AddInputWorkspace(const std::string& folder, const Hash128& hash)
{
    return AddSystemObject<Enlighten::InputWorkspace>(folder, hash);
}

bool RadiosityDataManager::AddVisibilityData(const std::string& folder, const Hash128& hash)
{
    return AddSystemObject<Enlighten::PrecomputedVisibilityData>(folder, hash);
}

bool RadiosityDataManager::AddAlbedoData(const std::string& folder, const Hash128& hash)
{
    return AddSystemObject<Enlighten::ClusterAlbedoWorkspaceMaterialData>(folder, hash);
}

bool RadiosityDataManager::AddRadiosityData(const std::string& folder, const Hash128& hash)
{
    if (!AddSystemObject<Enlighten::RadSystemCore>(folder, hash))
        return false;
    if (!AddSystemObject<Geo::GeoRGBXTexture>(folder, hash) || !AddSystemObject<ChartMask>(folder, hash))
    {
        // Core, texture and chart mask count as one unit. The removal takes the whole record, so a
        // workspace, visibility data or material data loaded earlier under this hash goes as well,
        // and the hash leaves both lists.
        RemoveSystemCoreData(hash);
        return false;
    }
    m_PendingSystemHashes.push_back(hash);
    return true;
}

// Works like AddRadiosityData, with two objects. A failed core read leaves an existing record as
// it was; a failed positions read removes the record and its hash, so no core is kept without
// positions.
bool RadiosityDataManager::AddProbeSetData(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadHashedData(&core, folder, hash, kCurrentPlatformSolver, false) || core == nullptr)
        return false;
    StoreInRecord(m_ProbeSetData[hash], core);
    ProbeSetPositions* positions = nullptr;
    if (!ReadHashedData(&positions, folder, hash, kCurrentPlatformSolver, false) || positions == nullptr)
    {
        RemoveProbeSetData(hash);
        return false;
    }
    StoreInRecord(m_ProbeSetData[hash], positions);
    m_PendingProbeSetHashes.push_back(hash);
    return true;
}

bool RadiosityDataManager::AddCubeMapData(const std::string& folder, const Hash128& hash, int32_t id, const Matrix4x4f& transform)
{
    Enlighten::RadCubeMapCore* core = nullptr;
    if (!ReadHashedData(&core, folder, hash, kCurrentPlatformSolver, false) || core == nullptr)
        return false;
    CubeMapCoreData& record = m_CubeMapData[hash];
    // A second load of one hash replaces the core it held.
    if (record.cubeMapCore != nullptr && record.cubeMapCore != core)
        record.ReleaseData();
    record.cubeMapCore = core;
    record.transform = transform;
    CubeMapHash entry;
    entry.hash = hash;
    entry.id = id;
    m_CubeMapHashes.push_back(entry);
    return true;
}

// Until this runs, PurgeSystems and PurgeProbeSets do not see a newly added hash. The pending
// lists are emptied so that the next call does not append the same hashes again.
void RadiosityDataManager::AppendPending()
{
    for (const Hash128& hash : m_PendingSystemHashes)
        m_SystemHashes.push_back(hash);
    m_SystemHashes.SetDirty();
    m_PendingSystemHashes.clear_dealloc();
    for (const Hash128& hash : m_PendingProbeSetHashes)
        m_ProbeSetHashes.push_back(hash);
    m_ProbeSetHashes.SetDirty();
    m_PendingProbeSetHashes.clear_dealloc();
}

// The hash is taken off both lists even when no record is found. The argument is read again after
// the erase, so it must not refer to the key stored in the map.
void RadiosityDataManager::RemoveSystemCoreData(const Hash128& hash)
{
    SystemDataMap::iterator it = m_SystemData.find(hash);
    if (it != m_SystemData.end())
    {
        it->second.ReleaseData();
        m_SystemData.erase(it);
    }
    m_SystemHashes.remove(hash);
    m_PendingSystemHashes.remove(hash);
}

void RadiosityDataManager::RemoveProbeSetData(const Hash128& hash)
{
    ProbeSetDataMap::iterator it = m_ProbeSetData.find(hash);
    if (it != m_ProbeSetData.end())
    {
        it->second.ReleaseData();
        m_ProbeSetData.erase(it);
    }
    m_ProbeSetHashes.remove(hash);
    m_PendingProbeSetHashes.remove(hash);
}

void RadiosityDataManager::RemoveCubeMapData(const Hash128& hash)
{
    CubeMapDataMap::iterator it = m_CubeMapData.find(hash);
    if (it == m_CubeMapData.end())
        return;
    it->second.ReleaseData();
    m_CubeMapData.erase(it);
}

// Pending hashes take no part, as the comparison reads the loaded list. A hash that is wanted but
// not held is not loaded here.
void RadiosityDataManager::PurgeSystems(const HashArray& wanted)
{
    HashChanges changes(kMemTempAlloc);
    CompareHashes(m_SystemHashes, wanted, changes);
    // The loop runs over the separate list in changes, because RemoveSystemCoreData takes entries
    // out of m_SystemHashes.
    for (const Hash128& hash : changes.m_Remove)
        RemoveSystemCoreData(hash);
}

void RadiosityDataManager::PurgeProbeSets(const HashArray& wanted)
{
    HashChanges changes(kMemTempAlloc);
    CompareHashes(m_ProbeSetHashes, wanted, changes);
    for (const Hash128& hash : changes.m_Remove)
        RemoveProbeSetData(hash);
}

void RadiosityDataManager::PurgeCubeMaps(const HashArray& wanted)
{
    CubeMapHashChanges changes(kMemTempAlloc);
    CompareHashes(m_CubeMapHashes, wanted, changes);
    for (const CubeMapHash& entry : changes.m_Remove)
        m_CubeMapHashes.remove(entry.hash);
}

// Null means there is no record. A std::map keeps its nodes in place, so the pointer stays valid
// while other hashes come and go, until this one is removed.
SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash)
{
    SystemDataMap::iterator it = m_SystemData.find(hash);
    return it != m_SystemData.end() ? &it->second : nullptr;
}

const SystemCoreData* RadiosityDataManager::GetSystemData(const Hash128& hash) const
{
    SystemDataMap::const_iterator it = m_SystemData.find(hash);
    return it != m_SystemData.end() ? &it->second : nullptr;
}

const ProbeSetData* RadiosityDataManager::GetProbeSetData(const Hash128& hash) const
{
    ProbeSetDataMap::const_iterator it = m_ProbeSetData.find(hash);
    return it != m_ProbeSetData.end() ? &it->second : nullptr;
}

CubeMapCoreData* RadiosityDataManager::GetCubeMapData(const Hash128& hash)
{
    CubeMapDataMap::iterator it = m_CubeMapData.find(hash);
    return it != m_CubeMapData.end() ? &it->second : nullptr;
}

const CubeMapCoreData* RadiosityDataManager::GetCubeMapData(const Hash128& hash) const
{
    CubeMapDataMap::const_iterator it = m_CubeMapData.find(hash);
    return it != m_CubeMapData.end() ? &it->second : nullptr;
}

// Copies the record's pointers, not the objects. The manager still owns them, so the copy must not
// be released, and its pointers die when the manager releases what they point to. On false, out is
// left alone.
bool RadiosityDataManager::FindSystemCoreData(const Hash128& hash, SystemCoreData& out) const
{
    const SystemCoreData* record = GetSystemData(hash);
    if (record == nullptr)
        return false;
    out = *record;
    return true;
}

// Frees the working blocks of all systems but keeps their records, loaded objects and hashes.
void RadiosityDataManager::ReleaseTextureData()
{
    for (SystemDataMap::value_type& entry : m_SystemData)
        entry.second.ReleaseTextureData();
}
