/*
 * Loads baked navigation data sets into one shared mesh, keeps the lists of agents, obstacles and
 * off-mesh links that use it, and answers path and position queries against it. The first accepted
 * data set creates the mesh, its queries, the crowd and the carving system; later sets become
 * further layers, and unloading the last layer tears the mesh down again. In a frame, Update
 * applies finished carving, refreshes links and steps the crowd, while UpdatePostScript feeds
 * obstacles to the crowd or the carving system and starts the next carving pass. Components hold
 * an index into the manager's lists as their handle, with -1 for unregistered. The carving system
 * works through the tile methods here, which swap carved tiles for the source tiles in the assets
 * and back.
 */
#include "Runtime/AI/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshCarving.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/ObjectFileNote.h"

namespace
{

// Node budget handed both to the manager's own query object and to the crowd's setNavMesh.
const int kNavMeshQueryNodes = 4096;
// Must not exceed the length of NavMeshManager::s_infos, since UpdateCrowdSystem fills one element
// of that array per job.
const int kMaxTransformJobs = 16;

const char* const kAgentAndObstacleWarning =
    "NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to errorneous behavior.";

/// Whether a component of the game object (of class or derived from it) is registered with the manager.
template<class T>
bool NavMeshComponentRegistered(Orvel::Component& component)
{
    Orvel::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    // The cast is static, so T must be the class that T::GetClassIDStatic() identifies. A
    // component that exists but has not registered still has handle -1 and does not count, so of a
    // conflicting pair it is the second to register that finds the other.
    T* other = static_cast<T*>(gameObject->QueryComponentImplementation(T::GetClassIDStatic()));
    return other != nullptr && other->m_ManagerHandle != -1;
}

void WarnAgentAndObstacle(Orvel::Component& component)
{
    DebugStringToFile(kAgentAndObstacleWarning, 0, __FILE__, __LINE__, kLogModeWarning,
                      component.GetGameObject().GetInstanceID());
}

/// Swap-removes entry handle of list; the moved entry's component learns its new index through setIndex.
template<class T, class SetIndex>
void NavMeshSwapRemove(dynamic_array<T>& list, int& handle, SetIndex setIndex)
{
    // A handle of -1 or one past the end leaves the list alone, so unregistering a component twice
    // does nothing the second time.
    if (handle < 0 || (size_t)handle >= list.size())
    {
        handle = -1;
        return;
    }
    const size_t last = list.size() - 1;
    // With five entries and handle 1, entry 4 is copied into slot 1, its component is told index
    // 1, and the list shrinks to four. Removing the last entry moves nothing, so no component
    // needs a new index. List order is not preserved, and no other code may rely on an index
    // staying fixed across an unregistration.
    if ((size_t)handle != last)
    {
        list[handle] = list[last];
        setIndex(list[handle], handle);
    }
    list.resize_uninitialized(last);
    handle = -1;
}

/// One job: the write-back of one slice of agents.
void UpdateTransformsGetMessagesMultiThreaded(void* userData, unsigned index)
{
    // Jobs share the info array but write to separate ranges of masks and transforms, because the
    // slices do not overlap. That is why the loop takes no lock.
    const UpdateTransformGetMessagesInfo& info = static_cast<UpdateTransformGetMessagesInfo*>(userData)[index];
    for (int i = 0; i < info.count; ++i)
        info.masks[i] = info.agents[i]->UpdateTransformGetMessageMask(info.deltaTime, &info.transforms[i]);
}

// Rejects NaN and infinity in any component. The query methods call it on incoming positions
// before those reach the mesh query, and the obstacle update calls it on the data bound for the
// crowd.
bool NavMeshFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// The manager that the free functions at the end work on. The constructor claims it when it is
// empty and the destructor clears it only if it still points to that instance, so a second manager
// never displaces the first.
NavMeshManager* gManager = nullptr;

// Static storage for the job slices, shared by all managers: the contents are valid only during
// one UpdateCrowdSystem call, and two such calls must not overlap.
UpdateTransformGetMessagesInfo NavMeshManager::s_infos[16];

// The registry of scene loads.

void NavMeshSceneDataRegistry::Add(int sceneHandle, const NavMeshData* data)
{
    // Repeated pairs are kept, not merged. Data used by two scenes has two entries, which is how
    // UnloadNavMeshData can tell that one scene still needs it. The registry stores the bare
    // pointer and does not own the data.
    Entry entry = { sceneHandle, data };
    m_Entries.push_back(entry);
}

void NavMeshSceneDataRegistry::GetData(dynamic_array<const NavMeshData*>& out, int sceneHandle) const
{
    // Appends to out without clearing it; a data set added twice for the scene appears twice.
    for (const Entry& entry : m_Entries)
        if (entry.sceneHandle == sceneHandle)
            out.push_back(entry.data);
}

void NavMeshSceneDataRegistry::RemoveScene(int sceneHandle)
{
    // Drops every entry of the scene in a single pass. Index i advances only past entries that
    // stay, because a removal puts an unchecked entry into slot i. The order of the remaining
    // entries can change.
    size_t i = 0;
    while (i < m_Entries.size())
    {
        if (m_Entries[i].sceneHandle != sceneHandle)
        {
            ++i;
            continue;
        }
        // The moved entry lands in the hole and is looked at next.
        m_Entries[i] = m_Entries[m_Entries.size() - 1];
        m_Entries.resize_uninitialized(m_Entries.size() - 1);
    }
}

bool NavMeshSceneDataRegistry::Contains(const NavMeshData* data) const
{
    for (const Entry& entry : m_Entries)
        if (entry.data == data)
            return true;
    return false;
}

NavMeshManager::NavMeshManager()
    : m_QueryExtents(0.0f, 0.0f, 0.0f)
    , m_AvoidancePredictionTime(2.0f)
    , m_PathfindingIterationsPerFrame(100)
    , m_Agents(kMemAI)
    , m_Obstacles(kMemAI)
    , m_OffMeshLinks(kMemAI)
    , m_CrowdSystem(nullptr)
    , m_CarvingSystem(nullptr)
    , m_NavMesh(nullptr)
    , m_NavMeshQuery(nullptr)
    , m_HeightMeshQuery(nullptr)
    , m_NextSurfaceID(0)
    , m_SceneDataRegistry(nullptr)
    , m_LastTransformJobCount(0)
{
    // The allocation hooks go in before the manager can create any mesh, query or crowd, and the
    // destructor takes them out last, after all of those have been freed.
    SetNavMeshEngineAllocationHooks();
    m_SceneDataRegistry = ORVEL_NEW(NavMeshSceneDataRegistry, kMemAI)();
    // A manager made directly (tools, tests) serves the components while no other exists.
    if (gManager == nullptr)
        gManager = this;
}

NavMeshManager::~NavMeshManager()
{
    // Runs first because it still needs the component lists, the crowd and the carving system: it
    // finishes a pending carving pass and has agents and obstacles detach before any of these are
    // deleted.
    Cleanup();
    // Components that outlive the manager hold no index into lists that are gone.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->m_ManagerHandle = -1;
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].obstacle->m_ManagerHandle = -1;
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->m_ManagerHandle = -1;
    // Cleanup keeps the crowd and the carving system for reuse by a later mesh, so they are
    // destroyed here and not there.
    if (m_CrowdSystem != nullptr)
        ORVEL_DELETE(m_CrowdSystem, kMemAI);
    m_CrowdSystem = nullptr;
    if (m_CarvingSystem != nullptr)
        ORVEL_DELETE(m_CarvingSystem, kMemAI);
    m_CarvingSystem = nullptr;
    ORVEL_DELETE(m_SceneDataRegistry, kMemAI);
    m_SceneDataRegistry = nullptr;
    if (gManager == this)
        gManager = nullptr;
    ClearNavMeshAllocationHooks();
}

