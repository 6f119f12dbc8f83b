#pragma once

// The navigation manager: installs the navigation allocation hooks for its
// lifetime, owns the one navigation mesh with its path query, height query
// and crowd, and keeps the lists of registered agents, obstacles and off-mesh
// links. Components reach the mesh and the crowd through it; each keeps its
// index in its list, which the manager updates when it moves entries. Every
// frame it updates the links, steps the crowd and writes the agents back into
// their transforms, and gives every obstacle its role.

#include <cstdint>
#include <map>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

class HeightMeshQuery;
class NavMeshAgent;
class NavMeshCarving;
class NavMeshObstacle;
class NavMeshPath;
class OffMeshLink;
class Transform;
class dtCrowd;
class dtNavMeshQuery;
struct NavMeshHit;
struct dtQueryFilter;

/// One job's slice of the agent transform write-back.
struct UpdateTransformGetMessagesInfo
{
    NavMeshAgent** agents;    ///< First agent of the slice (into the agent list).
    Transform** transforms;   ///< First transform slot of the slice.
    uint32_t* masks;          ///< First message-mask slot of the slice.
    int32_t count;
    float deltaTime;
};

/// One source tile of a loaded data set: its bounds, tile coordinates and surface ID.
struct TileLocation
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    int32_t x;
    int32_t y;
    int32_t surfaceID;
};

/// Which scene loaded which data set: one entry per scene load, unordered.
class NavMeshSceneDataRegistry
{
public:
    struct Entry
    {
        int sceneHandle;
        const NavMeshData* data;
    };

    NavMeshSceneDataRegistry() : m_Entries(kMemDynamicArray) {}

    void Add(int sceneHandle, const NavMeshData* data);
    /// Appends the data of every entry of the scene, in registry order.
    void GetData(dynamic_array<const NavMeshData*>& out, int sceneHandle) const;
    /// Removes every entry of the scene (the last entry moves into each hole).
    void RemoveScene(int sceneHandle);
    bool Contains(const NavMeshData* data) const;
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }

private:
    dynamic_array<Entry> m_Entries;
};

class NavMeshManager
{
public:
    /// One loaded data set: its asset, the tiles added from it and the connections made from its links.
    struct LayerData
    {
        const NavMeshData* navMeshData = nullptr;
        dynamic_array<std::pair<int32_t, int32_t> > tiles{ kMemAI };
        dynamic_array<dtPolygonRef> offMeshConnections{ kMemAI };
    };

    /// A registered obstacle with its handles in the carving system and in the crowd (-1: none).
    struct ObstacleEntry
    {
        NavMeshObstacle* obstacle;
        int carveHandle;
        int crowdHandle;
    };

    /// Installs the engine's navigation allocation hooks and becomes the single manager.
    NavMeshManager();
    /// Tears the mesh down, deletes the crowd and clears the hooks; GetNavMeshManager returns null again.
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    /// Loads data under a new surface ID (creating the mesh for the first data set) and brings every
    /// registered agent into the crowd. Returns the surface ID, 0 on failure.
    int LoadData(const NavMeshData* data);
    /// Creates the mesh, its queries, the crowd and the carving system for a first data set.
    void InitializeNavMeshSystems(const NavMeshData* data);
    /// Adds data's tiles, height data and baked links under the next surface ID; 0 on failure.
    int LoadDataInternal(const NavMeshData* data);
    /// Removes the layer's tiles, height data and connections; the mesh goes with the last layer.
    void UnloadData(int surfaceID);
    /// Removes every layer of data and every registry entry of the scenes that listed it.
    void PurgeData(const NavMeshData* data);
    /// Whether data was baked with the agent settings of the mesh.
    bool TileDataConforms(const NavMeshData* data) const;
    /// Tells every component that the mesh goes away, then frees the mesh and its queries and resets
    /// the surface IDs and the two crowd settings.
    void Cleanup();
    /// Logs "Creating NavMesh failed" with the message, then Cleanup.
    void CleanupWithError(const char* message);

    /// A scene loads data: loaded unless some scene already did; the scene is recorded either way.
    void LoadNavMeshData(int sceneHandle, const NavMeshData* data);
    /// A scene goes away: data no other scene lists leaves the mesh.
    void UnloadNavMeshData(int sceneHandle);
    /// Instance ID of the data of the index-th layer in ascending surface-ID order.
    int GetNavMeshDataInstanceID(int index) const;
    int GetLoadedLayerCount() const { return (int)m_Layers.size(); }
    const std::map<int, LayerData>& GetLayers() const { return m_Layers; }
    const NavMeshSceneDataRegistry& GetSceneDataRegistry() const { return *m_SceneDataRegistry; }

    // Tile operations of obstacle carving.
    void GetSourceTileDataBounds(dynamic_array<TileLocation>& out) const;
    const NavMeshTileData* GetSourceTileDataAt(int surfaceID, int x, int y) const;
    dtQueryStatus RemoveTileAt(int surfaceID, int x, int y);
    /// Puts the asset's own tile back where a carved copy (or nothing) is.
    void RestoreTileAt(int surfaceID, int x, int y);
    /// Adds a carved tile that the mesh then owns; refused bytes are freed at once.
    dtQueryStatus AddTile(unsigned char* bytes, int size, int surfaceID);

    // Registration: each call writes the component's index into handle (-1 once unregistered).
    void RegisterAgent(NavMeshAgent& agent, int& handle);
    void UnregisterAgent(int& handle);
    void RegisterObstacle(NavMeshObstacle& obstacle, int& handle);
    void UnregisterObstacle(int& handle);
    void RegisterOffMeshLink(OffMeshLink& link, int& handle);
    void UnregisterOffMeshLink(int& handle);

