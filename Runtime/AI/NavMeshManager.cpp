#include "Runtime/AI/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshQuery.h"
#include "Runtime/AI/NavMeshAgent.h"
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
#include "Runtime/Player/Settings/TimeManager.h"

namespace
{
NavMeshManager* s_Manager = nullptr;

const int kNavMeshQueryNodes = 4096;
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
    if (handle < 0 || (size_t)handle >= list.size())
    {
        handle = -1;
        return;
    }
    const size_t last = list.size() - 1;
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
    const UpdateTransformGetMessagesInfo& info = static_cast<UpdateTransformGetMessagesInfo*>(userData)[index];
    for (int i = 0; i < info.count; ++i)
        info.masks[i] = info.agents[i]->UpdateTransformGetMessageMask(info.deltaTime, &info.transforms[i]);
}

bool NavMeshFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

UpdateTransformGetMessagesInfo NavMeshManager::s_infos[16];

NavMeshManager::NavMeshManager()
    : m_NavMesh(nullptr)
    , m_NavMeshQuery(nullptr)
    , m_HeightMeshQuery(nullptr)
    , m_CrowdSystem(nullptr)
    , m_CarvingSystem(nullptr)
    , m_QueryExtents(0.0f, 0.0f, 0.0f)
    , m_Agents(kMemAI)
    , m_Obstacles(kMemAI)
    , m_OffMeshLinks(kMemAI)
    , m_AvoidancePredictionTime(2.0f)
    , m_PathfindingIterationsPerFrame(100)
    , m_LastTransformJobCount(0)
{
    SetNavMeshEngineAllocationHooks();
    s_Manager = this;
}

NavMeshManager::~NavMeshManager()
{
    Cleanup();
    // Components that outlive the manager hold no index into lists that are gone.
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->m_ManagerHandle = -1;
    for (size_t i = 0; i < m_Obstacles.size(); ++i)
        m_Obstacles[i].obstacle->m_ManagerHandle = -1;
    for (size_t i = 0; i < m_OffMeshLinks.size(); ++i)
        m_OffMeshLinks[i]->m_ManagerHandle = -1;
    if (m_CrowdSystem != nullptr)
        ORVEL_DELETE(m_CrowdSystem, kMemAI);
    m_CrowdSystem = nullptr;
    if (s_Manager == this)
        s_Manager = nullptr;
    ClearNavMeshAllocationHooks();
}

void NavMeshManager::PurgeData(const NavMeshData* data)
{
    m_PurgedData.push_back(data);
}

// Loading.

int NavMeshManager::LoadData(const NavMeshData* data)
{
    if (data == nullptr || m_NavMesh != nullptr || data->m_NavMeshTiles.empty())
        return 0;
    Cleanup();
    m_NavMeshParams = data->m_NavMeshParams;
    m_QueryExtents = Vector3f(m_NavMeshParams.walkableRadius, m_NavMeshParams.walkableHeight,
                              m_NavMeshParams.walkableRadius);
    const char* reason = nullptr;
    m_NavMesh = dtAllocNavMesh();
    if (m_NavMesh == nullptr)
        reason = "Out of memory";
    if (reason == nullptr)
    {
        dtNavMeshParams params;
        params.tileSize = m_NavMeshParams.tileSize;
        params.walkableHeight = m_NavMeshParams.walkableHeight;
        params.walkableRadius = m_NavMeshParams.walkableRadius;
        params.walkableClimb = m_NavMeshParams.walkableClimb;
        params.cellSize = m_NavMeshParams.cellSize;
        if (!dtStatusSucceed(m_NavMesh->init(params)))
            reason = "Initialization";
    }
    if (reason == nullptr && (m_NavMeshQuery = dtAllocNavMeshQuery(m_NavMesh, kNavMeshQueryNodes)) == nullptr)
        reason = "Query allocation";
    if (reason == nullptr)
    {
        m_HeightMeshQuery = ORVEL_NEW(HeightMeshQuery, kMemAI)();
        m_HeightMeshQuery->Init(m_NavMeshParams.walkableClimb * 1.05f, m_NavMeshParams.cellSize);
        if (!InitializeCrowdSystem(m_NavMeshParams.walkableRadius * 10.0f))
            reason = "Crowd initialization";
    }
    if (reason == nullptr)
    {
        for (ObstacleEntry& entry : m_Obstacles)
            entry.obstacle->OnNavMeshInitialize();
        // The mesh reads the asset's blobs in place and leaves them to the asset.
        for (const NavMeshTileData& tile : data->m_NavMeshTiles)
        {
            if (tile.m_MeshData.empty())
                continue;
            unsigned char* bytes = const_cast<unsigned char*>(tile.m_MeshData.data());
            if (!dtStatusSucceed(m_NavMesh->addTile(bytes, (int)tile.m_MeshData.size(), 0, 1, nullptr)))
            {
                reason = "Adding tile";
                break;
            }
        }
    }
    if (reason != nullptr)
    {
        ErrorString(Format("Creating NavMesh failed: '%s'", reason));
        Cleanup();
        return 0;
    }
    for (size_t i = 0; i < m_Agents.size(); ++i)
        m_Agents[i]->OnNavMeshAdded();
    return 1;
}

