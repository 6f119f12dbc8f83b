// What the solver holds: systems, probe sets and cube maps brought in line with
// wanted sets of hashes, and the material inputs handed over.
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
Geo::Matrix IdentityKitMatrix()
{
    Geo::Matrix matrix;
    matrix.v[0] = Geo::v128{1.0f, 0.0f, 0.0f, 0.0f};
    matrix.v[1] = Geo::v128{0.0f, 1.0f, 0.0f, 0.0f};
    matrix.v[2] = Geo::v128{0.0f, 0.0f, 1.0f, 0.0f};
    matrix.v[3] = Geo::v128{0.0f, 0.0f, 0.0f, 1.0f};
    return matrix;
}

// Reads the GUID from the first bytes of a precomputed core, so it depends on the core starting
// with it. The copy avoids any demand on the pointer's alignment. The core must not be null; the
// callers test that first.
Geo::GeoGuid CoreGuid(const void* core)
{
    Geo::GeoGuid guid;
    memcpy(&guid, core, sizeof(guid));
    return guid;
}
} // namespace

// Compares what the solver holds with what is wanted and applies only the difference. The stored
// data is dropped last, because the solver must first be told to let go of the systems built on
// it.
void EnlightenRuntimeManager::RepairSystemState(const HashArray& wanted, bool removeData)
{
    SystemChanges changes(kMemTempAlloc);
    if (CompareHashes(m_LoadedSystems, wanted, changes) == 0)
        return;
    IssueSystemUpdates(changes);
    if (removeData)
        RemoveRadiosityData(changes);
}

// Works like RepairSystemState, with the map added to say where each probe set's coefficients
// begin in m_ProbeCoefficients.
void EnlightenRuntimeManager::RepairProbeSetState(const HashArray& wanted, bool removeData, const ProbeSetIndexMap& map)
{
    ProbeSetChanges changes(kMemTempAlloc);
    if (CompareHashes(m_LoadedProbeSets, wanted, changes) == 0)
        return;
    IssueProbeSetUpdates(changes, map);
    if (removeData)
        RemoveProbeSetData(changes);
}

void EnlightenRuntimeManager::IssueSystemUpdates(const SystemChanges& changes)
{
    HLRTManager& manager = *m_UpdateManager;
    // Removals go first because a rebuilt system can come back under the same GUID with a new
    // hash. Erasing after the add would delete the new entries, and the insert into m_Systems
    // below does not replace an entry that is still there.
    for (const LoadedSystemData& removed : changes.m_Remove)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(removed.guid);
        manager.EnqueueRemoveSystem(guid, 0);
        m_GuidToHash.erase(guid);
        m_Systems.erase(guid);
        m_LoadedSystems.remove(removed.hash);
    }
    for (const Hash128& hash : changes.m_Add)
    {
        const SystemCoreData* data = m_RadiosityDataManager.GetSystemData(hash);
        if (data == nullptr || data->radSystemCore == nullptr)
        {
            ErrorString("Error adding system: Data not available.");
            // A system that fails at any step is left out of m_LoadedSystems, so a later repair
            // with the same wanted set lists it as an addition again.
            continue;
        }
        const Geo::GeoGuid guid = CoreGuid(data->radSystemCore);
        Enlighten::BaseSystem* system = manager.AllocateSystem(data->radSystemCore, data->inputWorkspace, data->visibilityData, 1);
        if (system == nullptr)
        {
            ErrorString("Error adding system: Failed to allocate system.");
            continue;
        }
        // A refused system is released here rather than left to leak with
        // the atlas users it counts; the system held under its GUID stays.
        if (!EnqueueAddSystemOrRelease(manager, system))
        {
            ErrorString("Error adding system: Failed to add system to manager.");
            continue;
        }
        // The environment is bound by GUID, the same one UpdateEnvironmentLighting uses when it
        // sends or removes the environment's data.
        manager.EnqueueSetObjectParameter(system, &Enlighten::BaseSystem::SetEmissiveEnvironment, m_EnvironmentGuid);
        m_LoadedSystems.push_back(LoadedSystemData{hash, GuidToHash128(guid)});
        m_Systems.insert(std::make_pair(guid, static_cast<AtlasedSystem*>(system)));
        m_GuidToHash[guid] = hash;
        // A new system has not had its albedo and emissive rendered for it yet, so it is queued
        // for UpdateMaterialsScheduled.
        m_ScheduledMaterialUpdates.insert_one(guid);
    }
    // Tests the requested changes, not the successful ones, so the counters are set even if each
    // addition failed.
    if (!changes.m_Add.empty() || !changes.m_Remove.empty())
        manager.EnqueueSetAllUpdateCounters(-1);
}