// Loading.

int NavMeshManager::LoadData(const NavMeshData* data)
{
    // Returns the new surface ID, or 0 when nothing was loaded. Callers pass a nonzero ID to
    // UnloadData to take the layer out again.
    if (data == nullptr)
        return 0;
    // The first data set fixes the parameters of the shared mesh. While that mesh exists, further
    // sets must match those parameters, as all tiles live in one grid.
    if (m_NavMesh == nullptr)
    {
        InitializeNavMeshSystems(data);
        // InitializeNavMeshSystems returns nothing; a null mesh afterwards is its sign of failure,
        // or of a data set without tiles.
        if (m_NavMesh == nullptr)
            return 0;
    }
    else if (!TileDataConforms(data))
    {
        ErrorString("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    // Carving jobs in flight look up source tiles in the layer table that loading is about to change.
    UpdateCarvingResults();
    const int id = LoadDataInternal(data);
    // If the very first layer fails, the empty mesh is dropped too, so the next data set may bring
    // different bake settings instead of being compared with those of the failed one.
    if (id == 0 && m_Layers.empty())
        Cleanup();
    // Agents are told last, once tiles, links and the layer entry are all in place.
    if (id != 0)
        for (size_t i = 0; i < m_Agents.size(); ++i)
            m_Agents[i]->OnNavMeshAdded();
    return id;
}

bool NavMeshManager::TileDataConforms(const NavMeshData* data) const
{
    // Compares with the parameters stored when the current mesh was created, so the answer means
    // something only while a mesh exists.
    return CompareNavMeshParams(m_NavMeshParams, data->m_NavMeshParams);
}

void NavMeshManager::InitializeNavMeshSystems(const NavMeshData* data)
{
    // Builds the systems in order of dependency: the query needs the mesh, the crowd needs the
    // mesh and the height query, and obstacles are notified once all of them exist. Each failing
    // step goes through CleanupWithError, which frees what was made so far and leaves m_NavMesh
    // null for LoadData to see.
    Cleanup();
    if (data->m_NavMeshTiles.empty())
        return;
    m_NavMeshParams = data->m_NavMeshParams;
    // Default search box for mapping a point onto the mesh: the agent radius sideways and the
    // agent height vertically. With radius 0.5 and height 2 it is (0.5, 2, 0.5). Path, ray and
    // edge queries use it, so a point farther off the mesh than this finds no polygon.
    m_QueryExtents = Vector3f(m_NavMeshParams.walkableRadius, m_NavMeshParams.walkableHeight,
                              m_NavMeshParams.walkableRadius);
    m_NavMesh = dtAllocNavMesh();
    if (m_NavMesh == nullptr)
        return CleanupWithError("Out of memory");
    dtNavMeshParams params;
    params.tileSize = m_NavMeshParams.tileSize;
    params.walkableHeight = m_NavMeshParams.walkableHeight;
    params.walkableRadius = m_NavMeshParams.walkableRadius;
    params.walkableClimb = m_NavMeshParams.walkableClimb;
    params.cellSize = m_NavMeshParams.cellSize;
    if (!dtStatusSucceed(m_NavMesh->init(params)))
        return CleanupWithError("Initialization");
    m_NavMeshQuery = dtAllocNavMeshQuery(m_NavMesh, kNavMeshQueryNodes);
    if (m_NavMeshQuery == nullptr)
        return CleanupWithError("Query allocation");
    m_HeightMeshQuery = ORVEL_NEW(HeightMeshQuery, kMemAI)();
    if (m_HeightMeshQuery == nullptr)
        return CleanupWithError("Height query allocation");
    m_HeightMeshQuery->Init(m_NavMeshParams.walkableClimb * 1.05f, m_NavMeshParams.cellSize);
    // The largest agent radius the crowd is told to expect is ten times the baked radius, for
    // example 5 for a bake with radius 0.5.
    if (!InitializeCrowdSystem(m_NavMeshParams.walkableRadius * 10.0f))
        return CleanupWithError("Crowd initialization");
    InitializeCarvingSystem();
    // Obstacles may have registered before any mesh existed, so those already in the list are told
    // now.
    for (ObstacleEntry& entry : m_Obstacles)
        entry.obstacle->OnNavMeshInitialize();
}

int NavMeshManager::LoadDataInternal(const NavMeshData* data)
{
    // IDs start at 1 because 0 means failure to callers. Cleanup sets the counter back to 0, so
    // the first layer of a new mesh is 1 again and the next one is 2. An ID is used up even when
    // the load fails, and IDs from before a Cleanup can come round again.
    const int id = m_NextSurfaceID == 0 ? 1 : m_NextSurfaceID;
    m_NextSurfaceID = id + 1;
    LayerData layer;
    layer.navMeshData = data;
    for (size_t i = 0; i < data->m_NavMeshTiles.size(); ++i)
    {
        const NavMeshTileData& tile = data->m_NavMeshTiles[i];
        // A tile without mesh bytes is skipped and does not fail the load.
        if (tile.m_MeshData.empty())
            continue;
        // The mesh reads the asset's blobs in place and leaves them to the asset.
        unsigned char* bytes = const_cast<unsigned char*>(tile.m_MeshData.data());
        dtPolygonRef ref = 0;
        const dtQueryStatus status = m_NavMesh->addTile(bytes, (int)tile.m_MeshData.size(), 0, id, &ref);
        if (!dtStatusSucceed(status))
        {
            // Tiles of a file that was damaged fail here: the line names the file the data set came from.
            const std::string file = FileNoteOfObject(data->GetInstanceID());
            if (status & (DT_WRONG_MAGIC | DT_WRONG_VERSION))
                ErrorString("Loading NavMesh failed - wrong format. Please rebake the NavMesh." + file);
            else if (status & DT_OUT_OF_MEMORY)
                ErrorString("Loading NavMesh failed - out of memory." + file);
            else
                ErrorString(Format("Loading NavMesh tile #%i failed. Error code: %x", (int)i, (unsigned)status) + file);
            // The tiles added so far belong to no layer: none may point into the asset afterwards.
            for (const std::pair<int32_t, int32_t>& added : layer.tiles)
                m_NavMesh->removeTile(m_NavMesh->getTileRefAt(added.first, added.second, id), nullptr, nullptr);
            return 0;
        }
        // The layer records grid coordinates instead of the tile reference. Carving can remove a
        // tile and add another at the same place, so UnloadData looks up whatever tile is there at
        // that time.
        const dtMeshTile* added = m_NavMesh->getTileByRef(ref);
        if (added != nullptr && added->header != nullptr)
            layer.tiles.push_back(std::make_pair(added->header->x, added->header->y));
    }
    // The height query is handed the addresses of the asset's height arrays, under the same ID
    // that UnloadData later uses to remove them.
    if (m_HeightMeshQuery != nullptr)
        m_HeightMeshQuery->AddHeightData(id, &data->m_HeightMeshes, &data->m_Heightmaps);
    // Links come after the tiles because their end points are attached to polygons, including
    // polygons of this very layer.
    for (const AutoOffMeshLinkData& link : data->m_OffMeshLinks)
    {
        dtOffMeshConnectionParams params = {};
        for (int k = 0; k < 3; ++k)
        {
            params.startPos[k] = link.m_Start[k];
            params.endPos[k] = link.m_End[k];
        }
        params.radius = link.m_Radius;
        params.costModifier = -1.0f;
        params.direction = link.m_LinkDirection;
        // One flag bit per area: area 3 gives 8. The modulo keeps the shift below 32, so area 35
        // gives 8 as well.
        params.flags = 1u << (link.m_Area % 32u);
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        // User ID 0 marks a baked link. Update relies on this to tell it from a connection made by
        // an OffMeshLink component.
        params.userID = 0;
        const dtPolygonRef ref = m_NavMesh->addOffMeshConnection(params);
        if (ref == 0)
            continue;
        // The mesh keeps a connection whose end finds no polygon, unconnected
        // there; a baked link is only worth making when both ends lie on the
        // mesh loaded so far. Otherwise it is skipped, without a message.
        const dtOffMeshConnection* connection = m_NavMesh->getOffMeshConnection(ref);
        if (connection == nullptr || connection->endPoints[0].ref == 0 || connection->endPoints[1].ref == 0)
        {
            m_NavMesh->removeOffMeshConnection(ref);
            continue;
        }
        layer.offMeshConnections.push_back(ref);
    }
    // The layer has to be in the table before the carving system hears of it, since source tiles
    // are looked up there by surface ID.
    m_Layers[id] = layer;
    if (m_CarvingSystem != nullptr)
        m_CarvingSystem->SetDirtyLayer(id);
    return id;
}

void NavMeshManager::UnloadData(int surfaceID)
{
    // Pending carving is applied before the layer goes away, because the pass reads source tiles
    // through m_Layers and may still add tiles for this surface.
    UpdateCarvingResults();
    std::map<int, LayerData>::iterator it = m_Layers.find(surfaceID);
    if (it == m_Layers.end())
        return;
    if (m_HeightMeshQuery != nullptr)
        m_HeightMeshQuery->RemoveHeightData(surfaceID);
    if (m_NavMesh != nullptr)
    {
        for (const std::pair<int32_t, int32_t>& tile : it->second.tiles)
        {
            // The position may be empty, for example when carving has removed the whole tile
            // through RemoveTileAt; then there is nothing to remove.
            const dtPolygonRef ref = m_NavMesh->getTileRefAt(tile.first, tile.second, surfaceID);
            if (ref != 0)
                m_NavMesh->removeTile(ref, nullptr, nullptr);
        }
        for (dtPolygonRef ref : it->second.offMeshConnections)
            m_NavMesh->removeOffMeshConnection(ref);
    }
    m_Layers.erase(it);
    // With the last layer gone, the mesh, its queries and the ID counter go too. The next LoadData
    // starts afresh and may use other bake settings.
    if (m_Layers.empty())
        Cleanup();
}

void NavMeshManager::PurgeData(const NavMeshData* data)
{
    // Takes out every layer built from this data set, which must happen before the asset is freed
    // because the mesh reads its tile bytes in place. The IDs are gathered first, since UnloadData
    // erases from m_Layers and would invalidate the iterator of a loop over it.
    dynamic_array<int> surfaces(kMemTempAlloc);
    for (const std::pair<const int, LayerData>& layer : m_Layers)
        if (layer.second.navMeshData == data)
            surfaces.push_back(layer.first);
    for (int id : surfaces)
        UnloadData(id);
    dynamic_array<int> scenes(kMemTempAlloc);
    for (const NavMeshSceneDataRegistry::Entry& entry : m_SceneDataRegistry->GetEntries())
        if (entry.data == data)
            scenes.push_back(entry.sceneHandle);
    for (int scene : scenes)
        m_SceneDataRegistry->RemoveScene(scene);
}

void NavMeshManager::LoadNavMeshData(int sceneHandle, const NavMeshData* data)
{
    if (data == nullptr)
        return;
    // Data shared by several scenes is loaded only once: the first scene creates the layer, and
    // later ones merely add a registry entry.
    if (!m_SceneDataRegistry->Contains(data))
        LoadData(data);
    m_SceneDataRegistry->Add(sceneHandle, data);
}

void NavMeshManager::UnloadNavMeshData(int sceneHandle)
{
    dynamic_array<const NavMeshData*> list(kMemTempAlloc);
    // The scene's data is copied out before its entries are removed, and the entries are removed
    // before Contains is asked, so that Contains sees only the other scenes. If scenes 1 and 2
    // both use a data set, unloading scene 1 keeps it and unloading scene 2 purges it.
    m_SceneDataRegistry->GetData(list, sceneHandle);
    m_SceneDataRegistry->RemoveScene(sceneHandle);
    for (const NavMeshData* data : list)
        if (!m_SceneDataRegistry->Contains(data))
            PurgeData(data);
}

int NavMeshManager::GetNavMeshDataInstanceID(int index) const
{
    // Layers are counted in ascending order of surface ID, the order of the map. An index past the
    // last layer gives 0.
    std::map<int, LayerData>::const_iterator it = m_Layers.begin();
    for (int i = 0; i < index && it != m_Layers.end(); ++i)
        ++it;
    if (it == m_Layers.end() || it->second.navMeshData == nullptr)
        return 0;
    return it->second.navMeshData->GetInstanceID();
}

void NavMeshManager::Cleanup()
{
    // A pass in flight reads the source tiles and owns carved data: finish it while the mesh exists.
    if (m_CarvingSystem != nullptr)
        m_CarvingSystem->ApplyCarveResults();
    // Has to come before the mesh and queries are freed, so that agents, obstacles and links can
    // let go of them while they still exist.
    NotifyNavMeshCleanup();
    if (m_NavMeshQuery != nullptr)
        dtFreeNavMeshQuery(m_NavMeshQuery);
    m_NavMeshQuery = nullptr;
    if (m_HeightMeshQuery != nullptr)
        ORVEL_DELETE(m_HeightMeshQuery, kMemAI);
    m_HeightMeshQuery = nullptr;
    if (m_NavMesh != nullptr)
        dtFreeNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
    m_NextSurfaceID = 0;
    m_Layers.clear();
    // The crowd settings fall back to the constructor's values, and a crowd that outlives the mesh
    // is given them as well so both sides agree. InitializeNavMeshSystems calls Cleanup too, so
    // creating a mesh resets them.
    m_AvoidancePredictionTime = 2.0f;
    m_PathfindingIterationsPerFrame = 100;
    if (m_CrowdSystem != nullptr)
    {
        m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
        m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
    }
}

void NavMeshManager::CleanupWithError(const char* message)
{
    // Reports first and then cleans up. A null message gives the plain text without a reason.
    if (message != nullptr)
        ErrorString(Format("Creating NavMesh failed: '%s'", message));
    else
        ErrorString("Creating NavMesh failed");
    Cleanup();
}

// Tile operations of obstacle carving.

void NavMeshManager::GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const
{
    // Appends one location per source tile to whatever out already holds. The sum is an upper
    // bound for a single reservation, as tiles too short to hold a header are skipped below.
    size_t total = out.size();
    for (const std::pair<const int, LayerData>& layer : m_Layers)
        total += layer.second.navMeshData->m_NavMeshTiles.size();
    out.reserve(total);
    for (const std::pair<const int, LayerData>& layer : m_Layers)
    {
        for (const NavMeshTileData& tile : layer.second.navMeshData->m_NavMeshTiles)
        {
            if (tile.m_MeshData.size() < sizeof(dtTileHeader))
                continue;
            // Bounds and coordinates come from the baked header in the asset and not from the live
            // tile, so the answer stays the same after a tile has been carved or removed.
            const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(tile.m_MeshData.data());
            TileLocation location;
            location.boundsMin = Vector3f(header->bmin[0], header->bmin[1], header->bmin[2]);
            location.boundsMax = Vector3f(header->bmax[0], header->bmax[1], header->bmax[2]);
            location.x = header->x;
            location.y = header->y;
            location.surfaceID = layer.first;
            out.push_back(location);
        }
    }
}

const NavMeshTileData* NavMeshManager::GetSourceTileDataAt(int surfaceID, int x, int y) const
{
    // The result points into the data set and is valid only while that set is alive and its tile
    // list is unchanged. Null means an unknown surface or no tile at those coordinates.
    std::map<int, LayerData>::const_iterator it = m_Layers.find(surfaceID);
    if (it == m_Layers.end())
        return nullptr;
    for (const NavMeshTileData& tile : it->second.navMeshData->m_NavMeshTiles)
    {
        if (tile.m_MeshData.size() < sizeof(dtTileHeader))
            continue;
        const dtTileHeader* header = reinterpret_cast<const dtTileHeader*>(tile.m_MeshData.data());
        if (header->x == x && header->y == y)
            return &tile;
    }
    return nullptr;
}

dtQueryStatus NavMeshManager::RemoveTileAt(int surfaceID, int x, int y)
{
    if (m_NavMesh == nullptr)
        return DT_FAILURE;
    // Only the live tile goes; the layer keeps its coordinates and the asset keeps its bytes,
    // which is what lets RestoreTileAt bring the tile back.
    const dtPolygonRef ref = m_NavMesh->getTileRefAt(x, y, surfaceID);
    if (ref == 0)
        return DT_FAILURE;
    return m_NavMesh->removeTile(ref, nullptr, nullptr);
}

void NavMeshManager::RestoreTileAt(int surfaceID, int x, int y)
{
    const NavMeshTileData* source = GetSourceTileDataAt(surfaceID, x, y);
    if (m_NavMesh == nullptr || source == nullptr || source->m_MeshData.empty())
        return;
    unsigned char* bytes = const_cast<unsigned char*>(source->m_MeshData.data());
    const dtPolygonRef ref = m_NavMesh->getTileRefAt(x, y, surfaceID);
    if (ref != 0)
    {
        const dtMeshTile* tile = m_NavMesh->getTileByRef(ref);
        // A live tile that reads the asset's own bytes is already the uncarved one, so it is left
        // in place. A carved tile sits in a buffer of its own and has to be removed before the
        // source can take its position.
        if (tile != nullptr && tile->data == bytes)
            return;
        m_NavMesh->removeTile(ref, nullptr, nullptr);
    }
    // The fourth argument is 0 because the bytes belong to the asset; the mesh must not free them
    // when the tile is removed.
    m_NavMesh->addTile(bytes, (int)source->m_MeshData.size(), 0, surfaceID, nullptr);
}

dtQueryStatus NavMeshManager::AddTile(unsigned char* bytes, int size, int surfaceID)
{
    // Takes ownership of bytes in all cases: flag 1 hands them to the mesh on success, and both
    // failure paths free them here. The caller must have allocated them so that dtFree can release
    // them, and must not touch them after a failure.
    if (m_NavMesh == nullptr)
    {
        dtFree(bytes);
        return DT_FAILURE;
    }
    const dtQueryStatus status = m_NavMesh->addTile(bytes, size, 1, surfaceID, nullptr);
    if (!dtStatusSucceed(status))
        dtFree(bytes);
    return status;
}

// Registration.

void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& handle)
{
    // The handle is the index the agent is about to get. A conflicting obstacle on the same object
    // only leads to a warning; the agent is registered regardless.
    handle = (int)m_Agents.size();
    m_Agents.push_back(&agent);
    if (NavMeshComponentRegistered<NavMeshObstacle>(agent))
        WarnAgentAndObstacle(agent);
}

void NavMeshManager::UnregisterAgent(int& handle)
{
    NavMeshSwapRemove(m_Agents, handle, [](NavMeshAgent* agent, int index) { agent->m_ManagerHandle = index; });
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle& obstacle, int& handle)
{
    // Both handles start at -1, meaning neither carving nor present in the crowd.
    // UpdateNavMeshObstacles decides later which of the two applies, so an obstacle can register
    // before any mesh exists.
    ObstacleEntry entry = { &obstacle, -1, -1 };
    m_Obstacles.push_back(entry);
    handle = (int)m_Obstacles.size() - 1;
    if (NavMeshComponentRegistered<NavMeshAgent>(obstacle))
        WarnAgentAndObstacle(obstacle);
}

void NavMeshManager::UnregisterObstacle(int& handle)
{
    // The obstacle must leave the carving system and the crowd before the swap, because the swap
    // overwrites or drops the entry that holds those two handles.
    if (handle >= 0 && (size_t)handle < m_Obstacles.size())
    {
        ObstacleEntry& entry = m_Obstacles[handle];
        if (entry.carveHandle != -1 && m_CarvingSystem != nullptr)
            m_CarvingSystem->RemoveObstacle(entry.carveHandle);
        entry.carveHandle = -1;
        if (entry.crowdHandle != -1 && m_CrowdSystem != nullptr)
            m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
        entry.crowdHandle = -1;
    }
    NavMeshSwapRemove(m_Obstacles, handle,
                      [](ObstacleEntry& entry, int index) { entry.obstacle->m_ManagerHandle = index; });
}

void NavMeshManager::RegisterOffMeshLink(OffMeshLink& link, int& handle)
{
    handle = (int)m_OffMeshLinks.size();
    m_OffMeshLinks.push_back(&link);
}

void NavMeshManager::UnregisterOffMeshLink(int& handle)
{
    NavMeshSwapRemove(m_OffMeshLinks, handle, [](OffMeshLink* link, int index) { link->m_ManagerHandle = index; });
}

// Off-mesh connections.

dtPolygonRef NavMeshManager::AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userID,
                                                  bool bidirectional, unsigned char area)
{
    // Returns 0 without a mesh. Unlike the baked links in LoadDataInternal, a connection whose
    // ends found no polygon is not filtered out here.
    if (m_NavMesh == nullptr)
        return 0;
    dtOffMeshConnectionParams params = {};
    for (int i = 0; i < 3; ++i)
    {
        params.startPos[i] = start[i];
        params.endPos[i] = end[i];
    }
    params.radius = m_NavMesh->getParams().walkableRadius;
    params.costModifier = -1.0f;
    params.direction = bidirectional ? 1 : 0;
    params.flags = 1u << (area % 32u);
    params.area = area;
    params.linkType = 0;
    // Kept unsigned by the mesh: whoever resolves it converts it back to a signed instance ID.
    params.userID = (unsigned int)userID;
    return m_NavMesh->addOffMeshConnection(params);
}

