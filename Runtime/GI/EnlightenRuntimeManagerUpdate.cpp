// Scene synchronisation and the per-frame update of the realtime GI runtime.
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include <cmath>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// More updates than any settling lighting needs: a light that changes on
// every update would otherwise hold the caller for ever.
const int kMaxConvergenceUpdates = 10000;

// Null when there are no settings and also when the settings hold no probes; SyncRuntimeData
// treats both as a scene with zero probes.
LightProbes* GetActiveLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightProbes() : nullptr;
}

// Turns a chunk coordinate into an int in [0, count]. The range tests run on the double, before
// the cast, because casting a double that does not fit an int is undefined. The negated comparison
// also sends NaN to 0. With count 4: -0.5 gives 0, 2.0 gives 2 and 7.3 gives 4.
int TruncatedClamped(double value, int count)
{
    if (!(value > 0.0))
        return 0;
    if (value >= (double)count)
        return count;
    return (int)value;
}
} // namespace

// The GI data sits next to the scene, in a folder named after it: a scene at Levels/Cave.ext has
// its data in Levels/GI/Cave.
std::string EnlightenRuntimeManager::GetSceneDataFolder(const std::string& scenePath)
{
    const std::string folder = DeleteLastPathNameComponent(scenePath);
    return AppendPathName(AppendPathName(folder, "GI"), DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

// Resolves a scene handle to its data folder and hands over to the overload that does the work. An
// unknown handle, or no scene manager, leaves the current runtime data as it is.
void EnlightenRuntimeManager::SyncRuntimeData(int sceneHandle)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    OrvelScene* scene = scenes != nullptr ? scenes->GetScene(sceneHandle) : nullptr;
    if (scene == nullptr)
        return;
    std::string scenePath = scene->GetPath();
    // A scene with a build index takes its path from the build settings instead of from the scene
    // object; -1 marks a scene outside the build list.
    if (scene->GetBuildIndex() != -1)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        scenePath = build != nullptr ? build->GetScenePathName(scene->GetBuildIndex()) : std::string();
    }
    IEnlighten& self = *this;
    self.SyncRuntimeData(GetSceneDataFolder(scenePath));
}