// Follows the order of IssueSystemUpdates for the same reason: a GUID that returns with a new hash
// must have its old entries erased first.
void EnlightenRuntimeManager::IssueProbeSetUpdates(const ProbeSetChanges& changes, const ProbeSetIndexMap& map)
{
    HLRTManager& manager = *m_UpdateManager;
    for (const LoadedProbeSetData& removed : changes.m_Remove)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(removed.guid);
        manager.EnqueueRemoveProbeSet(guid, 0);
        m_GuidToHash.erase(guid);
        m_ProbeSets.erase(guid);
        m_LoadedProbeSets.remove(removed.hash);
    }
    for (const Hash128& hash : changes.m_Add)
    {
        const ProbeSetData* data = m_RadiosityDataManager.GetProbeSetData(hash);
        if (data == nullptr || data->probeSetCore == nullptr)
        {
            ErrorString("Error adding system: Data not available.");
            continue;
        }
        // AllocateAndEnqueProbeSet fills m_ProbeSets and m_GuidToHash itself; only the loaded list
        // is kept here. A false result leaves the hash out, so the next comparison offers it
        // again.
        if (AllocateAndEnqueProbeSet(hash, data, map))
            m_LoadedProbeSets.push_back(LoadedProbeSetData{hash, GuidToHash128(CoreGuid(data->probeSetCore))});
    }
    if (!changes.m_Add.empty() || !changes.m_Remove.empty())
        manager.EnqueueSetAllUpdateCounters(-1);
}