void NavMeshManager::RemoveOffMeshConnection(dtPolygonRef ref)
{
    if (m_NavMesh != nullptr)
        m_NavMesh->removeOffMeshConnection(ref);
}

void NavMeshManager::SetOffMeshConnectionCostOverride(dtPolygonRef ref, float cost)
{
    if (m_NavMesh != nullptr)
        m_NavMesh->setOffMeshConnectionCostModifier(ref, cost);
}

void NavMeshManager::SetOffMeshConnectionActive(dtPolygonRef ref, bool active)
{
    if (m_NavMesh == nullptr)
        return;
    // A connection is inactive when its flags are 0. The area is stored apart from the flags and
    // survives deactivation, so the bit can be rebuilt from it: area 2 switches between 4 and 0.
    // If the state already matches, the mesh is not touched.
    unsigned int flags = 0;
    unsigned char area = 0;
    m_NavMesh->getPolyFlagsAndArea(ref, &flags, &area);
    if ((flags != 0) == active)
        return;
    m_NavMesh->setOffMeshConnectionFlags(ref, active ? 1u << (area % 32u) : 0u);
}

bool NavMeshManager::GetOffMeshConnection(dtPolygonRef ref, Vector3f& start, Vector3f& end, float& width) const
{
    // On false, start, end and width keep the values the caller gave them.
    const dtOffMeshConnection* connection = m_NavMesh != nullptr ? m_NavMesh->getOffMeshConnection(ref) : nullptr;
    if (connection == nullptr)
        return false;
    start = Vector3f(connection->endPoints[0].pos[0], connection->endPoints[0].pos[1], connection->endPoints[0].pos[2]);
    end = Vector3f(connection->endPoints[1].pos[0], connection->endPoints[1].pos[1], connection->endPoints[1].pos[2]);
    width = connection->radius;
    return true;
}