// Brings the solver in line with the active scene. It gathers the wanted hashes, loads what is not
// yet held, moves the probe coefficients if they no longer fit, then repairs the solver's systems
// and probe sets around the purge of old data. The order matters: solver objects have to leave
// before the data or arrays they use are dropped or moved.
void EnlightenRuntimeManager::SyncRuntimeData(const std::string& dataFolder)
{
    // Commands queued before this call are flushed first, ahead of the loads, moves and purges
    // below.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();

    HashArray wantedSystems(kMemTempAlloc);
    if (const EnlightenSceneMapping* mapping = GetSceneMapping())
    {
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        mapping->GetRadiositySystemHashes(hashes);
        for (const Hash128& hash : hashes)
            wantedSystems.push_back(hash);
    }

    HashArray wantedProbeSets(kMemTempAlloc);
    LightProbes* probes = GetActiveLightProbes();
    if (probes != nullptr)
    {
        for (const ProbeSetIndex& set : probes->GetData().m_ProbeSets)
            wantedProbeSets.push_back(set.m_Hash);
        // Runs before GetNumProbes and GetPendingProbeSetMap are read further down, so both are
        // taken after the scene's probes have been applied.
        probes->ApplyFromSceneLoad();
    }

    // The result is not needed: a system that fails to load has been logged and its partial data
    // removed, and the rest of the synchronisation goes on without it.
    LoadSystemsData(dataFolder, wantedSystems);
    for (const Hash128& hash : wantedProbeSets)
        if (m_RadiosityDataManager.GetProbeSetData(hash) == nullptr)
            m_RadiosityDataManager.AddProbeSetData(dataFolder, hash);
    const size_t probeCount = probes != nullptr ? (size_t)probes->GetNumProbes() : 0;

    // Either a different number of probes or a different group of sets calls for reallocation.
    // Going from one scene with 40 probes to another with 40 in other sets passes the count test
    // and is caught by the combined hash.
    if (probeCount != m_ProbeCoefficients.size() ||
        !Hash128Equal(wantedProbeSets.GetCombinedHash(), m_RadiosityDataManager.GetProbeSetHashes().GetCombinedHash()))
    {
        // The probe sets in the solver write into the array: they leave it
        // before it moves, their data kept, and come back below at their new
        // addresses.
        if (m_UpdateManager != nullptr && probeCount != m_ProbeCoefficients.size() && !m_LoadedProbeSets.empty())
        {
            // An empty wanted list takes every set out of the solver, and false keeps its data for
            // the second entry. The flush has to come before the reallocation, since the removal
            // is queued as commands.
            RepairProbeSetState(HashArray(kMemTempAlloc), false, ProbeSetIndexMap());
            m_UpdateManager->FlushCommands();
        }
        ReallocatePendingCoefficients((int)probeCount);
    }

    // Without light probes the map from the previous synchronisation stays in place.
    if (probes != nullptr)
        m_ProbeSetMap = probes->GetPendingProbeSetMap();

    if (m_UpdateManager == nullptr)
        Prepare();
    // The first pass works from the wanted lists, so systems and sets the scene no longer uses
    // leave the solver before the purges below release their data.
    RepairSystemState(wantedSystems, true);
    RepairProbeSetState(wantedProbeSets, true, m_ProbeSetMap);

    // Pending data joins the held data first, so the purges judge old and newly loaded entries by
    // the same wanted lists.
    m_RadiosityDataManager.AppendPending();
    m_RadiosityDataManager.PurgeSystems(wantedSystems);
    m_RadiosityDataManager.PurgeProbeSets(wantedProbeSets);

    if (m_UpdateManager == nullptr)
        Prepare();
    // The second pass works from the hashes the data manager really holds after the purge, not
    // from the wishes of the scene.
    RepairSystemState(m_RadiosityDataManager.GetSystemHashes(), true);
    RepairProbeSetState(m_RadiosityDataManager.GetProbeSetHashes(), true, m_ProbeSetMap);

    if (probes != nullptr)
        SetRenderingLightProbesCoefficients(probes);

    // Must follow the repairs: UpdateAllMaterials walks m_Systems, so a system added later would
    // get no albedo update from it.
    if (IsRealtimeGIAllowed())
    {
        IEnlighten& self = *this;
        self.UpdateAllMaterials();
        ScheduleEnvironmentUpdate();
    }
    PatchLightmapsOnLightmapSettings();
}

// Returns true only if every wanted system was already held or has loaded completely. One failure
// does not stop the others from loading.
bool EnlightenRuntimeManager::LoadSystemsData(const std::string& dataFolder, const HashArray& wanted)
{
    bool all = true;
    for (const Hash128& hash : wanted)
    {
        if (m_RadiosityDataManager.GetSystemData(hash) != nullptr)
            continue;
        // A system stops at its first failed load and keeps no record, so
        // that the next synchronisation tries it again.
        const bool loaded = m_RadiosityDataManager.AddInputWorkspace(dataFolder, hash) && m_RadiosityDataManager.AddVisibilityData(dataFolder, hash) &&
                            m_RadiosityDataManager.AddRadiosityData(dataFolder, hash) && m_RadiosityDataManager.AddAlbedoData(dataFolder, hash);
        if (!loaded)
        {
            // The chain may have stopped after one to three successful parts. They are removed
            // because a system with partial data would pass the GetSystemData test above and never
            // be loaded again.
            m_RadiosityDataManager.RemoveSystemCoreData(hash);
            ErrorString(Format("Failed loading system data for hash: 0x%s", Hash128ToString(hash).c_str()));
            all = false;
        }
    }
    return all;
}

bool EnlightenRuntimeManager::LoadProbeSetsData(const std::string& dataFolder, const HashArray& wanted)
{
    bool all = true;
    // The load stands on the left of && so that it runs even after an earlier set has failed; the
    // other way round, the first failure would skip all later sets.
    for (const Hash128& hash : wanted)
        if (m_RadiosityDataManager.GetProbeSetData(hash) == nullptr)
            all = m_RadiosityDataManager.AddProbeSetData(dataFolder, hash) && all;
    return all;
}