// Gives the solver a raw pointer into m_ProbeCoefficients to write its results to. The array must
// therefore have its final size before probe sets are added; ReallocatePendingCoefficients sets
// it.
bool EnlightenRuntimeManager::AllocateAndEnqueProbeSet(const Hash128& hash, const ProbeSetData* data, const ProbeSetIndexMap& map)
{
    const int offset = LightProbes::GetPendingCoefficientsOffset(map, hash);
    // A negative offset means the map has no place for this probe set. That returns false without
    // an error message, unlike the failures below.
    if (offset < 0)
        return false;
    const int count = data->positions != nullptr ? (int)data->positions->m_Positions.size() : 0;
    // The solver writes count coefficient sets from the offset on: the slice
    // must lie within the array.
    if ((size_t)offset + (size_t)count > m_ProbeCoefficients.size())
    {
        ErrorString("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    HLRTManager& manager = *m_UpdateManager;
    // An empty array gets past the test above when offset and count are both 0, and it has no
    // element to take the address of.
    float* output = m_ProbeCoefficients.empty() ? nullptr : reinterpret_cast<float*>(&m_ProbeCoefficients[offset]);
    Enlighten::BaseProbeSet* probeSet = manager.AllocateProbeSet(
        data->probeSetCore, false, count > 0 ? data->positions->m_Positions.data() : nullptr, count, Enlighten::SH_ORDER_L1, output);
    if (probeSet == nullptr)
    {
        ErrorString("Error adding probe set: Failed to allocate probe set.");
        return false;
    }
    if (!manager.EnqueueAddProbeSet(probeSet))
    {
        // A probe set the manager refuses still belongs to this method, which has to release it.
        probeSet->Release();
        ErrorString("Error adding probe set: Failed to add probe set to manager.");
        return false;
    }
    manager.EnqueueSetObjectParameter(probeSet, &Enlighten::BaseProbeSet::SetEmissiveEnvironment, m_EnvironmentGuid);
    const Geo::GeoGuid guid = CoreGuid(data->probeSetCore);
    m_ProbeSets[guid] = probeSet;
    m_GuidToHash[guid] = hash;
    return true;
}

// Unlike the system and probe set paths, this drops the stored data of removed cube maps in the
// same pass, so there is no separate step for it.
void EnlightenRuntimeManager::UpdateCubeMaps(const CubeMapChanges& changes)
{
    HLRTManager& manager = *m_UpdateManager;
    for (const LoadedCubeMapData& removed : changes.m_Remove)
    {
        const Geo::GeoGuid guid = Hash128ToGuid(removed.guid);
        if (manager.HasCubeMap(guid))
        {
            manager.EnqueueRemoveCubeMap(guid, 0);
            // The queued removal has to be carried out before the stored data goes, since the
            // solver's cube map was built on that data.
            manager.FlushCommands();
        }
        m_RadiosityDataManager.RemoveCubeMapData(removed.hash);
        m_CubeMaps.erase(guid);
        m_LoadedCubeMaps.remove(removed.hash);
        m_CubeMapRuntimeData.erase(removed.hash);
        auto id = m_CubeMapIds.find(removed.id);
        // The id may have been taken over by another cube map since. If it now leads to a
        // different hash, the entry belongs to that one and stays.
        if (id != m_CubeMapIds.end() && Hash128Equal(id->second, removed.hash))
            m_CubeMapIds.erase(id);
    }
    if (changes.m_Add.empty())
        return;
    for (const CubeMapHash& wanted : changes.m_Add)
    {
        const CubeMapCoreData* data = m_RadiosityDataManager.GetCubeMapData(wanted.hash);
        if (data == nullptr || data->cubeMapCore == nullptr)
        {
            ErrorString("Error adding cubeMap: No precomputed data present.");
            continue;
        }
        const Geo::GeoGuid guid = CoreGuid(data->cubeMapCore);
        // The solver may still hold a cube map under this GUID although the hash is new to the
        // list. It is removed and flushed out before its replacement is allocated.
        if (manager.HasCubeMap(guid))
        {
            manager.EnqueueRemoveCubeMap(guid, 0);
            manager.FlushCommands();
            printf_console("EnlightenRuntimeManager: Cube map already present, removing Guid: %s\n", guid.ToHexString().GetCString());
        }
        // The solver gets an identity matrix; the cube map's own transform is kept in
        // m_CubeMapRuntimeData further down.
        Enlighten::BaseCubeMap* cubeMap = manager.AllocateCubeMap(data->cubeMapCore, nullptr, 1, IdentityKitMatrix());
        if (cubeMap == nullptr)
        {
            ErrorString("Error adding cube map: Failed to allocate probe set.");
            continue;
        }
        // Only an environment resolution of 8 is accepted. The cube map has already been allocated
        // by now, so it is released before moving on.
        if (Enlighten::GetEnvironmentResolution(data->cubeMapCore) != 8)
        {
            cubeMap->Release();
            ErrorString("Error adding cube map: Environment resolution is not matching.");
            continue;
        }
        if (!manager.EnqueueAddCubeMap(cubeMap))
        {
            cubeMap->Release();
            ErrorString("Error adding cube map: Failed to add cube map to manager.");
            continue;
        }
        manager.EnqueueSetObjectParameter(cubeMap, &Enlighten::BaseCubeMap::SetEmissiveEnvironment, m_EnvironmentGuid);
        m_LoadedCubeMaps.push_back(LoadedCubeMapData{wanted.hash, GuidToHash128(guid), wanted.id});
        m_CubeMaps[guid] = cubeMap;
        Enlighten::IGpuTexture* texture = cubeMap->GetGpuTexture();
        // Without a texture the cube map still counts as loaded; only its runtime data and its id
        // are not recorded.
        if (texture == nullptr)
        {
            ErrorString(Format("Failed to allocate texture for cube map: 0x%s", Hash128ToString(wanted.hash).c_str()));
        }
        else
        {
            // Stays 0 if the updater is of another type or its cubemap object can no longer be
            // found.
            int instanceID = 0;
            if (OrvelGPUCubeMapTextureUpdater* updater = dynamic_cast<OrvelGPUCubeMapTextureUpdater*>(texture->GetUpdater()))
                if (Object* cubemap = Object::IDToPointer(updater->GetCubemapInstanceID()))
                    instanceID = cubemap->GetInstanceID();
            CubeMapRuntimeData runtime;
            runtime.matrix = data->transform;
            runtime.textureInstanceID = instanceID;
            m_CubeMapRuntimeData.insert(std::make_pair(wanted.hash, runtime));
            m_CubeMapIds[wanted.id] = wanted.hash;
        }
        m_GuidToHash[guid] = wanted.hash;
    }
}

void EnlightenRuntimeManager::RemoveRadiosityData(const SystemChanges& changes)
{
    for (const LoadedSystemData& removed : changes.m_Remove)
    {
        // Carries out the queued removal first, so that no pending command still uses the core
        // data about to be dropped.
        m_UpdateManager->FlushCommands();
        m_RadiosityDataManager.RemoveSystemCoreData(removed.hash);
    }
}

void EnlightenRuntimeManager::RemoveProbeSetData(const ProbeSetChanges& changes)
{
    for (const LoadedProbeSetData& removed : changes.m_Remove)
    {
        // The same rule as for systems: flush, then drop the data.
        m_UpdateManager->FlushCommands();
        m_RadiosityDataManager.RemoveProbeSetData(removed.hash);
    }
}

void EnlightenRuntimeManager::SyncSystemState(const HashArray& wanted)
{
    RepairSystemState(wanted, true);
}

// Treats everything the data manager holds as wanted, so whatever the solver has beyond that is
// removed. The solver is prepared first because the repairs use m_UpdateManager without testing
// it.
void EnlightenRuntimeManager::UpdateFromDataManager(const ProbeSetIndexMap& map)
{
    if (m_UpdateManager == nullptr)
        Prepare();
    RepairSystemState(m_RadiosityDataManager.GetSystemHashes(), true);
    RepairProbeSetState(m_RadiosityDataManager.GetProbeSetHashes(), true, map);
}

void EnlightenRuntimeManager::PurgeFromDataManager(const HashArray& systems, const HashArray& probeSets)
{
    // Queued commands may still refer to the data being purged, so they are finished first. With
    // no solver there is nothing queued.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    m_RadiosityDataManager.PurgeSystems(systems);
    m_RadiosityDataManager.PurgeProbeSets(probeSets);
}

void EnlightenRuntimeManager::ReallocatePendingCoefficients(int count)
{
    // Queued work may still write through pointers into this array, and resizing can move its
    // storage, so that work is finished first.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    m_ProbeCoefficients.resize_initialized(count < 0 ? 0 : (size_t)count, SphericalHarmonicsL1());
    // The resize sets only the elements it adds. Going from 10 to 15 probes it fills 10 to 14, and
    // this loop clears the old values in 0 to 9 as well.
    for (SphericalHarmonicsL1& probe : m_ProbeCoefficients)
        probe = SphericalHarmonicsL1();
}

void EnlightenRuntimeManager::SetRenderingLightProbesCoefficients(LightProbes* probes) const
{
    if (probes != nullptr)
        probes->SetRealtimeCoefficients(&m_ProbeCoefficients);
}

// Refreshes the system's albedo and emissive buffers in place and then queues them for the solver.
// It returns false if any buffer, the workspace or the material data is missing, or if the solver
// does not hold the system.
bool EnlightenRuntimeManager::ApplyAlbedoData(const Geo::GeoGuid& systemGuid)
{
    SystemCoreData* data = m_RadiosityDataManager.GetSystemData(GetSystemHash(systemGuid));
    if (data == nullptr)
        return false;
    Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedo == nullptr || emissive == nullptr || workspace == nullptr || data->materialData == nullptr)
        return false;
    Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, albedo);
    Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, emissive);
    auto system = m_Systems.find(systemGuid);
    if (system == m_Systems.end() || system->second == nullptr)
        return false;
    Enlighten::SystemAlbedoData record;
    record.m_Reserved0 = nullptr;
    record.m_Reserved1 = nullptr;
    // The record carries only pointers. The buffers stay with the stored data, which must outlive
    // the system's use of them; RemoveRadiosityData comes after the system's removal for that
    // reason.
    record.m_AlbedoBuffer = albedo;
    record.m_EmissiveBuffer = emissive;
    record.m_Reserved2 = nullptr;
    record.m_Flag = true;
    m_UpdateManager->EnqueueSetObjectParameter(static_cast<Enlighten::BaseSystem*>(system->second), &Enlighten::BaseSystem::SetAlbedoData, record);
    return true;
}

