/*
 * Turns changes of carving obstacles into replaced navigation mesh tiles. A pass runs in three
 * steps that must keep their order: PrepareCarving lists the affected tiles with the shapes
 * touching each, Carve cuts every listed tile from its baked source, and ApplyCarveResults waits
 * for the jobs and swaps the tiles in the manager. The tile list and the result array run in
 * parallel by index and are emptied only in the last step. Between passes, removed obstacles and
 * reloaded surfaces are remembered as dirty bounds and dirty layers.
 */
#include "Runtime/AI/NavMeshCarving.h"

#include <algorithm>

#include "Runtime/AI/Carving/NavMeshTileCarving.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Geometry/Intersection.h"

namespace
{
// The pass in flight; at most one exists.
CarveJobInfo s_CarveJobInfo;

void CarveJobForEach(void* userData, unsigned int index)
{
    NavMeshCarving::CarveJobMultithreaded(static_cast<CarveJobInfo*>(userData), index);
}
} // namespace

NavMeshCarving::NavMeshCarving(NavMeshManager& manager)
    : m_Manager(manager)
    , m_Obstacles(kMemAI)
    , m_FreeSlots(kMemAI)
    , m_DirtyBounds(kMemAI)
    , m_Results(kMemAI)
{
}

// The jobs write into m_Results and read the tile list, so the fence must be completed before
// either is released.
NavMeshCarving::~NavMeshCarving()
{
    if (!m_Fence.IsEmpty())
        CompleteFenceInternal(m_Fence);
    // Results never applied still own their tile data.
    for (CarveResult& result : m_Results)
        if (result.data != nullptr)
            dtFree(result.data);
}

// The handle is an index rather than a pointer, because m_Obstacles may move its entries when it
// grows. A reused slot still holds its former obstacle's values, so every field is set again here.
void NavMeshCarving::AddObstacle(NavMeshObstacle& obstacle, int& handle)
{
    int slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots[m_FreeSlots.size() - 1];
        m_FreeSlots.pop_back();
    }
    else
    {
        slot = (int)m_Obstacles.size();
        m_Obstacles.push_back(CarveObstacle());
    }
    handle = slot;
    CarveObstacle& entry = m_Obstacles[slot];
    entry.m_CarveData = NavMeshCarveData();
    entry.m_CarveData.m_Shape = 0;
    entry.m_CarvedBounds = MinMaxAABB(); // empty: overlaps nothing until the shape is first taken
    entry.m_Obstacle = &obstacle;
    // The first PrepareCarving sees -1 as a changed version and takes the shape, provided the
    // obstacle itself never reports -1.
    entry.m_Version = -1;
}

// An invalid handle or an already free slot only resets the handle. This keeps a slot from
// entering m_FreeSlots twice, which would give it to two obstacles and upset the live count in
// PrepareCarving. The shape is not restored here: its bounds wait in m_DirtyBounds for the next
// pass.
void NavMeshCarving::RemoveObstacle(int& handle)
{
    if (handle < 0 || (size_t)handle >= m_Obstacles.size() || m_Obstacles[handle].m_Obstacle == nullptr)
    {
        handle = -1;
        return;
    }
    CarveObstacle& entry = m_Obstacles[handle];
    entry.m_Obstacle = nullptr;
    m_DirtyBounds.push_back(entry.m_CarvedBounds);
    m_FreeSlots.push_back(handle);
    handle = -1;
}

void NavMeshCarving::SetDirtyLayer(int surfaceID)
{
    m_DirtyLayers.insert(surfaceID);
}

