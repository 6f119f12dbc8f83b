#pragma once

// Cuts carving obstacles out of the loaded navigation mesh at run time. One slot per carving obstacle keeps the
// shape last carved for it; each pass finds the tiles that changed regions (old and new shapes, freshly loaded
// surfaces) touch, carves each in a job on the worker threads and, back on the main thread, swaps the results
// into the manager's mesh: a re-carved tile replaces the live one, a tile no obstacle touches any more gets its
// baked data back. Everything but the jobs runs on the main thread, which leaves the pass's lists alone between
// Carve and ApplyCarveResults; at most one pass is in flight.

#include <set>
#include <vector>

#include "Runtime/AI/NavMeshCarveData.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"

class NavMeshManager;
class NavMeshObstacle;

struct CarveObstacle
{
    NavMeshCarveData m_CarveData; ///< The shape last taken from the obstacle.
    MinMaxAABB m_CarvedBounds;    ///< The region the mesh has carved for it (empty until first taken).
    NavMeshObstacle* m_Obstacle;  ///< Null while the slot is free.
    int m_Version;                ///< The obstacle's carve version when taken; -1 for a slot just filled.
};

/// One tile of the current pass; an empty list restores the tile's baked data.
struct CarveDataArrays
{
    CarveDataArrays() : surfaceID(0), tileX(0), tileY(0), carveData(kMemAI) {}
    int surfaceID;
    int tileX;
    int tileY;
    dynamic_array<NavMeshCarveData> carveData;
};

struct CarveResult
{
    unsigned char* data; ///< New tile data (navigation allocator), or null.
    int dataSize;
    int status;          ///< 0 new data, 1 restore the source, 2 no data (remove the tile).
};

/// What the jobs of a pass read.
struct CarveJobInfo
{
    unsigned int count;
    CarveDataArrays* arrays;
    CarveResult* results;
    const NavMeshManager* manager;
};

class NavMeshCarving
{
public:
    explicit NavMeshCarving(NavMeshManager& manager);
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    /// Takes a free slot (the most recently freed) or a new one; handle receives its index.
    void AddObstacle(NavMeshObstacle& obstacle, int& handle);
    /// Frees the slot, marks its carved region dirty and sets handle to -1.
    void RemoveObstacle(int& handle);
    /// A surface whose tiles were (re)loaded from their baked data.
    void SetDirtyLayer(int surfaceID);

    /// Decides the tiles of the next pass from changed obstacles, dirty regions and dirty surfaces.
    void PrepareCarving();
    /// 0 the tile is not affected, 1 restore it, 2 carve it with the obstacles collected into entry.
    int CollectCarveDataAndOperation(CarveDataArrays& entry, const MinMaxAABB& tileBounds,
                                     const dynamic_array<MinMaxAABB>& newBounds) const;
    /// Schedules one job per tile of the pass.
    void Carve();
    /// The job body for tile index.
    static void CarveJobMultithreaded(CarveJobInfo* info, unsigned int index);
    /// Waits for the pass and swaps its results into the mesh.
    void ApplyCarveResults();
    /// Obstacles of a tile are carved by position (x, z, y), larger first at one position.
    static bool CompareCarveData(const NavMeshCarveData& a, const NavMeshCarveData& b);

    // Inspection.
    size_t GetTileCount() const { return m_CarveDataArrays.size(); }
    const CarveDataArrays& GetTile(size_t i) const { return m_CarveDataArrays[i]; }
    const CarveObstacle& GetObstacleSlot(size_t i) const { return m_Obstacles[i]; }
    size_t GetDirtyBoundsCount() const { return m_DirtyBounds.size(); }
    bool IsCarving() const { return !m_Fence.IsEmpty(); }

private:
    NavMeshManager& m_Manager;
    JobFence m_Fence;
    dynamic_array<CarveObstacle> m_Obstacles;
    dynamic_array<int> m_FreeSlots;
    dynamic_array<MinMaxAABB> m_DirtyBounds;
    std::set<int> m_DirtyLayers;
    std::vector<CarveDataArrays> m_CarveDataArrays;
    dynamic_array<CarveResult> m_Results;
};