bool NavMeshManager::IsOffMeshConnectionOccupied(dtPolygonRef ref) const
{
    return m_CrowdSystem != nullptr && m_CrowdSystem->IsRefOccupied(ref);
}

// The crowd and its settings.

bool NavMeshManager::InitializeCrowdSystem(float maxAgentRadius)
{
    // The crowd is made and configured once and then reused for later meshes; each call only
    // passes it the current settings and points it at the current mesh.
    if (m_CrowdSystem == nullptr)
    {
        m_CrowdSystem = ORVEL_NEW(dtCrowd, kMemAI)();
        // A crowd that failed to start is not kept: the next call tries again.
        if (!m_CrowdSystem->init(4))
        {
            ORVEL_DELETE(m_CrowdSystem, kMemAI);
            m_CrowdSystem = nullptr;
            return false;
        }
        // Sets 1 to 4 are set 0 with more adaptive samples.
        static const unsigned char kSampling[4][3] = { { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
        // Set 0 is copied by value and serves as the template, so whatever the table does not
        // override stays as the crowd set it up. Index i fills set i + 1: i = 2 gives set 3 the
        // values 7, 2 and 3.
        const dtObstacleAvoidanceParams base = *m_CrowdSystem->getObstacleAvoidanceParams(0);
        for (int i = 0; i < 4; ++i)
        {
            dtObstacleAvoidanceParams params = base;
            params.adaptiveDivs = kSampling[i][0];
            params.adaptiveRings = kSampling[i][1];
            params.adaptiveDepth = kSampling[i][2];
            m_CrowdSystem->setObstacleAvoidanceParams(i + 1, &params);
        }
    }
    m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
    m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
    return m_CrowdSystem->setNavMesh(m_NavMesh, m_HeightMeshQuery, maxAgentRadius, kNavMeshQueryNodes);
}

void NavMeshManager::SetAvoidancePredictionTime(float t)
{
    // Written so that NaN ends up as 0 as well, because the comparison is false for it. The member
    // keeps the value for a crowd that does not exist yet.
    m_AvoidancePredictionTime = t > 0.0f ? t : 0.0f;
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
}

void NavMeshManager::SetPathfindingIterationsPerFrame(int n)
{
    // Negative counts become 0.
    m_PathfindingIterationsPerFrame = n >= 0 ? n : 0;
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->setPathfindingIterationsPerFrame(m_PathfindingIterationsPerFrame);
}

void NavMeshManager::UpdateAllNavMeshAgentCosts(int area, float cost)
{
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->UpdateFilterCost(area, cost);
}

void NavMeshManager::NotifyNavMeshCleanup()
{
    // Tells the components to detach from the mesh that is about to go. It does not take them out
    // of the manager's lists, so they are still there when the next mesh is loaded.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->RemoveFromCrowdSystem();
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].obstacle->OnNavMeshCleanup();
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->OnNavMeshCleanup();
}

// Frame steps.

void NavMeshManager::UpdateOffMeshLinks()
{
    const bool playing = IsWorldPlaying();
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
    {
        if (playing)
            m_OffMeshLinks[i]->UpdateMovedPositions();
        else
            m_OffMeshLinks[i]->UpdatePositions();
    }
}

void NavMeshManager::UpdateCrowdSystem()
{
    // Reset up front, so a frame that returns early reports 0 jobs and not the count of an earlier
    // frame.
    m_LastTransformJobCount = 0;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // With no time manager or a delta time of exactly 0, the crowd is not stepped and no transform
    // is written.
    if (dt == 0.0f || m_Agents.empty())
        return;
    // The crowd steps only on a mesh: it reads the mesh it was pointed at.
    if (m_CrowdSystem == nullptr || m_NavMesh == nullptr)
        return;
    // The simulation step finishes before any job starts, so the jobs only carry its results over
    // to the transforms.
    m_CrowdSystem->update(dt, nullptr, 0);

    const int agentCount = (int)m_Agents.size();
    Transform** transforms = static_cast<Transform**>(ORVEL_MALLOC(kMemTempAlloc, sizeof(Transform*) * agentCount));
    uint32_t* masks = static_cast<uint32_t*>(ORVEL_MALLOC(kMemTempAlloc, sizeof(uint32_t) * agentCount));
    // The memory arrives uninitialised. Null and 0 mean "nothing to report", and the message loop
    // below skips such slots.
    std::fill(transforms, transforms + agentCount, nullptr);
    std::fill(masks, masks + agentCount, 0u);

    // One job per ten agents, at most 16; the larger slices come last.
    const int jobCount = std::min(agentCount / 10 + 1, kMaxTransformJobs);
    int first = 0;
    for (int j = 0; j < jobCount; ++j)
    {
        // Dividing what is left by the jobs that are left spreads the remainder without losing an
        // agent. For 25 agents there are 25 / 10 + 1 = 3 jobs, with 25 / 3 = 8, then 17 / 2 = 8,
        // then 9 / 1 = 9 agents.
        const int count = (agentCount - first) / (jobCount - j);
        s_infos[j].agents = m_Agents.data() + first;
        s_infos[j].transforms = transforms + first;
        s_infos[j].masks = masks + first;
        s_infos[j].count = count;
        s_infos[j].deltaTime = dt;
        first += count;
    }
    if (JobQueueCreated())
    {
        JobFence fence;
        ScheduleJobForEachInternal(fence, &UpdateTransformsGetMessagesMultiThreaded, s_infos, jobCount, nullptr,
                                   kJobPriorityHigh);
        // Waits for all slices: the masks and transforms are read right below and freed at the
        // end, and s_infos is reused by the next call.
        CompleteFenceInternal(fence);
    }
    else
    {
        // Without worker threads (tools, some tests) the slices run here, in order.
        for (int j = 0; j < jobCount; ++j)
            UpdateTransformsGetMessagesMultiThreaded(s_infos, (unsigned)j);
    }
    m_LastTransformJobCount = jobCount;

    // The agents ignore the moves they made themselves.
    MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    const int agentClass = ClassTraits_NavMeshAgent::kClassID;
    const int messageID = kTransformChanged.messageID;
    // Handling is switched off only if it was on and then switched on again afterwards, so an
    // agent class without the callback does not end up marked as supporting it.
    const bool handled = handler != nullptr && handler->HasMessageCallback(agentClass, messageID);
    if (handled)
        handler->SetMessageSupported(agentClass, messageID, false);
    // Messages go out one by one on the calling thread, after all agents have been written back.
    // Receivers may register or unregister components, so the loop uses the two temporary arrays
    // and the saved count, not m_Agents.
    for (int i = 0; i < agentCount; ++i)
    {
        if (masks[i] != 0 && transforms[i] != nullptr)
            transforms[i]->SendTransformChanged((int)masks[i]);
    }
    if (handled)
        handler->SetMessageSupported(agentClass, messageID, true);

    ORVEL_FREE(kMemTempAlloc, masks);
    ORVEL_FREE(kMemTempAlloc, transforms);
}

void NavMeshManager::UpdateNavMeshObstacles()
{
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
    {
        ObstacleEntry& entry = m_Obstacles[i];
        NavMeshObstacle& obstacle = *entry.obstacle;
        obstacle.UpdateState();
        // An obstacle acts in one of two ways: at rest with carving enabled it cuts a hole in the
        // mesh, otherwise the crowd steers around it. One that starts to move therefore gives up
        // its hole and enters the crowd, and goes back once it stops.
        const bool carving = obstacle.m_Carve && !obstacle.IsMoving();
        if (m_CarvingSystem != nullptr)
        {
            // Acts only on a change of state; an obstacle that goes on carving, or goes on not
            // carving, makes no call here.
            if (carving && entry.carveHandle == -1)
                m_CarvingSystem->AddObstacle(obstacle, entry.carveHandle);
            else if (!carving && entry.carveHandle != -1)
                m_CarvingSystem->RemoveObstacle(entry.carveHandle);
        }
        if (m_CrowdSystem == nullptr)
            continue;
        // Agents already avoid a carved hole through the mesh itself, so the obstacle is withdrawn
        // from the crowd.
        if (carving)
        {
            if (entry.crowdHandle != -1)
                m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
            entry.crowdHandle = -1;
            continue;
        }
        Vector3f center, axisX, axisY, axisZ;
        obstacle.GetWorldCenterAndAxes(center, axisX, axisY, axisZ);
        const Vector3f extents = obstacle.GetWorldExtents();
        const Vector3f velocity = obstacle.GetVelocity();
        // A NaN in the crowd would spread into every nearby agent's avoidance.
        if (!NavMeshFinite(center) || !NavMeshFinite(extents) || !NavMeshFinite(velocity) || !NavMeshFinite(axisX) ||
            !NavMeshFinite(axisY) || !NavMeshFinite(axisZ))
        {
            if (entry.crowdHandle != -1)
                m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
            continue;
        }
        // Joins the crowd on the first frame it is needed. If the crowd takes no more obstacles,
        // the handle stays -1 and the next frame tries again.
        if (entry.crowdHandle == -1 && !m_CrowdSystem->AddObstacle(entry.crowdHandle))
        {
            entry.crowdHandle = -1;
            continue;
        }
        m_CrowdSystem->SetObstaclePositionAndVelocity(entry.crowdHandle, center.GetPtr(), velocity.GetPtr());
        // Shapes other than the capsule are passed on as a box. Position and shape are sent every
        // frame, so a moved, turned or resized obstacle needs no separate notice.
        if (obstacle.m_Shape != kObstacleShapeCapsule)
            m_CrowdSystem->SetObstacleBox(entry.crowdHandle, extents.GetPtr(), axisX.GetPtr(), axisY.GetPtr(),
                                          axisZ.GetPtr());
        else
            m_CrowdSystem->SetObstacleCylinder(entry.crowdHandle, extents.GetPtr(), axisX.GetPtr(), axisY.GetPtr(),
                                               axisZ.GetPtr());
    }
}

void NavMeshManager::Update()
{
    // The query is created after the mesh and freed before it, so testing the query alone also
    // covers the uses of m_NavMesh below.
    if (m_NavMeshQuery == nullptr)
        return;
    UpdateCarvingResults();
    // Agents crossing a link's connection follow it when the link re-creates it.
    struct AgentOnLink
    {
        int agent;
        int userID;
    };
    dynamic_array<AgentOnLink> onLinks(kMemTempAlloc);
    // This has to run before UpdateOffMeshLinks. Once a link has re-created its connection the old
    // reference no longer leads to its user ID, so agent index and ID are noted while it still
    // does.
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const dtPolygonRef ref = m_Agents[i]->GetInternalAnimationPolyRef();
        if (ref == 0)
            continue;
        unsigned int userID = 0;
        m_NavMesh->getOffMeshConnectionUserId(ref, &userID);
        // ID 0 belongs to baked connections, which no component re-creates, so agents on them keep
        // their reference.
        if (userID != 0)
        {
            AgentOnLink entry = { (int)i, (int)userID };
            onLinks.push_back(entry);
        }
    }
    UpdateOffMeshLinks();
    for (const AgentOnLink& entry : onLinks)
    {
        // The ID is resolved anew after the links were updated, first among loaded objects and
        // then through the persistent manager. The dynamic_cast turns a missing object or one of
        // another class into null.
        Object* object = Object::IDToPointer(entry.userID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(entry.userID);
        OffMeshLink* link = dynamic_cast<OffMeshLink*>(object);
        // The agent is moved over only if the link has a connection now; otherwise it keeps its
        // old reference. The index is checked again in case the agent list became shorter in the
        // meantime.
        if (link != nullptr && link->GetConnection() != 0 && (size_t)entry.agent < m_Agents.size())
            m_Agents[entry.agent]->SetInternalAnimationPolyRef(link->GetConnection());
    }
    UpdateCrowdSystem();
}

void NavMeshManager::UpdatePostScript()
{
    // Obstacles go first, so the carving pass started next already includes those that came to
    // rest or began to move in this frame.
    UpdateNavMeshObstacles();
    UpdateCarving();
}

void NavMeshManager::UpdateCarving()
{
    if (m_CarvingSystem == nullptr || m_NavMesh == nullptr)
        return;
    // While playing, the pass is started here and its results are picked up by the next Update, or
    // sooner if data is loaded, unloaded or cleaned up.
    m_CarvingSystem->PrepareCarving();
    m_CarvingSystem->Carve();
    // Outside play mode nothing applies the pass in a later frame.
    if (!IsWorldPlaying())
        m_CarvingSystem->ApplyCarveResults();
}

void NavMeshManager::UpdateCarvingResults()
{
    if (m_CarvingSystem == nullptr)
        return;
    m_CarvingSystem->ApplyCarveResults();
}

void NavMeshManager::InitializeCarvingSystem()
{
    // Created with the first mesh and kept across Cleanup. It receives the manager itself, whose
    // tile methods it works through.
    if (m_CarvingSystem == nullptr)
        m_CarvingSystem = ORVEL_NEW(NavMeshCarving, kMemAI)(*this);
}

// Queries. None of them logs: without a mesh they answer false, 0 or the invalid hit.

int NavMeshManager::CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                                         const dtQueryFilter& filter)
{
    // Returns the number of polygons in the path, or 0. The early returns, for bad input or an end
    // that maps to no polygon, leave path as it was; later failures overwrite it and mark it
    // invalid.
    if (m_NavMeshQuery == nullptr || path == nullptr || !NavMeshFinite(source) || !NavMeshFinite(target))
        return 0;
    dtPolygonRef endRef = 0, startRef = 0;
    Vector3f end, start;
    m_NavMeshQuery->findNearestPoly(target.GetPtr(), m_QueryExtents.GetPtr(), &filter, &endRef, end.GetPtr());
    if (endRef == 0)
        return 0;
    m_NavMeshQuery->findNearestPoly(source.GetPtr(), m_QueryExtents.GetPtr(), &filter, &startRef, start.GetPtr());
    if (startRef == 0)
        return 0;

    int count = 0;
    // Starting and stepping the search answer "in progress" when they did not fail.
    dtQueryStatus status = m_NavMeshQuery->initSlicedFindPath(startRef, endRef, start.GetPtr(), end.GetPtr(), &filter);
    if (!dtStatusFailed(status))
        status = m_NavMeshQuery->updateSlicedFindPath(65535, nullptr);
    if (!dtStatusFailed(status))
    {
        status = m_NavMeshQuery->finalizeSlicedFindPath(&count);
        // The buffer is sized to its full capacity so getPath can write straight into it, and is
        // cut back to the real count further down. Reserving first makes sure that count fits.
        path->ReservePolygons((size_t)count);
        if (dtStatusSucceed(status))
        {
            const int capacity = (int)path->m_Polygons.capacity();
            path->m_Polygons.resize_uninitialized((size_t)capacity);
            int copied = 0;
            m_NavMeshQuery->getPath(path->m_Polygons.data(), &copied, capacity);
        }
    }
    else
        path->ReservePolygons(0);
    if (!dtStatusSucceed(status))
        count = 0;

    // Stamps the path with the current revision of the off-mesh connections, so that a later
    // comparison can show whether connections have changed since.
    path->m_TimeStamp = m_NavMesh->getOffMeshConnectionRevision();
    path->m_Polygons.resize_uninitialized((size_t)count);
    // Stores the points mapped onto the mesh, not the caller's raw positions; CalculatePathCorners
    // starts from these.
    path->m_SourcePosition = start;
    path->m_TargetPosition = end;
    if (count == 0)
    {
        path->m_Status = kPathInvalid;
        return 0;
    }
    if ((status & DT_PARTIAL_RESULT) == 0)
    {
        path->m_Status = kPathComplete;
        return count;
    }
    // The search did not reach the target, so the path ends at the point of its last polygon
    // closest to the target. If the target lies across a gap, the stored target becomes a point on
    // the near side.
    Vector3f closest;
    if (dtStatusSucceed(m_NavMeshQuery->closestPointOnPoly(path->m_Polygons[count - 1], end.GetPtr(),
                                                            closest.GetPtr())))
    {
        path->m_Status = kPathPartial;
        path->m_TargetPosition = closest;
        return count;
    }
    path->m_Status = kPathInvalid;
    return 0;
}

