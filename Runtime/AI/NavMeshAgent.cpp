/*
 * Ties a game object's transform to one simulated agent in the navigation crowd. Settings live in
 * fields here, are brought into range by CheckConsistency and are copied to the crowd through
 * FillAgentParams, while position, velocity and path are read back from the crowd agent.
 * m_AgentHandle links the two sides and is -1 outside the crowd, so methods that use the crowd
 * test membership first and otherwise return a fallback or report an error. Data flows both ways:
 * OnTransformChanged passes outside edits of the transform to the crowd, and
 * UpdateTransformGetMessageMask writes the simulated result back. The manager must have a mesh and
 * a crowd before an agent can join, so OnNavMeshAdded gives agents that missed out another try.
 */
#include "Runtime/AI/NavMeshAgent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Geometry/AABB.h"

namespace
{
// Doubles as a marker. In m_Heading it means that the heading must be read from the transform
// before use, and as a distance or destination it means that none is known.
const float kAgentInfinity = std::numeric_limits<float>::infinity();
// Smallest radius and height passed on, so that neither a zero setting nor a zero scale produces
// an agent without size.
const float kAgentMinDimension = 1e-5f;
/// 2π and π as the heading arithmetic uses them.
const float kAgentTwoPi = 6.2831855f;
const float kAgentPi = 3.1415927f;

/// v when it is above floor, else floor (NaN gives floor).
float AgentFloorAbove(float v, float floor)
{
    // The order of the comparison matters: every comparison with NaN is false, so NaN falls
    // through to floor. Written as v < floor ? floor : v, it would let NaN through.
    return v > floor ? v : floor;
}

Vector3f AgentVector(const float* v)
{
    return Vector3f(v[0], v[1], v[2]);
}

// Plain function that the message system can call; the integer in the message is the mask of
// Transform change bits that OnTransformChanged tests.
void OnNavMeshAgentTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(data.GetInt());
}
} // namespace

// Both handles start at -1, meaning neither registered with the manager nor present in the crowd.
// The setting defaults are repeated in Reset and must be kept equal there.
NavMeshAgent::NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Radius(0.5f)
    , m_Speed(3.5f)
    , m_Acceleration(8.0f)
    , avoidancePriority(50)
    , m_AngularSpeed(120.0f)
    , m_StoppingDistance(0.0f)
    , m_AutoTraverseOffMeshLink(true)
    , m_AutoBraking(true)
    , m_AutoRepath(true)
    , m_Height(2.0f)
    , m_BaseOffset(0.0f)
    , m_WalkableMask(0xFFFFFFFFu)
    , m_ObstacleAvoidanceType(kHighQualityObstacleAvoidance)
    , m_AgentHandle(-1)
    , m_ManagerHandle(-1)
    , m_UpdateFlags(kUpdatePosition | kUpdateRotation)
    , m_Heading(kAgentInfinity)
    , m_InstanceIDLink(0)
    , m_PolyRefLink(0)
{
}

NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_NavMeshAgent::kClassID, kTransformChanged,
                                              &OnNavMeshAgentTransformChanged, MessageData::kInt);
}

// Restores the settings but leaves m_AgentHandle and m_ManagerHandle alone: they identify live
// entries elsewhere, and overwriting them would make those entries impossible to remove. Nothing
// is sent to the crowd here; that takes a later UpdateActiveAgentParameters.
void NavMeshAgent::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Speed = 3.5f;
    m_Acceleration = 8.0f;
    avoidancePriority = 50;
    m_AngularSpeed = 120.0f;
    m_StoppingDistance = 0.0f;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = kHighQualityObstacleAvoidance;
    m_Heading = kAgentInfinity;
    m_InstanceIDLink = 0;
    m_PolyRefLink = 0;
    m_UpdateFlags = kUpdatePosition | kUpdateRotation;
}

// Brings the fields into the ranges that FillAgentParams relies on. It runs from
// UpdateActiveAgentParameters, so loading and the setters that call SetAgentParameter pass through
// it.
void NavMeshAgent::CheckConsistency()
{
    Super::CheckConsistency();
    // The range 0 to 99 keeps 99 - avoidancePriority within an unsigned char in FillAgentParams.
    avoidancePriority = std::clamp(avoidancePriority, 0, 99);
    // A NaN speed would reach the crowd and come back as a NaN position: it becomes 0.
    m_Speed = std::isnan(m_Speed) ? 0.0f : std::clamp(m_Speed, 0.0f, 1e15f);
    // AgentFloorAbove also turns NaN into the floor, which std::clamp would not do, so these
    // fields need no separate NaN test.
    m_StoppingDistance = AgentFloorAbove(m_StoppingDistance, 0.0f);
    m_Acceleration = AgentFloorAbove(m_Acceleration, 0.0f);
    m_AngularSpeed = AgentFloorAbove(m_AngularSpeed, 0.0f);
    m_Height = AgentFloorAbove(m_Height, kAgentMinDimension);
    m_Radius = AgentFloorAbove(m_Radius, kAgentMinDimension);
    // The same for an offset that would move the transform to a non-finite place.
    if (!std::isfinite(m_BaseOffset))
        m_BaseOffset = 0.0f;
}