// Changes one renderer's emissive colour without rendering the system's materials again. It goes
// from the renderer's instance ID to its system in the scene mapping, and from there to the stored
// data.
bool EnlightenRuntimeManager::FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& colour)
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    if (mapping == nullptr)
        return false;
    const EnlightenRendererInformation* info = mapping->GetRendererInformation(renderer != nullptr ? renderer->GetInstanceID() : 0);
    // The system id is used as an array index just below, so both ends of the range are checked. A
    // null renderer is looked up as instance ID 0.
    if (info == nullptr || info->systemId < 0 || info->systemId >= mapping->GetSystemCount())
        return false;
    const EnlightenSystemInformation& system = mapping->GetSystems()[info->systemId];
    SystemCoreData* data = m_RadiosityDataManager.GetSystemData(system.radiositySystemHash);
    if (!gi::FastUpdateEmissive(Hash128ToGuid(info->instanceHash), data, colour))
        return false;
    // Two hashes of the same system are in play: its data is found by the radiosity hash, while
    // the pending update is recorded under the input hash as a GUID.
    m_PendingAlbedoUpdates.insert_one(Hash128ToGuid(system.inputSystemHash));
    return true;
}

// Marks the system's albedo as pending only when the update succeeded, so a failed one does not
// lead to stale buffers being sent.
bool EnlightenRuntimeManager::UpdateMaterialsForSystem(const Geo::GeoGuid& systemGuid)
{
    if (!gi::UpdateAlbedo(systemGuid, IsRealtimeGIAllowed(), false))
        return false;
    m_PendingAlbedoUpdates.insert_one(systemGuid);
    return true;
}

void EnlightenRuntimeManager::UpdateMaterialsScheduled()
{
    for (const Geo::GeoGuid& guid : m_ScheduledMaterialUpdates)
        UpdateMaterialsForSystem(guid);
    // The results are not looked at and the whole list is emptied, so a system whose update failed
    // has to be scheduled again. The loop itself adds only to m_PendingAlbedoUpdates, which leaves
    // the list it walks unchanged.
    m_ScheduledMaterialUpdates.clear();
}

// UpdateLights passes this to ExtractLights on each run, so when realtime GI becomes allowed or
// stops being so, the extracted set can change and the difference reaches the solver as additions
// or removals.
int EnlightenRuntimeManager::GetLightsTypeFilter() const
{
    return IsRealtimeGIAllowed() ? 4 : 0;
}