bool EnlightenRuntimeManager::LoadCubeMapData(const std::string&)
{
    return true;
}

// Baking allows realtime GI whatever the lightmap settings say; otherwise the settings must exist
// and have it enabled.
bool EnlightenRuntimeManager::IsRealtimeGIAllowed() const
{
    if (m_IsBakingLightmaps)
        return true;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

// One step of realtime GI: collect changed inputs, run the solver, upload changed textures and
// destroy atlases nobody uses. The inputs go first so that this solver run already sees them.
void EnlightenRuntimeManager::Update()
{
    if (!IsRealtimeGIAllowed() || m_UpdateManager == nullptr)
        return;
    // A change in the settings' worker thread count is picked up here, before any input of this
    // update is issued.
    if (CalculateWorkerThreadCount(GetLightmapSettingsPtr(), m_ProcessorCount) != m_WorkerThreadCount)
        Prepare();
    // A limited update returns before the inputs are read, so scheduled materials and pending
    // albedo stay queued for a later call. Synchronous mode ignores the limit, because its caller
    // waits for a result.
    if (m_UpdateManager->IsUpdateLimited() && !m_SynchronousMode)
        return;

    UpdateMaterialsScheduled();
    UpdateEnvironmentLighting();
    UpdateLights();
    SetWorkerProperties(false);

    if (!m_PendingAlbedoUpdates.empty())
    {
        for (const Geo::GeoGuid& guid : m_PendingAlbedoUpdates)
            if (!ApplyAlbedoData(guid))
                ErrorString("Failed to issue albedo update.");
        // Counts batches, not systems: three pending systems raise it by one. A system whose
        // update failed is logged and dropped with the rest by the clear below.
        ++m_InputUpdateCounter;
        m_PendingAlbedoUpdates.clear();
    }

    // Each system's counter is set to 1 and the solver runs until none is above zero. The loop
    // therefore depends on the solver's update bringing the counters down; one call can add
    // several to m_UpdateCount.
    if (m_SynchronousMode)
    {
        for (auto& system : m_Systems)
            if (system.second != nullptr)
                system.second->SetUpdateCounter(1);
        bool pending = true;
        while (pending)
        {
            m_UpdateManager->Update();
            ++m_UpdateCount;
            pending = false;
            for (auto& system : m_Systems)
                pending = pending || (system.second != nullptr && system.second->GetUpdateCounter() > 0);
        }
    }
    else
    {
        m_UpdateManager->Update();
        ++m_UpdateCount;
    }

    if (m_UpdateOutputTextures)
    {
        bool textureChanged = false;
        for (auto& entry : m_AtlasTextures)
        {
            DynamicOutputTextures& atlas = *entry.second;
            for (int slot = 0; slot < kDynamicTextureTypeCount; ++slot)
            {
                if (!atlas.updated[slot])
                    continue;
                // Cleared before the texture id is looked at, so a slot without a texture does not
                // keep its flag raised. Such a slot still counts as a change for the repaint
                // below.
                atlas.updated[slot] = false;
                textureChanged = true;
                if (atlas.textureIDs[slot] == 0)
                    continue;
                if (Texture2D* texture = LoadTexture2DFromInstanceId(atlas.textureIDs[slot]))
                    texture->Apply(false, false);
            }
        }
        bool probesUpdated = false;
        // The loop does not stop at the first hit, because GetAndClearUpdated also resets the flag
        // and each set must be reset.
        for (auto& probeSet : m_ProbeSets)
            if (probeSet.second != nullptr && probeSet.second->GetAndClearUpdated())
                probesUpdated = true;
        // Updated probes ask for a repaint but leave m_OutputUpdateCounter alone, which follows
        // textures only.
        if (probesUpdated)
            Repaint();
        if (textureChanged)
        {
            ++m_OutputUpdateCounter;
            Repaint();
        }
    }

    // Runs after the solver update, since that is where removed systems give their atlas users
    // back. An atlas is destroyed only when both counts are zero, so a texture still referenced by
    // rendering survives until a later update.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        DynamicOutputTextures* atlas = it->second;
        if (atlas->users.load() != 0 || atlas->renderReferences.load() != 0)
        {
            ++it;
            continue;
        }
        atlas->ReleaseTextures();
        ORVEL_DELETE(atlas, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

// Converged means that each system's lighting buffer is static and no live texture still waits for
// its upload. Null systems and slots whose id yields no object are passed over, so with no systems
// the answer is true.
bool EnlightenRuntimeManager::IsConverged() const
{
    for (const auto& entry : m_Systems)
    {
        const AtlasedSystem* system = entry.second;
        if (system == nullptr)
            continue;
        if (!system->IsLightingBufferStatic())
            return false;
        const DynamicOutputTextures* atlas = system->GetAtlas();
        if (atlas == nullptr)
            continue;
        for (int slot = 0; slot < kDynamicTextureTypeCount; ++slot)
            if (atlas->textureIDs[slot] != 0 && atlas->updated[slot] && Object::IDToPointer(atlas->textureIDs[slot]) != nullptr)
                return false;
    }
    return true;
}

// Runs at least one update before it tests for convergence. Synchronous mode is forced for the
// duration, as limited updates would otherwise return without doing anything, and the caller's
// mode is put back on both ways out of the loop.
void EnlightenRuntimeManager::UpdateUntilLightingHasConverged()
{
    const bool synchronous = m_SynchronousMode;
    m_SynchronousMode = true;
    int updates = 0;
    do
    {
        // Tested before the update, so exactly 10000 updates run and the next pass logs the
        // warning and leaves.
        if (updates == kMaxConvergenceUpdates)
        {
            const std::string message = Format("Realtime GI did not converge within %d updates.", kMaxConvergenceUpdates);
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0);
            break;
        }
        Update();
        ++updates;
    } while (!IsConverged());
    m_SynchronousMode = synchronous;
}

// Acts only on a real change. Since the flag also decides IsRealtimeGIAllowed, all materials are
// scheduled again for the new state.
void EnlightenRuntimeManager::SetIsBakingLightmaps(bool baking)
{
    if (baking == m_IsBakingLightmaps)
        return;
    m_IsBakingLightmaps = baking;
    IEnlighten& self = *this;
    self.UpdateAllMaterials();
}

// Overwrites the remembered hash with all ones, so the value left by the last environment no
// longer stands.
void EnlightenRuntimeManager::ScheduleEnvironmentUpdate()
{
    m_EnvironmentHash.hashData.u64[0] = ~(uint64_t)0;
    m_EnvironmentHash.hashData.u64[1] = ~(uint64_t)0;
}

// Updates are scheduled per input system, not per renderer: two renderers in one system schedule
// the same guid. False means there is no mapping, or the renderer has an all-zero hash and so no
// system to update.
bool EnlightenRuntimeManager::ScheduleMaterialUpdate(int rendererInstanceID)
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    if (mapping == nullptr)
        return false;
    const Hash128 hash = mapping->GetInputSystemHash(rendererInstanceID);
    if (hash.hashData.u64[0] == 0 && hash.hashData.u64[1] == 0)
        return false;
    m_ScheduledMaterialUpdates.insert_one(Hash128ToGuid(hash));
    return true;
}

// Schedules only the chunks a rectangle touches; the rectangle is in fractions of the terrain, 0
// to 1. If the terrain has no chunk grid in the mapping, it is scheduled like an ordinary
// renderer.
bool EnlightenRuntimeManager::ScheduleTerrainMaterialUpdate(int terrainInstanceID, const RectT<float>& rect)
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    int first = 0, nx = 0, ny = 0;
    if (mapping == nullptr || !mapping->GetTerrainMainChunkSystemId(first, terrainInstanceID, &nx, &ny) || nx <= 0 || ny <= 0)
    {
        IEnlighten& self = *this;
        return self.ScheduleMaterialUpdate(terrainInstanceID);
    }
    const double cx = 1.0 / nx;
    const double cy = 1.0 / ny;
    // The start is rounded down and the end up, so partly covered chunks are included. With nx =
    // 4, x = 0.3 and width 0.3: 1.2 becomes 1 and 2.4 becomes 3, giving columns 1 and 2. Clamping
    // keeps a rectangle beyond the terrain inside the grid.
    const int x0 = TruncatedClamped(std::floor(rect.x / cx), nx);
    const int x1 = TruncatedClamped(std::ceil((rect.x + rect.width) / cx), nx);
    const int y0 = TruncatedClamped(std::floor(rect.y / cy), ny);
    const int y1 = TruncatedClamped(std::ceil((rect.y + rect.height) / cy), ny);
    const dynamic_array<EnlightenSystemInformation>& systems = mapping->GetSystems();
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
        {
            // Chunk systems lie row by row from the first one: first = 10, nx = 4, j = 1, i = 2
            // gives 16. An index past the end of the list is skipped.
            const size_t index = (size_t)first + (size_t)nx * j + i;
            if (index < systems.size())
                m_ScheduledMaterialUpdates.insert_one(Hash128ToGuid(systems[index].inputSystemHash));
        }
    return true;
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_Systems)
        m_ScheduledMaterialUpdates.insert_one(entry.first);
}