// Loaded values may lie outside the allowed ranges, so they are corrected here, and an agent
// already in the crowd gets them at once.
void NavMeshAgent::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateActiveAgentParameters();
}

// Fits the agent to the object's local bounds, or falls back to the default size when there is no
// game object or no bounds.
void NavMeshAgent::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // The maximum corner serves as the half size, which it equals for a box centred on the
        // local origin. A box from (-0.5, -1, -0.5) to (0.5, 1, 0.5) gives radius 0.5, height 2
        // and base offset 1.
        const Vector3f max = bounds.CalculateMax();
        SetRadius(std::max(max.x, max.z));
        SetHeight(2.0f * max.y);
        m_BaseOffset = max.y;
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
        m_BaseOffset = 0.0f;
    }
    // m_BaseOffset was assigned directly, so the transform has to be placed again over the
    // unchanged agent position to show the new offset.
    if (InCrowdSystem() && GetUpdatePosition())
        GetGameObject().GetComponentTransform().SetPositionWithLocalOffset(AgentVector(GetInternalAgent()->position),
                                                                          GetBaseOffsetVector());
}

// Registration and crowd membership.

void NavMeshAgent::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    if (m_ManagerHandle == -1)
        manager->RegisterAgent(*this, m_ManagerHandle);
    AddToCrowdSystem();
}

// Leaves the crowd before giving up the registration. The handle is cleared even when the manager
// no longer exists, so a second call does nothing.
void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowdSystem();
    if (m_ManagerHandle != -1)
    {
        if (NavMeshManager* manager = GetNavMeshManager())
            manager->UnregisterAgent(m_ManagerHandle);
        m_ManagerHandle = -1;
    }
}

// Creates the crowd agent at the transform's base point. On failure m_AgentHandle is -1 and a
// warning is logged, so callers learn the outcome from InCrowdSystem rather than from a return
// value. Membership is not tested here: Warp removes the agent first and OnNavMeshAdded checks
// before calling.
void NavMeshAgent::AddToCrowdSystem()
{
    // An agent of an inactive game object is not registered: in the crowd it would never be updated or removed.
    if (!IsWorldPlaying() || !GetEnabled() || !IsActive())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // The game object's ID goes with the warnings so that the log entry can be traced to its
    // object.
    const int context = GetGameObject().GetInstanceID();
    if (manager->GetInternalNavMesh() == nullptr || manager->GetCrowdSystem() == nullptr)
    {
        DebugStringToFile("Failed to create agent because there is no valid NavMesh", 0, __FILE__, __LINE__,
                          kLogModeWarning, context);
        return;
    }
    dtCrowd* crowd = manager->GetCrowdSystem();
    const Vector3f base = GetTransformBasePoint();
    dtCrowdAgentParams params;
    FillAgentParams(params);
    if (!crowd->addAgent(m_AgentHandle, base.GetPtr(), &params))
    {
        // A failed add must not leave another value in the handle, since the rest of the class
        // would take it for a live agent.
        m_AgentHandle = -1;
        DebugStringToFile("Failed to create agent because it is not close enough to the NavMesh", 0, __FILE__,
                          __LINE__, kLogModeWarning, context);
        return;
    }
    // The object may have been turned while outside the crowd, so the first rotation update has to
    // start from the transform's present yaw.
    m_Heading = kAgentInfinity;
    // Older data has no area table: every area then costs 1.
    float costs[32];
    NavMeshAreas* areas = GetNavMeshAreasPtr();
    for (int i = 0; i < 32; ++i)
        costs[i] = areas != nullptr ? areas->GetAreaCost((unsigned int)i) : 1.0f;
    // The filter is filled again on each join, so costs set earlier through SetAreaCost do not
    // survive leaving and rejoining the crowd, as happens in Warp.
    crowd->initializeAgentFilter(m_AgentHandle, costs, 32);
}

void NavMeshAgent::RemoveFromCrowdSystem()
{
    if (!InCrowdSystem())
        return;
    if (dtCrowd* crowd = GetCrowdSystem())
        crowd->removeAgent(m_AgentHandle);
    // Cleared even when the crowd is already gone, because the handle means nothing without the
    // crowd that issued it.
    m_AgentHandle = -1;
}

void NavMeshAgent::OnNavMeshAdded()
{
    // Joining again would overwrite m_AgentHandle, and the earlier crowd agent could then no
    // longer be removed.
    if (!InCrowdSystem())
        AddToCrowdSystem();
}

// Corrects the fields even outside the crowd, so getters see legal values and a later join starts
// from them. Inside the crowd the whole parameter set is sent again, whichever field changed.
void NavMeshAgent::UpdateActiveAgentParameters()
{
    CheckConsistency();
    if (!InCrowdSystem())
        return;
    dtCrowdAgentParams params;
    FillAgentParams(params);
    GetCrowdSystem()->updateAgentParameters(m_AgentHandle, &params);
}