    // Off-mesh connections; without a mesh they do nothing and answer 0 or false.
    dtPolygonRef AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int userID, bool bidirectional,
                                      unsigned char area);
    void RemoveOffMeshConnection(dtPolygonRef ref);
    void SetOffMeshConnectionCostOverride(dtPolygonRef ref, float cost);
    /// Sets the flags to 1 << area (active) or 0 only when the state changes.
    void SetOffMeshConnectionActive(dtPolygonRef ref, bool active);
    bool GetOffMeshConnection(dtPolygonRef ref, Vector3f& start, Vector3f& end, float& width) const;
    bool IsOffMeshConnectionOccupied(dtPolygonRef ref) const;

    /// Creates the crowd when there is none and points it at the mesh; false when that fails.
    bool InitializeCrowdSystem(float maxAgentRadius);
    /// Stores t when above 0, else 0, here and in the crowd.
    void SetAvoidancePredictionTime(float t);
    /// Stores n when at least 0, else 0, here and in the crowd.
    void SetPathfindingIterationsPerFrame(int n);
    float GetAvoidancePredictionTime() const { return m_AvoidancePredictionTime; }
    int GetPathfindingIterationsPerFrame() const { return m_PathfindingIterationsPerFrame; }
    /// Sets the area's cost in the filter of every crowd agent.
    void UpdateAllNavMeshAgentCosts(int area, float cost);
    /// Takes every agent out of the crowd and every link's connection out of the mesh.
    void NotifyNavMeshCleanup();

    // Frame steps.
    /// Hook slot 0: carve results, links (re-pointing agents on them) and the crowd; nothing without a mesh.
    void Update();
    /// Hook slot 1: obstacles, then the next carving pass.
    void UpdatePostScript();
    void UpdateCarving();
    void UpdateCarvingResults();
    /// Creates the carving system when there is none; it lives until the manager is destroyed.
    void InitializeCarvingSystem();
    /// While the world plays, links rebuild when their ends moved; otherwise every link rebuilds.
    void UpdateOffMeshLinks();
    /// Steps the crowd by the frame's delta time and writes the agents into their transforms in jobs.
    void UpdateCrowdSystem();
    /// Updates every obstacle's state and makes it a carving source or a crowd obstacle.
    void UpdateNavMeshObstacles();

    /// The whole mesh as triangles: one area per triangle, vertices emitted per polygon.
    struct Triangulation
    {
        dynamic_array<int> areas{ kMemAI };
        dynamic_array<int> indices{ kMemAI };
        dynamic_array<Vector3f> vertices{ kMemAI };
    };

    // Queries: without a mesh, or for a point that is not finite, they answer 0, false or the invalid hit.
    /// The polygon path from source to target (both snapped onto the mesh); the polygon count, 0 on failure.
    int CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter);
    /// A ray along the surface; true when something stopped it before the target.
    bool Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target, const dtQueryFilter& filter);
    /// The nearest polygon within extents and the nearest point on it.
    bool MapPosition(dtPolygonRef* ref, Vector3f* mapped, const Vector3f& position, const Vector3f& extents,
                     const dtQueryFilter& filter) const;
    /// The nearest wall from the point's polygon.
    bool DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter);
    /// The nearest point on the mesh within maxDistance.
    bool SamplePosition(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter, float maxDistance);
    /// The straight-path corners of path, at most capacity of them.
    int CalculatePathCorners(Vector3f* corners, int capacity, const NavMeshPath& path) const;
    void Triangulate(Triangulation& triangulation) const;

    dtNavMesh* GetInternalNavMesh() const { return m_NavMesh; }
    dtNavMeshQuery* GetNavMeshQuery() const { return m_NavMeshQuery; }
    HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightMeshQuery; }
    dtCrowd* GetCrowdSystem() const { return m_CrowdSystem; }
    NavMeshCarving* GetCarvingSystem() const { return m_CarvingSystem; }
    const NavMeshParams& GetNavMeshParams() const { return m_NavMeshParams; }
    const Vector3f& GetQueryExtents() const { return m_QueryExtents; }

    const dynamic_array<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    const dynamic_array<ObstacleEntry>& GetObstacles() const { return m_Obstacles; }
    const dynamic_array<OffMeshLink*>& GetOffMeshLinks() const { return m_OffMeshLinks; }

    /// The job slices of the last crowd update.
    static UpdateTransformGetMessagesInfo s_infos[16];
    /// Jobs of the last UpdateCrowdSystem that ran them (0 when it returned early).
    int GetLastTransformJobCount() const { return m_LastTransformJobCount; }

private:
    NavMeshParams m_NavMeshParams;
    Vector3f m_QueryExtents;
    float m_AvoidancePredictionTime;
    int m_PathfindingIterationsPerFrame;
    dynamic_array<NavMeshAgent*> m_Agents;
    dynamic_array<ObstacleEntry> m_Obstacles;
    dynamic_array<OffMeshLink*> m_OffMeshLinks;
    dtCrowd* m_CrowdSystem;
    NavMeshCarving* m_CarvingSystem;
    dtNavMesh* m_NavMesh;
    dtNavMeshQuery* m_NavMeshQuery;
    HeightMeshQuery* m_HeightMeshQuery;
    int m_NextSurfaceID;
    std::map<int, LayerData> m_Layers;
    NavMeshSceneDataRegistry* m_SceneDataRegistry;
    int m_LastTransformJobCount;
};

/// Creates the one manager and sets the two navigation hooks of the player loop.
void InitializeNavMeshManager();
/// Destroys the manager and clears the two hooks.
void CleanupNavMeshManager();
/// The single navigation manager, or null when none exists.
NavMeshManager* GetNavMeshManager();
/// The player-loop hooks: Update and UpdatePostScript of the manager.
void AIUpdate();
void AIUpdatePostScript();
