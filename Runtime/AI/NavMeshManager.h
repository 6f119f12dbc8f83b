#pragma once

// The navigation manager: installs the navigation allocation hooks for its
// lifetime, owns the one navigation mesh with its path query, height query
// and crowd, and keeps the lists of registered agents, obstacles and off-mesh
// links. Components reach the mesh and the crowd through it; each keeps its
// index in its list, which the manager updates when it moves entries. Every
// frame it updates the links, steps the crowd and writes the agents back into
// their transforms, and gives every obstacle its role.

#include <cstdint>
#include <vector>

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

class NavMeshManager
{
public:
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

    /// Unloads every loaded instance of data (recorded until data sets are tracked).
    void PurgeData(const NavMeshData* data);
    const std::vector<const NavMeshData*>& GetPurgedData() const { return m_PurgedData; }

    /// Without a mesh: creates the mesh from data (its tiles under surface 1), the queries and the crowd, then
    /// brings every registered agent into the crowd. Returns the surface ID, 0 on failure or when a mesh exists.
    int LoadData(const NavMeshData* data);
    /// Tells every component that the mesh goes away, then frees the mesh and its queries.
    void Cleanup();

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
    /// While the world plays, links rebuild when their ends moved; otherwise every link rebuilds.
    void UpdateOffMeshLinks();
    /// Steps the crowd by the frame's delta time and writes the agents into their transforms in jobs.
    void UpdateCrowdSystem();
    /// Updates every obstacle's state and makes it a carving source or a crowd obstacle.
    void UpdateNavMeshObstacles();

    // Queries (filled in with the queries of the manager; they fail softly for now).
    int CalculatePolygonPath(NavMeshPath* path, const Vector3f& source, const Vector3f& target,
                             const dtQueryFilter& filter);
    bool Raycast(NavMeshHit* hit, const Vector3f& source, const Vector3f& target, const dtQueryFilter& filter);
    bool DistanceToEdge(NavMeshHit* hit, const Vector3f& position, const dtQueryFilter& filter);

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
    dtNavMesh* m_NavMesh;
    dtNavMeshQuery* m_NavMeshQuery;
    HeightMeshQuery* m_HeightMeshQuery;
    dtCrowd* m_CrowdSystem;
    NavMeshCarving* m_CarvingSystem;
    NavMeshParams m_NavMeshParams;
    Vector3f m_QueryExtents;
    dynamic_array<NavMeshAgent*> m_Agents;
    dynamic_array<ObstacleEntry> m_Obstacles;
    dynamic_array<OffMeshLink*> m_OffMeshLinks;
    float m_AvoidancePredictionTime;
    int m_PathfindingIterationsPerFrame;
    int m_LastTransformJobCount;
    std::vector<const NavMeshData*> m_PurgedData;
};

/// The single navigation manager, or null when none exists.
NavMeshManager* GetNavMeshManager();