// Translates the fields into the crowd's parameter block. It expects fields already corrected by
// CheckConsistency.
void NavMeshAgent::FillAgentParams(dtCrowdAgentParams& params) const
{
    params = dtCrowdAgentParams();
    // The floor is applied again after scaling because the scale can undo the first one: radius
    // 0.5 under a horizontal scale of 0 gives 0, which becomes 1e-5.
    params.radius = AgentFloorAbove(CalculateScaledRadius(), kAgentMinDimension);
    params.height = AgentFloorAbove(CalculateScaledHeight(), kAgentMinDimension);
    params.acceleration = m_Acceleration;
    params.speed = m_Speed;
    params.stoppingDistance = m_StoppingDistance;
    params.areaMask = m_WalkableMask;
    // The crowd's scale runs the opposite way: priority 0 is sent as 99, the default 50 as 49, and
    // 99 as 0.
    params.priority = (unsigned char)(99 - avoidancePriority);
    unsigned char flags = 0;
    if (m_ObstacleAvoidanceType != kNoObstacleAvoidance)
        flags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    if (m_AutoTraverseOffMeshLink)
        flags |= DT_CROWD_AUTO_TRAVERSE_OFFMESH_LINK;
    if (m_AutoBraking)
        flags |= DT_CROWD_AUTO_BRAKING;
    if (m_AutoRepath)
        flags |= DT_CROWD_AUTO_REPATH;
    params.behaviourFlags = flags;
    params.obstacleAvoidanceType = (unsigned char)m_ObstacleAvoidanceType;
}

dtCrowd* NavMeshAgent::GetCrowdSystem() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCrowdSystem() : nullptr;
}

dtNavMesh* NavMeshAgent::GetInternalNavMesh() const
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetInternalNavMesh() : nullptr;
}

// Has no guard of its own: the handle must be valid and the crowd present, so callers test
// InCrowdSystem first. The pointer refers to the crowd's own data, not to a copy.
const dtCrowdAgent* NavMeshAgent::GetInternalAgent() const
{
    return GetCrowdSystem()->getAgent(m_AgentHandle);
}

const dtQueryFilter* NavMeshAgent::GetFilter() const
{
    return GetCrowdSystem()->getAgentFilter(m_AgentHandle);
}

// Returns 0, the null polygon reference, outside the crowd.
dtPolygonRef NavMeshAgent::GetInternalAnimationPolyRef() const
{
    if (!InCrowdSystem())
        return 0;
    return GetCrowdSystem()->getAgentAnimation(m_AgentHandle)->polyRef;
}

void NavMeshAgent::SetInternalAnimationPolyRef(dtPolygonRef ref)
{
    if (InCrowdSystem())
        GetCrowdSystem()->setAgentAnimationPolyRef(m_AgentHandle, ref);
}

// Dimensions.

std::pair<float, float> NavMeshAgent::CalculateDimensionScales() const
{
    if (GetGameObjectPtr() == nullptr)
        return std::make_pair(1.0f, 1.0f);
    const Vector3f scale = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    return std::make_pair(std::max(std::fabs(scale.x), std::fabs(scale.z)), std::fabs(scale.y));
}

float NavMeshAgent::CalculateScaledRadius() const
{
    return CalculateDimensionScales().first * m_Radius;
}

float NavMeshAgent::CalculateScaledHeight() const
{
    return CalculateDimensionScales().second * m_Height;
}

// World point where the agent meets the mesh, derived from the transform. This is the direction
// used when the transform leads, as on joining the crowd or after an outside move.
Vector3f NavMeshAgent::GetTransformBasePoint() const
{
    if (GetGameObjectPtr() == nullptr)
        return GetBaseOffsetVector();
    return GetGameObject().GetComponentTransform().TransformPoint(GetBaseOffsetVector());
}

// The reverse of GetTransformBasePoint: starts from the crowd position and yields where the
// transform's origin belongs. Needs both a crowd agent and a game object.
Vector3f NavMeshAgent::GetAgentOrigin() const
{
    return GetGameObject().GetComponentTransform().TransformPointWithLocalOffset(
        AgentVector(GetInternalAgent()->position), GetBaseOffsetVector());
}

// Transform changes and the per-frame write-back.

void NavMeshAgent::OnTransformChanged(int mask)
{
    if (!InCrowdSystem())
        return;
    // With position updates off, transform and agent are allowed to drift apart, so moving the
    // object must not drag the agent along.
    if ((mask & Transform::kChangedPosition) && GetUpdatePosition())
        GetCrowdSystem()->updateAgentPosition(m_AgentHandle, GetTransformBasePoint().GetPtr());
    // Drops the stored heading so that the next update turns on from the new rotation instead of
    // snapping back to the old one.
    if ((mask & Transform::kChangedRotation) && GetUpdateRotation())
        m_Heading = kAgentInfinity;
    // Radius and height are sent to the crowd already scaled, so a new scale means sending them
    // again.
    if (mask & Transform::kChangedScale)
        UpdateActiveAgentParameters();
}

// Writes the simulated position and rotation to the transform and returns the change bits, leaving
// the notification to the caller. When the agent is outside the crowd or has no game object, the
// result is 0 and *transform is not written.
uint32_t NavMeshAgent::UpdateTransformGetMessageMask(float deltaTime, Transform** transform)
{
    if (!InCrowdSystem() || GetGameObjectPtr() == nullptr)
        return 0;
    Transform& own = GetGameObject().GetComponentTransform();
    uint32_t mask = 0;
    if (GetUpdatePosition())
    {
        own.SetPositionWithoutNotification(GetAgentOrigin());
        mask |= Transform::kChangedPosition;
    }
    if (GetUpdateRotation())
    {
        UpdateRotation(own, deltaTime);
        mask |= Transform::kChangedRotation;
    }
    *transform = &own;
    return mask;
}