bool NavMeshManager::Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter)
{
    // Returns true when the ray is blocked before the target. False covers both a clear ray and a
    // failed query; after a failure the hit keeps its invalidated values.
    InvalidateNavMeshHit(hit);
    if (m_NavMeshQuery == nullptr || !NavMeshFinite(source) || !NavMeshFinite(target))
        return false;
    dtPolygonRef startRef = 0;
    Vector3f start;
    m_NavMeshQuery->findNearestPoly(source.GetPtr(), m_QueryExtents.GetPtr(), &filter, &startRef, start.GetPtr());
    if (startRef == 0)
        return false;
    dtRaycastResult result = {};
    if (!dtStatusSucceed(
            m_NavMeshQuery->raycast(startRef, start.GetPtr(), target.GetPtr(), &filter, &result, nullptr, nullptr, 0)))
        return false;
    const float t = result.t;
    // Blends from the mapped start to the raw target: with t = 0.25, start x = 0 and target x = 8,
    // the hit lies at x = 2. The blended height does not follow the ground, so it is replaced by
    // the polygon's height and then refined by the height mesh.
    Vector3f position = start * (1.0f - t) + target * t;
    float height = 0.0f;
    if (dtStatusSucceed(m_NavMeshQuery->getPolyHeight(result.lastPoly, position.GetPtr(), &height)))
        position.y = height;
    if (m_HeightMeshQuery != nullptr)
        m_HeightMeshQuery->SetPositionHeight(&position);
    hit->position = position;
    // The query gives a two-component normal in the ground plane; the second value becomes z.
    hit->normal = Vector3f(result.hitNormal[0], 0.0f, result.hitNormal[1]);
    // Measured from the caller's source and not from the mapped start, so any offset between the
    // two is included.
    hit->distance = Magnitude(position - source);
    hit->mask = result.hitPoly != 0 ? m_NavMesh->getPolyFlags(result.hitPoly) : 0u;
    hit->hit = t < 1.0f ? 1 : 0;
    return t < 1.0f;
}