void EnlightenRuntimeManager::ClearAlbedoAndEmissiveInputs()
{
    m_RadiosityDataManager.ReleaseTextureData();
}

// Empty wanted lists tell both repairs to take everything out of the solver; removeData decides
// whether the data goes too. Without an update manager nothing is done.
void EnlightenRuntimeManager::RemoveRuntimeSystemAndProbeState(bool removeData)
{
    if (m_UpdateManager == nullptr)
        return;
    RepairSystemState(HashArray(kMemTempAlloc), removeData);
    RepairProbeSetState(HashArray(kMemTempAlloc), removeData, ProbeSetIndexMap());
}

// Empties the runtime in dependency order: solver objects, then data, then atlases, then
// remembered inputs. Without an update manager the solver steps are skipped, but the data is still
// purged.
void EnlightenRuntimeManager::Clear()
{
    RemoveRuntimeSystemAndProbeState(true);
    // The removed systems are destroyed by the update and give their atlas
    // users back.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Update();
    // Data that never entered the solver (its addition was refused) is not
    // removed with the solver's objects: drop it too, or it would be lost.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
    m_RadiosityDataManager.AppendPending();
    m_RadiosityDataManager.PurgeSystems(HashArray(kMemTempAlloc));
    m_RadiosityDataManager.PurgeProbeSets(HashArray(kMemTempAlloc));
    m_ScheduledMaterialUpdates.clear();
    m_PendingAlbedoUpdates.clear();
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        // A record a system still counts itself in stays until that system goes.
        if (it->second->users.load() != 0)
        {
            ++it;
            continue;
        }
        it->second->ReleaseTextures();
        ORVEL_DELETE(it->second, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
    ClearInputs();
    // Holds only after both purges above; data added between them and this line would trip it.
    m_RadiosityDataManager.AssertIsEmpty();
}

// Forgets the lookup tables without destroying anything m_Systems points to, as its entries are
// plain pointers. Objects that must be destroyed have to be dealt with before this call.
void EnlightenRuntimeManager::ClearHashes()
{
    m_GuidToHash.clear();
    m_Systems.clear();
    m_ProbeSets.clear();
    m_CubeMaps.clear();
    m_CubeMapIds.clear();
    m_CubeMapRuntimeData.clear();
    m_LoadedSystems.clear_dealloc();
    m_LoadedProbeSets.clear_dealloc();
    m_LoadedCubeMaps.clear_dealloc();
}

// Drops the remembered lights and environment, so nothing from the old scene is left to compare
// new inputs with.
void EnlightenRuntimeManager::ClearInputs()
{
    m_Lights.clear_dealloc();
    m_LightsFollowMemo = false;
    m_EnvironmentHash = Hash128();
}

void EnlightenRuntimeManager::Repaint() const
{
    // No application interface is registered in the player; the third
    // operation of one would be asked to repaint.
}