// Turns the heading towards the direction of travel, at a limited rate, and writes it as a pure
// yaw rotation. m_Heading is in radians and is kept between frames, so it need not be extracted
// from the transform each time.
void NavMeshAgent::UpdateRotation(Transform& transform, float deltaTime)
{
    if (m_Heading == kAgentInfinity)
        m_Heading = QuaternionToEuler(transform.GetRotation(), math::kOrderZXY).y;
    const float* velocity = GetInternalAgent()->velocity;
    const float vx = velocity[0];
    const float vz = velocity[2];
    const float s2 = vx * vx + vz * vz;
    // Below a horizontal speed of about 0.03 the direction is mostly noise, so the agent keeps its
    // heading instead of twitching.
    if (s2 > 0.001f)
    {
        // The x component comes first so that angle 0 faces +z and +x gives π/2, matching a yaw
        // about the y axis.
        const float target = std::atan2(vx, vz);
        float d = target - m_Heading;
        // Wraps the difference to 0..2π and then to at most π either way, so the agent takes the
        // shorter turn. Heading 3.0 and target -3.0 differ by -6.0, which wraps to 0.283: a small
        // turn forward across the seam instead of nearly a full circle back.
        d = d - std::floor(d / kAgentTwoPi) * kAgentTwoPi;
        if (d > kAgentPi)
            d = d - kAgentTwoPi;
        // The rate falls as the remaining angle shrinks, which eases the turn out, and rises with
        // speed. The angular speed, converted from degrees to radians, is the cap: 120 gives 2.094
        // per second. At speed 1 with 0.283 left, the rate is 2 * 0.283 = 0.566, below the cap.
        const float rate = std::min((std::sqrt(s2) + 1.0f) * std::fabs(d), m_AngularSpeed / 360.0f * 2.0f * kAgentPi);
        // Limited to the remaining angle so that a long frame cannot overshoot the target and
        // swing back on the next one.
        const float step = std::min(rate * deltaTime, std::fabs(d));
        m_Heading = d >= 0.0f ? m_Heading + step : m_Heading - step;
    }
    // Quaternion for a turn of m_Heading about y, built from the half angle. Any pitch or roll the
    // transform had is replaced.
    const float half = m_Heading * 0.5f;
    transform.SetRotationWithoutNotification(Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half)));
}

// Queries.

Vector3f NavMeshAgent::GetPosition() const
{
    if (InCrowdSystem())
        return GetAgentOrigin();
    return GetGameObjectPtr() != nullptr ? GetGameObject().GetComponentTransform().GetPosition() : Vector3f(0, 0, 0);
}

// Point on the agent's base rather than the transform's origin, which GetPosition returns; the two
// differ by the base offset.
Vector3f NavMeshAgent::GetGroundPosition() const
{
    if (InCrowdSystem())
        return AgentVector(GetInternalAgent()->position);
    return GetTransformBasePoint();
}

Vector3f NavMeshAgent::GetVelocity() const
{
    return InCrowdSystem() ? AgentVector(GetInternalAgent()->measuredVelocity) : Vector3f(0.0f, 0.0f, 0.0f);
}

void NavMeshAgent::SetVelocity(const Vector3f& velocity)
{
    // The crowd copies the vector unchecked: a non-finite one is refused here.
    if (!InCrowdSystem() || !IsFinite(velocity))
        return;
    GetCrowdSystem()->updateAgentVelocity(m_AgentHandle, velocity.GetPtr());
}