bool NavMeshManager::MapPosition(dtPolygonRef* ref, Vector3f* mapped, const Vector3f& position,
                                 const Vector3f& extents, const dtQueryFilter& filter) const
{
    // The caller chooses the search box here instead of m_QueryExtents. The early return leaves
    // ref and mapped unwritten.
    if (m_NavMeshQuery == nullptr || !NavMeshFinite(position))
        return false;
    m_NavMeshQuery->findNearestPoly(position.GetPtr(), extents.GetPtr(), &filter, ref, mapped->GetPtr());
    return *ref != 0;
}

bool NavMeshManager::DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter)
{
    InvalidateNavMeshHit(hit);
    if (m_NavMeshQuery == nullptr || !NavMeshFinite(position))
        return false;
    dtPolygonRef ref = 0;
    Vector3f nearest;
    m_NavMeshQuery->findNearestPoly(position.GetPtr(), m_QueryExtents.GetPtr(), &filter, &ref, nearest.GetPtr());
    if (ref == 0)
        return false;
    unsigned int flags = 0;
    // The query writes straight into the hit, so after a failure the hit is invalidated again to
    // wipe values that may be half written. The distance counts from the mapped point, not from
    // the caller's position.
    if (!dtStatusSucceed(m_NavMeshQuery->findDistanceToWall(ref, nearest.GetPtr(), &filter, &hit->distance,
                                                             hit->position.GetPtr(), hit->normal.GetPtr(), &flags)))
    {
        InvalidateNavMeshHit(hit);
        return false;
    }
    hit->mask = flags;
    hit->hit = 1;
    return true;
}

