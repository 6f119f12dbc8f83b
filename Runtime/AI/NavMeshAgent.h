#pragma once

// The component that walks a game object on the navigation mesh (class 195).
// While enabled and the world plays it keeps one agent in the navigation
// manager's crowd, fed with parameters from its fields and the transform's
// scale; it forwards path and movement requests to the crowd and, after every
// crowd update, writes the agent's position and heading into the transform.
// The agent stands on the mesh at its base point, the transform's local point
// (0, -m_BaseOffset, 0): positions exchanged with the crowd are base points,
// positions exchanged with the transform are its origin.

#include <cstdint>
#include <utility>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class Transform;

enum ObstacleAvoidanceType
{
    kNoObstacleAvoidance = 0,
    kLowQualityObstacleAvoidance = 1,
    kMedQualityObstacleAvoidance = 2,
    kGoodQualityObstacleAvoidance = 3,
    kHighQualityObstacleAvoidance = 4
};

/// An off-mesh connection as scripts see it (40 bytes); an unfilled record is all zero.
struct OffMeshLinkData
{
    int32_t m_Valid;
    int32_t m_Activated;
    int32_t m_InstanceID; ///< The OffMeshLink that made the connection; 0 for a baked link.
    int32_t m_LinkType;
    Vector3f m_StartPos;
    Vector3f m_EndPos;
};

class NavMeshAgent : public Behaviour
{
    DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Bits of m_UpdateFlags.
    enum
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2
    };

    NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshAgent() override;

    /// Installs the kTransformChanged handler.
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    /// Radius, height and base offset fitted to the game object's local bounds.
    void SmartReset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Crowd membership.
    void AddToCrowdSystem();
    void RemoveFromCrowdSystem();
    /// After a data set loaded: joins the crowd when not in it.
    void OnNavMeshAdded();
    /// Checks the fields and, in the crowd, sends the agent its new parameters.
    void UpdateActiveAgentParameters();
    void FillAgentParams(dtCrowdAgentParams& params) const;
    bool InCrowdSystem() const { return m_AgentHandle != -1; }
    dtCrowd* GetCrowdSystem() const;
    dtNavMesh* GetInternalNavMesh() const;
    /// The crowd agent; only in the crowd.
    const dtCrowdAgent* GetInternalAgent() const;
    const dtQueryFilter* GetFilter() const;
    dtPolygonRef GetInternalAnimationPolyRef() const;
    void SetInternalAnimationPolyRef(dtPolygonRef ref);

    // Dimensions from the lossy world scale.
    /// (max(|sx|, |sz|), |sy|).
    std::pair<float, float> CalculateDimensionScales() const;
    float CalculateScaledRadius() const;
    float CalculateScaledHeight() const;

    // Transform write-back (job threads; touches only this agent and its transform).
    /// Places the transform without notification; returns the due kTransformChanged mask (0 outside the crowd).
    uint32_t UpdateTransformGetMessageMask(float deltaTime, Transform** transform);
    /// Turns the heading toward the horizontal velocity and writes the yaw-only rotation.
    void UpdateRotation(Transform& transform, float deltaTime);
    /// The kTransformChanged handler (in the crowd only).
    void OnTransformChanged(int mask);

    // Queries.
    Vector3f GetPosition() const;
    Vector3f GetGroundPosition() const;
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetDesiredVelocity() const;
    Vector3f GetSteeringTarget() const;
    Vector3f GetDestination() const;
    Vector3f GetEndPositionOfCurrentPath() const;
    bool IsOnOffMeshLink() const;
    int GetPathStatus() const;
    bool IsPathValid() const;
    bool IsPathPartial() const;
    bool IsPathStale() const;
    bool PathPending() const;
    bool HasPath() const;
    unsigned int GetCurrentPolygonMask() const;

    // Path and movement requests; outside the crowd each logs that it needs an agent on a mesh.
    bool SetDestination(const Vector3f& target);
    void ResetPath();
    bool SetPath(const NavMeshPath* path);
    void CopyPath(NavMeshPath* path) const;
    int CalculatePolygonPath(const Vector3f& target, NavMeshPath* path);
    float GetRemainingDistance() const;
    bool DistanceToEdge(NavMeshHit* hit) const;
    bool Raycast(const Vector3f& target, NavMeshHit* hit) const;
    bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit) const;
    /// Works in and out of the crowd: moves the transform and rejoins; whether the agent is in the crowd.
    bool Warp(const Vector3f& position);
    void Move(const Vector3f& offset);
    void SetPosition(const Vector3f& position);
    void Stop();
    void Resume();
    void CompleteOffMeshLink();
    void SetAreaCost(unsigned int area, float cost);
    float GetAreaCost(unsigned int area) const;

    // Off-mesh links.
    bool GetCurrentOffMeshLinkData(OffMeshLinkData* data) const;
    bool GetNextOffMeshLinkData(OffMeshLinkData* data) const;
    bool SetOffMeshLinkDataFlags(OffMeshLinkData* data, dtPolygonRef ref) const;
    void ActivateCurrentOffMeshLink(bool activated);

    // Setters: each stores its value and refreshes the crowd agent.
    void SetRadius(float value);
    void SetHeight(float value);
    void SetSpeed(float value);
    void SetAngularSpeed(float value);
    void SetAcceleration(float value);
    void SetStoppingDistance(float value);
    void SetAutoTraverseOffMeshLink(bool value);
    void SetAutoBraking(bool value);
    void SetAutoRepath(bool value);
    void SetAvoidancePriority(int value);
    void SetAreaMask(unsigned int value);
    void SetObstacleAvoidanceType(int value);
    /// No check; in the crowd with update position on, moves the transform onto the agent.
    void SetBaseOffset(float value);
    /// Only on a change; turning it on makes the heading come from the transform again.
    void SetUpdateRotation(bool value);
    void SetUpdatePosition(bool value);
    bool GetUpdatePosition() const { return (m_UpdateFlags & kUpdatePosition) != 0; }
    bool GetUpdateRotation() const { return (m_UpdateFlags & kUpdateRotation) != 0; }

    // Serialized fields.
    float m_Radius;
    float m_Speed;
    float m_Acceleration;
    int32_t avoidancePriority;
    float m_AngularSpeed;
    float m_StoppingDistance;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    float m_Height;
    float m_BaseOffset;
    uint32_t m_WalkableMask;
    int32_t m_ObstacleAvoidanceType;

    // Run-time state.
    dtCrowdHandle m_AgentHandle;   ///< -1 outside the crowd.
    int m_ManagerHandle;           ///< Index in the manager's agent list, -1 when not registered.
    uint8_t m_UpdateFlags;         ///< kUpdatePosition | kUpdateRotation.
    float m_Heading;               ///< Yaw about +Y in radians; +infinity: take it from the transform.
    int32_t m_InstanceIDLink;      ///< The link whose connection this agent deactivated.
    dtPolygonRef m_PolyRefLink;    ///< That connection.

private:
    /// The local offset (0, -m_BaseOffset, 0).
    Vector3f GetBaseOffsetVector() const { return Vector3f(0.0f, -m_BaseOffset, 0.0f); }
    /// The base point of the transform.
    Vector3f GetTransformBasePoint() const;
    /// The transform origin whose base point is the crowd agent's position.
    Vector3f GetAgentOrigin() const;
    /// Logs that the named call needs an active agent on a mesh; true when not in the crowd.
    bool ReportNotInCrowd(const char* name) const;
    void SetAgentParameter();
};