// Returns the velocity chosen by the crowd's avoidance step, whereas GetVelocity returns the one
// measured from the agent.
Vector3f NavMeshAgent::GetDesiredVelocity() const
{
    return InCrowdSystem() ? AgentVector(GetInternalAgent()->avoidanceVelocity) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f NavMeshAgent::GetSteeringTarget() const
{
    if (!InCrowdSystem())
        return GetPosition();
    Vector3f point(0.0f, 0.0f, 0.0f);
    GetCrowdSystem()->getSteerTarget(m_AgentHandle, point.GetPtr());
    return point;
}

// Infinity in all three components marks the lack of a destination outside the crowd, since the
// zero vector would be a legitimate place.
Vector3f NavMeshAgent::GetDestination() const
{
    if (!InCrowdSystem())
        return Vector3f(kAgentInfinity, kAgentInfinity, kAgentInfinity);
    Vector3f point(0.0f, 0.0f, 0.0f);
    GetCrowdSystem()->getMoveTarget(m_AgentHandle, point.GetPtr());
    return point;
}

// End of the corridor in use now. It can differ from GetDestination, which asks the crowd for the
// requested target.
Vector3f NavMeshAgent::GetEndPositionOfCurrentPath() const
{
    if (!InCrowdSystem())
        return GetTransformBasePoint();
    return AgentVector(GetInternalAgent()->corridor.getTarget());
}

bool NavMeshAgent::IsOnOffMeshLink() const
{
    return InCrowdSystem() && GetInternalAgent()->state == DT_CROWDAGENT_STATE_OFFMESH;
}

// Validity is tested before partiality, so a corridor that is both invalid and partial is reported
// as invalid.
int NavMeshAgent::GetPathStatus() const
{
    if (!InCrowdSystem())
        return kPathInvalid;
    const dtPathCorridor& corridor = GetInternalAgent()->corridor;
    if (!corridor.isPathValid())
        return kPathInvalid;
    return corridor.isPathPartial() ? kPathPartial : kPathComplete;
}

bool NavMeshAgent::IsPathValid() const
{
    return InCrowdSystem() && GetInternalAgent()->corridor.isPathValid();
}

bool NavMeshAgent::IsPathPartial() const
{
    return InCrowdSystem() && GetInternalAgent()->corridor.isPathPartial();
}

bool NavMeshAgent::IsPathStale() const
{
    return InCrowdSystem() && GetInternalAgent()->corridor.isPathStale();
}

bool NavMeshAgent::PathPending() const
{
    return InCrowdSystem() && (GetInternalAgent()->flags & DT_CROWD_AGENT_REQUEST_QUEUED) != 0;
}

bool NavMeshAgent::HasPath() const
{
    return InCrowdSystem() && GetCrowdSystem()->hasPath(m_AgentHandle);
}

unsigned int NavMeshAgent::GetCurrentPolygonMask() const
{
    if (!InCrowdSystem())
        return 0;
    const dtNavMesh* mesh = GetInternalNavMesh();
    if (mesh == nullptr)
        return 0;
    // While crossing a link the agent stands on the connection, so the flags come from the polygon
    // held by the link animation and not from the start of the corridor.
    if (IsOnOffMeshLink())
        return mesh->getPolyFlags(GetInternalAnimationPolyRef());
    const dtPolygonRef first = GetInternalAgent()->corridor.getFirstPoly();
    return first != 0 ? mesh->getPolyFlags(first) : 0;
}

// Path and movement requests.

bool NavMeshAgent::ReportNotInCrowd(const char* name) const
{
    if (InCrowdSystem())
        return false;
    const std::string message =
        std::string("\"") + name + "\" can only be called on an active agent that has been placed on a NavMesh.";
    ErrorStringObject(message, GetInstanceID());
    return true;
}

// The return value says whether the crowd accepted the request, not whether a path exists;
// PathPending and GetPathStatus tell how the search stands.
bool NavMeshAgent::SetDestination(const Vector3f& target)
{
    if (ReportNotInCrowd("SetDestination"))
        return false;
    if (!IsFinite(target))
        return false;
    return GetCrowdSystem()->requestMoveTarget(m_AgentHandle, target.GetPtr());
}

void NavMeshAgent::ResetPath()
{
    if (ReportNotInCrowd("ResetPath"))
        return;
    GetCrowdSystem()->resetAgentPath(m_AgentHandle);
}

// Replaces the current path with a prepared one. A null, invalid or empty path clears the agent's
// path and returns false.
bool NavMeshAgent::SetPath(const NavMeshPath* path)
{
    if (ReportNotInCrowd("SetPath"))
        return false;
    dtCrowd* crowd = GetCrowdSystem();
    if (path == nullptr || path->GetStatus() == kPathInvalid || path->GetPolygonCount() == 0)
    {
        crowd->resetAgentPath(m_AgentHandle);
        return false;
    }
    const int count = path->GetPolygonCount();
    crowd->setAgentPath(m_AgentHandle, path->m_SourcePosition.GetPtr(), path->m_TargetPosition.GetPtr(),
                        path->GetPolygonPath(), count, path->GetStatus() == kPathPartial);
    // The crowd may not take the path as given, so success is judged by the corridor ending on the
    // path's last polygon. The index is valid because an empty path was turned away above.
    return GetInternalAgent()->corridor.getLastPoly() == path->GetPolygonPath()[count - 1];
}

// Copies the corridor into a caller's path object, which must not be null. Outside the crowd the
// polygons are emptied and the status becomes invalid, but the stored end points keep their old
// values.
void NavMeshAgent::CopyPath(NavMeshPath* path) const
{
    if (!InCrowdSystem())
    {
        path->m_Polygons.resize_uninitialized(0);
        path->m_Status = kPathInvalid;
        return;
    }
    const dtPathCorridor& corridor = GetInternalAgent()->corridor;
    const int count = corridor.getPathCount();
    path->ReservePolygons((size_t)count);
    path->m_Polygons.assign(corridor.getPath(), corridor.getPath() + count);
    path->m_SourcePosition = AgentVector(corridor.getPos());
    path->m_TargetPosition = AgentVector(corridor.getTarget());
    path->m_Status = GetPathStatus();
}

int NavMeshAgent::CalculatePolygonPath(const Vector3f& target, NavMeshPath* path)
{
    if (!IsFinite(target))
        return 0;
    if (ReportNotInCrowd("CalculatePolygonPath"))
        return 0;
    // Starts from the corridor's position, which belongs to its first polygon, and uses the
    // agent's own filter so that its area mask and costs apply.
    const Vector3f source = AgentVector(GetInternalAgent()->corridor.getPos());
    return GetNavMeshManager()->CalculatePolygonPath(path, source, target, *GetFilter());
}

float NavMeshAgent::GetRemainingDistance() const
{
    if (ReportNotInCrowd("GetRemainingDistance"))
        return kAgentInfinity;
    return GetCrowdSystem()->CalculateRemainingPath(m_AgentHandle);
}

bool NavMeshAgent::DistanceToEdge(NavMeshHit* hit) const
{
    if (ReportNotInCrowd("DistanceToEdge"))
        return false;
    return GetNavMeshManager()->DistanceToEdge(hit, AgentVector(GetInternalAgent()->corridor.getPos()), *GetFilter());
}

bool NavMeshAgent::Raycast(const Vector3f& target, NavMeshHit* hit) const
{
    if (ReportNotInCrowd("Raycast"))
        return false;
    return GetNavMeshManager()->Raycast(hit, AgentVector(GetInternalAgent()->corridor.getPos()), target, *GetFilter());
}

// Follows the path's known corners for up to maxDistance, casting a ray along each leg. Returns
// true when something stops the walk, with hit->distance measured along the path from the start;
// false means the walk got through.
bool NavMeshAgent::SamplePathPosition(int areaMask, float maxDistance, NavMeshHit* hit) const
{
    if (ReportNotInCrowd("SamplePathPosition"))
        return false;
    const dtCrowdAgent* agent = GetInternalAgent();
    // Written as a negated comparison so that a NaN distance also ends here. With no distance or
    // no corners, the result is the agent's present position.
    if (!(maxDistance > 0.0f) || agent->cornerCount == 0)
    {
        hit->position = AgentVector(agent->position);
        hit->normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit->distance = 0.0f;
        hit->mask = GetCurrentPolygonMask();
        hit->hit = 0;
        return false;
    }
    // Works on a copy, so narrowing the mask for this query leaves the agent's own filter as it
    // was.
    dtQueryFilter filter = *GetFilter();
    filter.setIncludeFlags(filter.getIncludeFlags() & (unsigned int)areaMask);
    Vector3f current = AgentVector(agent->corridor.getPos());
    const dtPolygonRef first = agent->corridor.getFirstPoly();
    const dtNavMesh* mesh = GetInternalNavMesh();
    const unsigned int firstFlags = (first != 0 && mesh != nullptr) ? mesh->getPolyFlags(first) : 0;
    // The starting polygon is already excluded by the narrowed mask, so the walk is reported as
    // blocked at distance 0 before a ray is cast.
    if ((firstFlags & filter.getIncludeFlags()) == 0)
    {
        hit->position = current;
        hit->normal = Vector3f(0.0f, 0.0f, 0.0f);
        hit->distance = 0.0f;
        hit->mask = GetCurrentPolygonMask();
        hit->hit = 1;
        return true;
    }
    NavMeshManager* manager = GetNavMeshManager();
    float walked = 0.0f;
    for (int i = 0; i < agent->cornerCount; ++i)
    {
        const Vector3f corner = AgentVector(&agent->cornerPoints[i * 3]);
        const float length = Magnitude(corner - current);
        const float remaining = maxDistance - walked;
        // The distance runs out on this leg. With legs of 3 and 2 and maxDistance 4, the first leg
        // leaves walked at 3; on the second, remaining is 1, so the ray ends halfway along it and
        // the distance reported is 4.
        const bool last = remaining <= length;
        // The length test keeps two coinciding corners from causing a division by zero.
        const Vector3f end = last && length > 0.0f ? current + (corner - current) * (remaining / length) : corner;
        if (manager->Raycast(hit, current, end, filter))
        {
            // The ray measures from the start of its own leg, so the legs already covered are
            // added.
            hit->distance += walked;
            return true;
        }
        if (last)
        {
            hit->distance = maxDistance;
            return false;
        }
        current = end;
        walked += length;
    }
    // The corners ran out before maxDistance did, so the result is the length actually covered.
    // The corner list may end short of the whole path.
    hit->distance = walked;
    return false;
}

// Places the agent elsewhere by leaving and rejoining the crowd, which gives it a fresh crowd
// agent and filter costs from the area table. A false result after the first check still leaves
// the transform at the new position.
bool NavMeshAgent::Warp(const Vector3f& position)
{
    if (!IsFinite(position) || GetGameObjectPtr() == nullptr)
        return false;
    RemoveFromCrowdSystem();
    // Moved while outside the crowd, so OnTransformChanged ignores the change and the old crowd
    // agent is not pulled along.
    GetGameObject().GetComponentTransform().SetPosition(position);
    AddToCrowdSystem();
    return InCrowdSystem();
}

void NavMeshAgent::Move(const Vector3f& offset)
{
    if (ReportNotInCrowd("Move"))
        return;
    if (!IsFinite(offset))
        return;
    dtCrowd* crowd = GetCrowdSystem();
    // The offset is relative to the crowd position, not the transform, which may be elsewhere when
    // position updates are off.
    const Vector3f target = AgentVector(GetInternalAgent()->position) + offset;
    crowd->moveAgent(m_AgentHandle, target.GetPtr());
    // Reads the position back from the agent instead of using target, because the mesh can limit
    // where the agent ends up.
    if (GetUpdatePosition())
        GetGameObject().GetComponentTransform().SetPositionWithLocalOffset(AgentVector(GetInternalAgent()->position),
                                                                          GetBaseOffsetVector());
}

void NavMeshAgent::SetPosition(const Vector3f& position)
{
    if (!InCrowdSystem() || !IsFinite(position))
        return;
    Transform& transform = GetGameObject().GetComponentTransform();
    const Vector3f base = transform.TransformPointWithLocalOffset(position, Vector3f(0.0f, m_BaseOffset, 0.0f));
    GetCrowdSystem()->moveAgent(m_AgentHandle, base.GetPtr());
    if (GetUpdatePosition())
        transform.SetPositionWithLocalOffset(AgentVector(GetInternalAgent()->position), GetBaseOffsetVector());
}

void NavMeshAgent::Stop()
{
    if (ReportNotInCrowd("Stop"))
        return;
    GetCrowdSystem()->stopExplicit(m_AgentHandle, true);
}

void NavMeshAgent::Resume()
{
    if (ReportNotInCrowd("Resume"))
        return;
    GetCrowdSystem()->stopExplicit(m_AgentHandle, false);
}

void NavMeshAgent::CompleteOffMeshLink()
{
    if (ReportNotInCrowd("CompleteOffMeshLink"))
        return;
    GetCrowdSystem()->completeOffMeshLink(m_AgentHandle, true);
}

void NavMeshAgent::SetAreaCost(unsigned int area, float cost)
{
    if (ReportNotInCrowd("SetAreaCost"))
        return;
    // Area indices run from 0 to 31, matching the 32 costs given to the filter when the agent
    // joins.
    if (area >= 32)
    {
        ErrorStringObject("Area index out of bounds", GetInstanceID());
        return;
    }
    GetCrowdSystem()->updateAgentFilterCost(m_AgentHandle, (int)area, cost);
}

float NavMeshAgent::GetAreaCost(unsigned int area) const
{
    if (ReportNotInCrowd("GetAreaCost"))
        return 0.0f;
    if (area >= 32)
    {
        ErrorStringObject("Area index out of bounds", GetInstanceID());
        return 0.0f;
    }
    return GetFilter()->getAreaCost((int)area);
}

// Off-mesh links.

namespace
{
/// Valid, activated, instance ID and link type of a connection; false when the mesh has none of that reference.
bool FillOffMeshLinkFlags(const dtNavMesh* mesh, dtPolygonRef ref, OffMeshLinkData* data)
{
    // A missing mesh and an unknown reference are treated alike, and data is left untouched in
    // both cases.
    const dtOffMeshConnection* connection = mesh != nullptr ? mesh->getOffMeshConnection(ref) : nullptr;
    if (connection == nullptr)
        return false;
    data->m_Valid = 1;
    data->m_Activated = connection->flags != 0 ? 1 : 0;
    // The mesh keeps the component's instance ID unsigned; run-time objects have negative IDs.
    data->m_InstanceID = (int32_t)connection->userID;
    data->m_LinkType = connection->linkType;
    return true;
}
} // namespace

bool NavMeshAgent::GetCurrentOffMeshLinkData(OffMeshLinkData* data) const
{
    *data = OffMeshLinkData();
    if (!InCrowdSystem() || GetInternalAgent()->state != DT_CROWDAGENT_STATE_OFFMESH)
        return false;
    const dtCrowdAgentAnimation* animation = GetCrowdSystem()->getAgentAnimation(m_AgentHandle);
    if (animation == nullptr || animation->polyRef == 0)
        return false;
    if (!FillOffMeshLinkFlags(GetInternalNavMesh(), animation->polyRef, data))
        return false;
    // The end points come from the animation, which holds them for the crossing under way, so no
    // neighbouring polygon is needed as in GetNextOffMeshLinkData.
    data->m_StartPos = AgentVector(animation->linkStart);
    data->m_EndPos = AgentVector(animation->linkEnd);
    return true;
}

// Finds the first off-mesh connection ahead on the current corridor. Data is reset first, so a
// false result leaves it in its default state.
bool NavMeshAgent::GetNextOffMeshLinkData(OffMeshLinkData* data) const
{
    *data = OffMeshLinkData();
    if (!InCrowdSystem())
        return false;
    const dtPathCorridor& corridor = GetInternalAgent()->corridor;
    const dtNavMesh* mesh = GetInternalNavMesh();
    if (mesh == nullptr || !corridor.isPathValid() || corridor.getPathCount() < 2)
        return false;
    const dtPolygonRef* path = corridor.getPath();
    // Starts at 1 because the end points are asked for with the polygon before the link, which
    // tells from which side the link is entered.
    for (int i = 1; i < corridor.getPathCount(); ++i)
    {
        if (mesh->getOffMeshConnection(path[i]) == nullptr)
            continue;
        FillOffMeshLinkFlags(mesh, path[i], data);
        // The flags are filled in by now, with m_Valid set, so a failure here has to reset data
        // again before returning.
        if (mesh->getOffMeshConnectionEndPoints(path[i - 1], path[i], data->m_StartPos.GetPtr(),
                                                data->m_EndPos.GetPtr()) != DT_SUCCESS)
        {
            *data = OffMeshLinkData();
            return false;
        }
        return true;
    }
    return false;
}

bool NavMeshAgent::SetOffMeshLinkDataFlags(OffMeshLinkData* data, dtPolygonRef ref) const
{
    return FillOffMeshLinkFlags(GetInternalNavMesh(), ref, data);
}

// Switches the link being crossed off or on. Switching off remembers the link in m_InstanceIDLink
// and m_PolyRefLink; switching on uses what was remembered and then forgets it. Both directions
// require the agent to be on a link.
void NavMeshAgent::ActivateCurrentOffMeshLink(bool activated)
{
    if (!InCrowdSystem() || GetInternalAgent()->state != DT_CROWDAGENT_STATE_OFFMESH)
        return;
    dtNavMesh* mesh = GetInternalNavMesh();
    if (!activated)
    {
        m_PolyRefLink = GetInternalAnimationPolyRef();
        // Stays 0 when there is no mesh, and 0 is treated below as having no component.
        unsigned int userID = 0;
        if (mesh != nullptr)
            mesh->getOffMeshConnectionUserId(m_PolyRefLink, &userID);
        // The cast restores negative run-time IDs from their unsigned form: 0xFFFFFFF6 becomes
        // -10.
        m_InstanceIDLink = (int32_t)userID;
    }
    PPtr<OffMeshLink> link;
    link.SetInstanceID(m_InstanceIDLink);
    // A link backed by a component is switched through that component. With no ID, or when the
    // component cannot be found, the connection is switched by its polygon reference instead.
    if (OffMeshLink* component = m_InstanceIDLink != 0 ? static_cast<OffMeshLink*>(link) : nullptr)
        component->SetActivated(activated);
    else if (NavMeshManager* manager = GetNavMeshManager())
        manager->SetOffMeshConnectionActive(m_PolyRefLink, activated);
    if (activated)
    {
        m_InstanceIDLink = 0;
        m_PolyRefLink = 0;
    }
}

// Setters.

void NavMeshAgent::SetAgentParameter()
{
    UpdateActiveAgentParameters();
}

void NavMeshAgent::SetRadius(float value)
{
    m_Radius = value;
    SetAgentParameter();
}

void NavMeshAgent::SetHeight(float value)
{
    m_Height = value;
    SetAgentParameter();
}

void NavMeshAgent::SetSpeed(float value)
{
    m_Speed = value;
    SetAgentParameter();
}

void NavMeshAgent::SetAngularSpeed(float value)
{
    m_AngularSpeed = value;
    SetAgentParameter();
}

void NavMeshAgent::SetAcceleration(float value)
{
    m_Acceleration = value;
    SetAgentParameter();
}

void NavMeshAgent::SetStoppingDistance(float value)
{
    m_StoppingDistance = value;
    SetAgentParameter();
}

void NavMeshAgent::SetAutoTraverseOffMeshLink(bool value)
{
    m_AutoTraverseOffMeshLink = value;
    SetAgentParameter();
}

void NavMeshAgent::SetAutoBraking(bool value)
{
    m_AutoBraking = value;
    SetAgentParameter();
}

void NavMeshAgent::SetAutoRepath(bool value)
{
    m_AutoRepath = value;
    SetAgentParameter();
}

// Out-of-range values are clamped, not refused: 150 is stored as 99 and reaches the crowd as 0.
void NavMeshAgent::SetAvoidancePriority(int value)
{
    avoidancePriority = value;
    SetAgentParameter();
}

void NavMeshAgent::SetAreaMask(unsigned int value)
{
    m_WalkableMask = value;
    SetAgentParameter();
}

void NavMeshAgent::SetObstacleAvoidanceType(int value)
{
    m_ObstacleAvoidanceType = value;
    SetAgentParameter();
}

// The offset is not among the crowd parameters. The agent stays where it is on the mesh, and the
// transform is moved relative to it.
void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = value;
    if (InCrowdSystem() && GetUpdatePosition())
        GetGameObject().GetComponentTransform().SetPositionWithLocalOffset(AgentVector(GetInternalAgent()->position),
                                                                          GetBaseOffsetVector());
}