bool NavMeshManager::SamplePosition(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter,
                                    float maxDistance)
{
    InvalidateNavMeshHit(hit);
    if (m_NavMeshQuery == nullptr || !NavMeshFinite(position) || !std::isfinite(maxDistance))
        return false;
    const Vector3f extents(maxDistance, maxDistance, maxDistance);
    dtPolygonRef ref = 0;
    Vector3f nearest;
    m_NavMeshQuery->findNearestPoly(position.GetPtr(), extents.GetPtr(), &filter, &ref, nearest.GetPtr());
    if (ref == 0)
        return false;
    const float distance = Magnitude(nearest - position);
    // The search covers a box, but the limit is a radius. With maxDistance 2, a point offset by
    // (2, 0, 2) lies within the box yet is about 2.83 away and is refused.
    if (distance > maxDistance)
        return false;
    // Done after the distance test, so the height correction changes the returned position but
    // neither the test nor the reported distance.
    if (m_HeightMeshQuery != nullptr)
        m_HeightMeshQuery->SetPositionHeight(&nearest);
    hit->position = nearest;
    hit->normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit->distance = distance;
    hit->mask = m_NavMesh->getPolyFlags(ref);
    hit->hit = 1;
    return true;
}

int NavMeshManager::CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const
{
    // A path needs room for at least its start and its end, hence the minimum of two. Corners are
    // written as consecutive floats from corners[0] on, so the array must hold capacity elements.
    if (capacity < 2 || corners == nullptr || m_NavMeshQuery == nullptr || path.GetPolygonCount() < 1)
        return 0;
    int count = 0;
    if (!dtStatusSucceed(m_NavMeshQuery->findStraightPath(path.m_SourcePosition.GetPtr(),
                                                          path.m_TargetPosition.GetPtr(), path.GetPolygonPath(),
                                                          path.GetPolygonCount(), corners[0].GetPtr(), nullptr,
                                                          nullptr, &count, capacity)))
        return 0;
    return count;
}