void NavMeshCarving::PrepareCarving()
{
    // Each free slot is listed once, so 5 slots with 5 free ones mean no live obstacle. Dirty
    // bounds still let the pass run then, otherwise the hole of the last removed obstacle would
    // stay in the mesh.
    const bool anyObstacle = m_FreeSlots.size() < m_Obstacles.size();
    if (!anyObstacle && m_DirtyBounds.empty())
        return;

    dynamic_array<MinMaxAABB> newBounds(kMemTempAlloc);
    for (CarveObstacle& entry : m_Obstacles)
    {
        if (entry.m_Obstacle == nullptr)
            continue;
        const int version = entry.m_Obstacle->GetVersion();
        if (entry.m_Version == version)
            continue;
        entry.m_Version = version;
        // The old bounds must be saved before they are overwritten. If an obstacle moves from x
        // 0..1 to x 5..6, the dirty bounds find the tiles to heal and newBounds the tiles to cut.
        m_DirtyBounds.push_back(entry.m_CarvedBounds);
        entry.m_Obstacle->GetCarveData(entry.m_CarveData);
        entry.m_CarvedBounds = entry.m_CarveData.m_Bounds;
        newBounds.push_back(entry.m_CarvedBounds);
    }
    if (newBounds.empty() && m_DirtyBounds.empty() && m_DirtyLayers.empty())
        return;

    dynamic_array<TileLocation> tiles(kMemTempAlloc);
    m_Manager.GetSourceTileDataBounds(tiles);
    const NavMeshParams& params = m_Manager.GetNavMeshParams();
    // An obstacle beside a tile can still affect it within this margin: a walkable radius of 0.5
    // widens the tile by 0.7075 on each side in x and z. Upwards the box grows by the walkable
    // height, so that an obstacle hanging above the surface counts too; downwards it does not
    // grow.
    const float grow = 1.415f * params.walkableRadius;
    for (const TileLocation& tile : tiles)
    {
        MinMaxAABB bounds(tile.boundsMin, tile.boundsMax);
        bounds.m_Min.x -= grow;
        bounds.m_Min.z -= grow;
        bounds.m_Max.x += grow;
        bounds.m_Max.z += grow;
        bounds.m_Max.y += params.walkableHeight;
        CarveDataArrays entry;
        entry.surfaceID = tile.surfaceID;
        entry.tileX = tile.x;
        entry.tileY = tile.y;
        if (m_DirtyLayers.find(tile.surfaceID) == m_DirtyLayers.end())
        {
            if (CollectCarveDataAndOperation(entry, bounds, newBounds) != 0)
                m_CarveDataArrays.push_back(std::move(entry));
            continue;
        }
        // A reloaded surface is all baked data again: only tiles under a carved region need a pass.
        for (const CarveObstacle& slot : m_Obstacles)
            if (slot.m_Obstacle != nullptr && IntersectAABBAABB(slot.m_CarvedBounds, bounds))
                entry.carveData.push_back(slot.m_CarveData);
        if (!entry.carveData.empty())
            m_CarveDataArrays.push_back(std::move(entry));
    }
    const CarveResult empty = { nullptr, 0, 0 };
    // Sized before any job starts, so each job writes its own element and the array never moves
    // under it.
    m_Results.resize_initialized(m_CarveDataArrays.size(), empty);
    m_DirtyLayers.clear();
    m_DirtyBounds.clear();
}

// One hit in either list is enough to affect the tile. All live obstacles over it are then
// collected, including unchanged ones, because the tile is cut anew from its baked source and
// would otherwise lose their holes. If an obstacle left and nothing else touches the tile, the
// list stays empty and the result is 1.
int NavMeshCarving::CollectCarveDataAndOperation(CarveDataArrays& entry, const MinMaxAABB& tileBounds,
                                                 const dynamic_array<MinMaxAABB>& newBounds) const
{
    bool affected = false;
    for (const MinMaxAABB& dirty : m_DirtyBounds)
        if (IntersectAABBAABB(dirty, tileBounds))
        {
            affected = true;
            break;
        }
    if (!affected)
        for (const MinMaxAABB& bounds : newBounds)
            if (IntersectAABBAABB(bounds, tileBounds))
            {
                affected = true;
                break;
            }
    if (!affected)
        return 0;
    for (const CarveObstacle& slot : m_Obstacles)
        if (slot.m_Obstacle != nullptr && IntersectAABBAABB(slot.m_CarvedBounds, tileBounds))
            entry.carveData.push_back(slot.m_CarveData);
    return entry.carveData.empty() ? 1 : 2;
}