void NavMeshAgent::SetUpdateRotation(bool value)
{
    // Returns early so that repeating the current value does not discard the heading in the middle
    // of a turn.
    if (value == GetUpdateRotation())
        return;
    if (value)
    {
        m_UpdateFlags |= kUpdateRotation;
        // The object may have been rotated freely while updates were off, so turning resumes from
        // its present yaw.
        m_Heading = kAgentInfinity;
    }
    else
        m_UpdateFlags &= (uint8_t)~kUpdateRotation;
}

// Changes the flag alone. After switching on, the transform moves to the agent at the next
// UpdateTransformGetMessageMask.
void NavMeshAgent::SetUpdatePosition(bool value)
{
    m_UpdateFlags = value ? (uint8_t)(m_UpdateFlags | kUpdatePosition) : (uint8_t)(m_UpdateFlags & ~kUpdatePosition);
}

// Reads or writes the saved settings, depending on the transfer type. Handles, heading, update
// flags and the remembered link are run-time state and are left out. Names and order define the
// stored layout, so changing them affects existing data.
template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that remaps object references has nothing to do here, since none of the fields below
    // is one.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // Pads after the three flags so that m_Height starts on an aligned position; without it the
    // fields that follow would be read from shifted offsets in binary data.
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

IMPLEMENT_OBJECT_CLASS(NavMeshAgent, NavMeshAgent)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)