void NavMeshManager::Triangulate(Triangulation& triangulation) const
{
    // Old contents go before the mesh is checked, so without a mesh the caller gets empty lists
    // and no stale triangles. The three lists belong together: each triangle adds three indices
    // and one area.
    triangulation.areas.clear_dealloc();
    triangulation.indices.clear_dealloc();
    triangulation.vertices.clear_dealloc();
    if (m_NavMesh == nullptr)
        return;
    const dtNavMesh& mesh = *m_NavMesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
    {
        // The loop goes over all tile slots, and unused ones have no header.
        const dtMeshTile* tile = mesh.getTile(i);
        if (tile == nullptr || tile->header == nullptr || tile->header->polyCount < 1)
            continue;
        const dtPolygonRef base = mesh.getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const dtPoly& poly = tile->polys[p];
            // Fewer than three vertices form no triangle.
            if (poly.vertCount < 3)
                continue;
            // Each polygon emits its own vertices, with heights on its own surface.
            int first = (int)triangulation.vertices.size();
            for (int v = 0; v < poly.vertCount; ++v)
            {
                const float* stored = &tile->verts[poly.verts[v] * 3];
                Vector3f position(stored[0], stored[1], stored[2]);
                float height = 0.0f;
                // The polygon's reference is the tile's base reference combined with its index. If
                // no height can be found, the stored vertex height stays.
                if (m_NavMeshQuery != nullptr &&
                    dtStatusSucceed(m_NavMeshQuery->getPolyHeight(base | (dtPolygonRef)p, position.GetPtr(), &height)))
                    position.y = height;
                triangulation.vertices.push_back(position);
            }
            // Splits the convex polygon into a fan around its first vertex. Five vertices starting
            // at index 10 give (10, 11, 12), (10, 12, 13) and (10, 13, 14).
            for (int k = 2; k < poly.vertCount; ++k)
            {
                triangulation.indices.push_back(first);
                triangulation.indices.push_back(first + k - 1);
                triangulation.indices.push_back(first + k);
                triangulation.areas.push_back((int)poly.area);
            }
        }
    }
}

NavMeshManager* GetNavMeshManager()
{
    // Null until a manager has been constructed, and again after the registered one is destroyed.
    return gManager;
}

void InitializeNavMeshManager()
{
    // Calling this again, or after a manager was constructed directly, keeps the existing one and
    // only sets the callbacks again.
    if (gManager == nullptr)
        gManager = ORVEL_NEW(NavMeshManager, kMemAI)();
    gPlayerLoopCallbacks.AIUpdate = &AIUpdate;
    gPlayerLoopCallbacks.AIUpdatePostScript = &AIUpdatePostScript;
}

void CleanupNavMeshManager()
{
    // No hook may reach a destroyed manager.
    gPlayerLoopCallbacks.AIUpdate = nullptr;
    gPlayerLoopCallbacks.AIUpdatePostScript = nullptr;
    if (gManager != nullptr)
        ORVEL_DELETE(gManager, kMemAI);
    gManager = nullptr;
}

void AIUpdate()
{
    if (gManager != nullptr)
        gManager->Update();
}

void AIUpdatePostScript()
{
    if (gManager != nullptr)
        gManager->UpdatePostScript();
}