// With no tiles nothing is scheduled and the fence stays empty, so ApplyCarveResults has nothing
// to wait for. The job info is static because the jobs use it after this function has returned.
void NavMeshCarving::Carve()
{
    if (m_CarveDataArrays.empty())
        return;
    s_CarveJobInfo.count = (unsigned int)m_CarveDataArrays.size();
    s_CarveJobInfo.arrays = m_CarveDataArrays.data();
    s_CarveJobInfo.results = m_Results.data();
    s_CarveJobInfo.manager = &m_Manager;
    if (JobQueueCreated())
    {
        ScheduleJobForEachInternal(m_Fence, &CarveJobForEach, &s_CarveJobInfo, (int)s_CarveJobInfo.count, nullptr,
                                   kJobPriorityHigh);
        return;
    }
    // Without worker threads (tools, some tests) the tiles are carved here.
    for (unsigned int i = 0; i < s_CarveJobInfo.count; ++i)
        CarveJobMultithreaded(&s_CarveJobInfo, i);
}

// Runs at the same time as the jobs of other tiles, so it may change only its own entry and
// result. The status is set first, which gives the early return below a defined outcome:
// ApplyCarveResults then removes the tile.
void NavMeshCarving::CarveJobMultithreaded(CarveJobInfo* info, unsigned int index)
{
    CarveResult& result = info->results[index];
    result.status = kCarveTileBadSource;
    result.data = nullptr;
    result.dataSize = 0;
    CarveDataArrays& entry = info->arrays[index];
    const NavMeshTileData* source = info->manager->GetSourceTileDataAt(entry.surfaceID, entry.tileX, entry.tileY);
    if (source == nullptr || source->m_MeshData.empty())
        return;
    // Records with NaN numbers cut nothing and would break the ordering of the sort.
    NavMeshCarveData* kept = std::remove_if(entry.carveData.begin(), entry.carveData.end(),
                                            [](const NavMeshCarveData& d) { return !NavMeshCarveDataFinite(d); });
    entry.carveData.resize_uninitialized((size_t)(kept - entry.carveData.begin()));
    std::sort(entry.carveData.begin(), entry.carveData.end(), &NavMeshCarving::CompareCarveData);
    const NavMeshParams& params = info->manager->GetNavMeshParams();
    result.status = CarveNavMeshTile(&result.data, &result.dataSize, source->m_MeshData.data(),
                                     (int)source->m_MeshData.size(), entry.carveData.size(), entry.carveData.data(),
                                     params.walkableHeight, params.walkableRadius, params.tileSize);
}

void NavMeshCarving::ApplyCarveResults()
{
    if (!m_Fence.IsEmpty())
        CompleteFenceInternal(m_Fence);
    // Any status except unchanged first removes the live tile, even when no new one follows.
    for (size_t i = 0; i < m_CarveDataArrays.size() && i < m_Results.size(); ++i)
    {
        const CarveDataArrays& entry = m_CarveDataArrays[i];
        CarveResult& result = m_Results[i];
        if (result.status == kCarveTileUnchanged)
        {
            m_Manager.RestoreTileAt(entry.surfaceID, entry.tileX, entry.tileY);
            continue;
        }
        m_Manager.RemoveTileAt(entry.surfaceID, entry.tileX, entry.tileY);
        // A buffer given to AddTile is no longer freed here; one that is not handed over is.
        // Clearing the pointer afterwards keeps the destructor from freeing it again.
        if (result.status == kCarveTileNewData && result.data != nullptr && result.dataSize > 0)
            m_Manager.AddTile(result.data, result.dataSize, entry.surfaceID);
        else if (result.data != nullptr)
            dtFree(result.data);
        result.data = nullptr;
    }
    m_CarveDataArrays.clear();
    m_Results.clear_dealloc();
}

// Makes the carving order independent of the slots, whose order depends on earlier additions and
// removals. At one position, half sizes (2, 1, 1) with a square sum of 6 go before (1, 1, 1) with
// 3. Shapes equal in both position and size sum compare as equivalent, and std::sort leaves their
// order open.
bool NavMeshCarving::CompareCarveData(const NavMeshCarveData& a, const NavMeshCarveData& b)
{
    if (a.m_Position.x != b.m_Position.x)
        return a.m_Position.x < b.m_Position.x;
    if (a.m_Position.z != b.m_Position.z)
        return a.m_Position.z < b.m_Position.z;
    if (a.m_Position.y != b.m_Position.y)
        return a.m_Position.y < b.m_Position.y;
    return SqrMagnitude(a.m_Extents) > SqrMagnitude(b.m_Extents);
}