void NavMeshManager::Cleanup()
{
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
}

// Registration.

void NavMeshManager::RegisterAgent(NavMeshAgent& agent, int& handle)
{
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
    ObstacleEntry entry = { &obstacle, -1, -1 };
    m_Obstacles.push_back(entry);
    handle = (int)m_Obstacles.size() - 1;
    if (NavMeshComponentRegistered<NavMeshAgent>(obstacle))
        WarnAgentAndObstacle(obstacle);
}

void NavMeshManager::UnregisterObstacle(int& handle)
{
    if (handle >= 0 && (size_t)handle < m_Obstacles.size())
    {
        ObstacleEntry& entry = m_Obstacles[handle];
        // The carving system arrives with carving; until then no obstacle has a carve handle.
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
    unsigned int flags = 0;
    unsigned char area = 0;
    m_NavMesh->getPolyFlagsAndArea(ref, &flags, &area);
    if ((flags != 0) == active)
        return;
    m_NavMesh->setOffMeshConnectionFlags(ref, active ? 1u << (area % 32u) : 0u);
}

bool NavMeshManager::GetOffMeshConnection(dtPolygonRef ref, Vector3f& start, Vector3f& end, float& width) const
{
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
    m_AvoidancePredictionTime = t > 0.0f ? t : 0.0f;
    if (m_CrowdSystem != nullptr)
        m_CrowdSystem->setAvoidancePredictionTime(m_AvoidancePredictionTime);
}

void NavMeshManager::SetPathfindingIterationsPerFrame(int n)
{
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
    m_LastTransformJobCount = 0;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (dt == 0.0f || m_Agents.empty())
        return;
    // The crowd steps only on a mesh: it reads the mesh it was pointed at.
    if (m_CrowdSystem == nullptr || m_NavMesh == nullptr)
        return;
    m_CrowdSystem->update(dt, nullptr, 0);

    const int agentCount = (int)m_Agents.size();
    Transform** transforms = static_cast<Transform**>(ORVEL_MALLOC(kMemTempAlloc, sizeof(Transform*) * agentCount));
    uint32_t* masks = static_cast<uint32_t*>(ORVEL_MALLOC(kMemTempAlloc, sizeof(uint32_t) * agentCount));
    std::fill(transforms, transforms + agentCount, nullptr);
    std::fill(masks, masks + agentCount, 0u);

    // One job per ten agents, at most 16; the larger slices come last.
    const int jobCount = std::min(agentCount / 10 + 1, kMaxTransformJobs);
    int first = 0;
    for (int j = 0; j < jobCount; ++j)
    {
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
    const bool handled = handler != nullptr && handler->HasMessageCallback(agentClass, messageID);
    if (handled)
        handler->SetMessageSupported(agentClass, messageID, false);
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
        const bool carving = obstacle.m_Carve && !obstacle.IsMoving();
        // Carving sources go to the carving system, which comes with carving.
        if (m_CrowdSystem == nullptr)
            continue;
        if (carving)
        {
            if (entry.crowdHandle != -1)
                m_CrowdSystem->RemoveObstacle(entry.crowdHandle);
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
        if (entry.crowdHandle == -1 && !m_CrowdSystem->AddObstacle(entry.crowdHandle))
        {
            entry.crowdHandle = -1;
            continue;
        }
        m_CrowdSystem->SetObstaclePositionAndVelocity(entry.crowdHandle, center.GetPtr(), velocity.GetPtr());
        if (obstacle.m_Shape != kObstacleShapeCapsule)
            m_CrowdSystem->SetObstacleBox(entry.crowdHandle, extents.GetPtr(), axisX.GetPtr(), axisY.GetPtr(),
                                          axisZ.GetPtr());
        else
            m_CrowdSystem->SetObstacleCylinder(entry.crowdHandle, extents.GetPtr(), axisX.GetPtr(), axisY.GetPtr(),
                                               axisZ.GetPtr());
    }
}

// Queries: they fail softly until the manager's queries are written.

int NavMeshManager::CalculatePolygonPath(NavMeshPath*, const Vector3f&, const Vector3f&, const dtQueryFilter&)
{
    return 0;
}

bool NavMeshManager::Raycast(NavMeshHit* hit, const Vector3f&, const Vector3f&, const dtQueryFilter&)
{
    InvalidateNavMeshHit(hit);
    return false;
}

bool NavMeshManager::DistanceToEdge(NavMeshHit* hit, const Vector3f&, const dtQueryFilter&)
{
    InvalidateNavMeshHit(hit);
    return false;
}

NavMeshManager* GetNavMeshManager()
{
    return s_Manager;
}
