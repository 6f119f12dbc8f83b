// The internal calls of NavMeshAgent: setters go through the agent's Set<Name>,
// serialized values are read directly, methods forward to the agent's own.

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/AI/NavMeshPathObject.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
// The calls below reach their agent through this function, and a wrapper whose agent was destroyed
// raises a NullReferenceException with an empty message here. Going around it with a plain cast
// would lose that test, and the field reads below would then run on no object.
NavMeshAgent& AgentOf(MonoObject* self) { return Self<NavMeshAgent>(self); }

// Hands back the agent's own answer on whether the request was taken; the property setter below
// makes the same request and drops that answer.
bool NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination(MonoObject* self, const Vector3f& target)
{
    return AgentOf(self).SetDestination(target);
}
// Vectors travel by address in these calls: a getter writes its result through the pointer the
// managed side passes, and a setter receives a reference. The agent is resolved before the store,
// so a raised exception leaves the script's variable unwritten.
void NavMeshAgent_CUSTOM_INTERNAL_get_destination(MonoObject* self, Vector3f* value) { *value = AgentOf(self).GetDestination(); }
void NavMeshAgent_CUSTOM_INTERNAL_set_destination(MonoObject* self, const Vector3f& value) { AgentOf(self).SetDestination(value); }
float NavMeshAgent_Get_Custom_PropStoppingDistance(MonoObject* self) { return AgentOf(self).m_StoppingDistance; }
void NavMeshAgent_Set_Custom_PropStoppingDistance(MonoObject* self, float value) { AgentOf(self).SetStoppingDistance(value); }
void NavMeshAgent_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = AgentOf(self).GetVelocity(); }
void NavMeshAgent_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector3f& value) { AgentOf(self).SetVelocity(value); }
// What scripts know as nextPosition is simply the agent's position: this reads GetPosition and the
// setter writes through SetPosition, with no separate value kept at this level.
void NavMeshAgent_CUSTOM_INTERNAL_get_nextPosition(MonoObject* self, Vector3f* value) { *value = AgentOf(self).GetPosition(); }
void NavMeshAgent_CUSTOM_INTERNAL_set_nextPosition(MonoObject* self, const Vector3f& value) { AgentOf(self).SetPosition(value); }
void NavMeshAgent_CUSTOM_INTERNAL_get_steeringTarget(MonoObject* self, Vector3f* value) { *value = AgentOf(self).GetSteeringTarget(); }
void NavMeshAgent_CUSTOM_INTERNAL_get_desiredVelocity(MonoObject* self, Vector3f* value)
{
    *value = AgentOf(self).GetDesiredVelocity();
}
float NavMeshAgent_Get_Custom_PropRemainingDistance(MonoObject* self) { return AgentOf(self).GetRemainingDistance(); }
float NavMeshAgent_Get_Custom_PropBaseOffset(MonoObject* self) { return AgentOf(self).m_BaseOffset; }
void NavMeshAgent_Set_Custom_PropBaseOffset(MonoObject* self, float value) { AgentOf(self).SetBaseOffset(value); }
bool NavMeshAgent_Get_Custom_PropIsOnOffMeshLink(MonoObject* self) { return AgentOf(self).IsOnOffMeshLink(); }
void NavMeshAgent_CUSTOM_ActivateCurrentOffMeshLink(MonoObject* self, unsigned char activated)
{
    // A managed bool arrives as one byte, so it is compared with 0 instead of being reinterpreted
    // as a C++ bool. With this test 1 and 255 both mean true; the other bool setters follow the
    // same pattern.
    AgentOf(self).ActivateCurrentOffMeshLink(activated != 0);
}
OffMeshLinkData NavMeshAgent_CUSTOM_GetCurrentOffMeshLinkDataInternal(MonoObject* self)
{
    // Zeroed first because the whole structure is returned by value whether or not the agent fills
    // it. Without the braces a field the agent leaves unwritten would reach the script as leftover
    // stack bytes.
    OffMeshLinkData data = {};
    AgentOf(self).GetCurrentOffMeshLinkData(&data);
    return data;
}
OffMeshLinkData NavMeshAgent_CUSTOM_GetNextOffMeshLinkDataInternal(MonoObject* self)
{
    // Zeroed for the same reason as in the call for the current link: what the agent does not
    // write must read as zero.
    OffMeshLinkData data = {};
    AgentOf(self).GetNextOffMeshLinkData(&data);
    return data;
}
void NavMeshAgent_CUSTOM_CompleteOffMeshLink(MonoObject* self) { AgentOf(self).CompleteOffMeshLink(); }
bool NavMeshAgent_Get_Custom_PropAutoTraverseOffMeshLink(MonoObject* self) { return AgentOf(self).m_AutoTraverseOffMeshLink; }
void NavMeshAgent_Set_Custom_PropAutoTraverseOffMeshLink(MonoObject* self, unsigned char value)
{
    AgentOf(self).SetAutoTraverseOffMeshLink(value != 0);
}
bool NavMeshAgent_Get_Custom_PropAutoBraking(MonoObject* self) { return AgentOf(self).m_AutoBraking; }
void NavMeshAgent_Set_Custom_PropAutoBraking(MonoObject* self, unsigned char value) { AgentOf(self).SetAutoBraking(value != 0); }
bool NavMeshAgent_Get_Custom_PropAutoRepath(MonoObject* self) { return AgentOf(self).m_AutoRepath; }
void NavMeshAgent_Set_Custom_PropAutoRepath(MonoObject* self, unsigned char value) { AgentOf(self).SetAutoRepath(value != 0); }
bool NavMeshAgent_Get_Custom_PropHasPath(MonoObject* self) { return AgentOf(self).HasPath(); }
bool NavMeshAgent_Get_Custom_PropPathPending(MonoObject* self) { return AgentOf(self).PathPending(); }
bool NavMeshAgent_Get_Custom_PropIsPathStale(MonoObject* self) { return AgentOf(self).IsPathStale(); }
// The status crosses as a plain int. Its numbers are those a path handle's get_status gives, where
// the tests expect 0 for a path that was found and 2 for an invalid one.
int NavMeshAgent_Get_Custom_PropPathStatus(MonoObject* self) { return AgentOf(self).GetPathStatus(); }
void NavMeshAgent_CUSTOM_INTERNAL_get_pathEndPosition(MonoObject* self, Vector3f* value)
{
    *value = AgentOf(self).GetEndPositionOfCurrentPath();
}
bool NavMeshAgent_CUSTOM_INTERNAL_CALL_Warp(MonoObject* self, const Vector3f& position) { return AgentOf(self).Warp(position); }
void NavMeshAgent_CUSTOM_INTERNAL_CALL_Move(MonoObject* self, const Vector3f& offset) { AgentOf(self).Move(offset); }
void NavMeshAgent_CUSTOM_StopInternal(MonoObject* self) { AgentOf(self).Stop(); }
void NavMeshAgent_CUSTOM_Resume(MonoObject* self) { AgentOf(self).Resume(); }
void NavMeshAgent_CUSTOM_ResetPath(MonoObject* self) { AgentOf(self).ResetPath(); }
bool NavMeshAgent_CUSTOM_SetPath(MonoObject* self, MonoObject* path)
{
    // The agent is resolved before the path argument is looked at, so a destroyed agent is
    // reported first even when the path is null as well.
    NavMeshAgent& agent = AgentOf(self);
    // Has to come before the native path is fetched: NativeNavMeshPathOf reads memory 16 bytes
    // past the object it is given and makes no null test of its own.
    Scripting::RaiseIfNull(path);
    return agent.SetPath(NativeNavMeshPathOf(path));
}
void NavMeshAgent_CUSTOM_CopyPathTo(MonoObject* self, MonoObject* path)
{
    NavMeshAgent& agent = AgentOf(self);
    Scripting::RaiseIfNull(path);
    // A handle whose native path was destroyed is still a non-null managed object and passes the
    // test above. Nothing is copied in that case and no exception is raised.
    if (NavMeshPath* native = NativeNavMeshPathOf(path))
        agent.CopyPath(native);
}
// Takes no area mask from the script, unlike the static NavMesh call of the same name, which
// builds a filter from one.
bool NavMeshAgent_CUSTOM_FindClosestEdge(MonoObject* self, NavMeshHit* hit) { return AgentOf(self).DistanceToEdge(hit); }
bool NavMeshAgent_CUSTOM_INTERNAL_CALL_Raycast(MonoObject* self, const Vector3f& target, NavMeshHit* hit)
{
    return AgentOf(self).Raycast(target, hit);
}
bool NavMeshAgent_CUSTOM_INTERNAL_CALL_CalculatePathInternal(MonoObject* self, const Vector3f& target, MonoObject* path)
{
    NavMeshAgent& agent = AgentOf(self);
    Scripting::RaiseIfNull(path);
    NavMeshPath* native = NativeNavMeshPathOf(path);
    // CalculatePolygonPath gives a number, and only one above 0 counts as success. The null test
    // stands first so that a handle without a native path answers false before the agent is asked
    // to write into it.
    return native != nullptr && agent.CalculatePolygonPath(target, native) > 0;
}
bool NavMeshAgent_CUSTOM_SamplePathPosition(MonoObject* self, int areaMask, float maxDistance, NavMeshHit* hit)
{
    return AgentOf(self).SamplePathPosition(areaMask, maxDistance, hit);
}
// The cast keeps the bits, so an index of -1 reaches the agent as 4294967295 and not as a small
// number. This cost belongs to the one agent; the static NavMesh call of the same name changes the
// project's costs.
void NavMeshAgent_CUSTOM_SetAreaCost(MonoObject* self, int area, float cost) { AgentOf(self).SetAreaCost((unsigned)area, cost); }
float NavMeshAgent_CUSTOM_GetAreaCost(MonoObject* self, int area) { return AgentOf(self).GetAreaCost((unsigned)area); }
// Signed on the script side and unsigned in the agent, with the same 32 bits. A mask of -1 written
// by a script is stored as 0xFFFFFFFF and reads back as -1.
int NavMeshAgent_Get_Custom_PropAreaMask(MonoObject* self) { return (int)AgentOf(self).m_WalkableMask; }
void NavMeshAgent_Set_Custom_PropAreaMask(MonoObject* self, int value) { AgentOf(self).SetAreaMask((unsigned)value); }
float NavMeshAgent_Get_Custom_PropSpeed(MonoObject* self) { return AgentOf(self).m_Speed; }
void NavMeshAgent_Set_Custom_PropSpeed(MonoObject* self, float value) { AgentOf(self).SetSpeed(value); }
float NavMeshAgent_Get_Custom_PropAngularSpeed(MonoObject* self) { return AgentOf(self).m_AngularSpeed; }
void NavMeshAgent_Set_Custom_PropAngularSpeed(MonoObject* self, float value) { AgentOf(self).SetAngularSpeed(value); }
float NavMeshAgent_Get_Custom_PropAcceleration(MonoObject* self) { return AgentOf(self).m_Acceleration; }
void NavMeshAgent_Set_Custom_PropAcceleration(MonoObject* self, float value) { AgentOf(self).SetAcceleration(value); }
bool NavMeshAgent_Get_Custom_PropUpdatePosition(MonoObject* self)
{
    // Update flags share one byte, so the bit is masked out and turned into a bool; the raw byte
    // would also be nonzero when only the rotation bit is set.
    return (AgentOf(self).m_UpdateFlags & NavMeshAgent::kUpdatePosition) != 0;
}
void NavMeshAgent_Set_Custom_PropUpdatePosition(MonoObject* self, unsigned char value)
{
    // Written directly: the agent is not told.
    uint8_t& flags = AgentOf(self).m_UpdateFlags;
    // Only the position bit changes. With both bits set the flags are 3: clearing gives 3 & ~1 =
    // 2, which leaves rotation on, and setting again gives 2 | 1 = 3. The operators work on int,
    // hence the casts back to the byte.
    flags = value != 0 ? (uint8_t)(flags | NavMeshAgent::kUpdatePosition) : (uint8_t)(flags & ~NavMeshAgent::kUpdatePosition);
}
bool NavMeshAgent_Get_Custom_PropUpdateRotation(MonoObject* self)
{
    return (AgentOf(self).m_UpdateFlags & NavMeshAgent::kUpdateRotation) != 0;
}
void NavMeshAgent_Set_Custom_PropUpdateRotation(MonoObject* self, unsigned char value)
{
    // Unlike the position flag, this one goes through the agent's setter, so keep the two apart
    // when changing either.
    AgentOf(self).SetUpdateRotation(value != 0);
}
float NavMeshAgent_Get_Custom_PropRadius(MonoObject* self) { return AgentOf(self).m_Radius; }
void NavMeshAgent_Set_Custom_PropRadius(MonoObject* self, float value) { AgentOf(self).SetRadius(value); }
float NavMeshAgent_Get_Custom_PropHeight(MonoObject* self) { return AgentOf(self).m_Height; }
void NavMeshAgent_Set_Custom_PropHeight(MonoObject* self, float value) { AgentOf(self).SetHeight(value); }
int NavMeshAgent_Get_Custom_PropObstacleAvoidanceType(MonoObject* self) { return AgentOf(self).m_ObstacleAvoidanceType; }
void NavMeshAgent_Set_Custom_PropObstacleAvoidanceType(MonoObject* self, int value)
{
    AgentOf(self).SetObstacleAvoidanceType(value);
}
int NavMeshAgent_Get_Custom_PropAvoidancePriority(MonoObject* self) { return AgentOf(self).avoidancePriority; }
void NavMeshAgent_Set_Custom_PropAvoidancePriority(MonoObject* self, int value) { AgentOf(self).SetAvoidancePriority(value); }
// -1 is the handle of an agent that is not in the crowd. The answer is therefore about membership
// at this moment: disabling a placed agent turns it to false.
bool NavMeshAgent_Get_Custom_PropIsOnNavMesh(MonoObject* self) { return AgentOf(self).m_AgentHandle != -1; }

// The older names of the area calls and the area mask reach the same operations.
void NavMeshAgent_CUSTOM_SetLayerCost(MonoObject* self, int layer, float cost) { NavMeshAgent_CUSTOM_SetAreaCost(self, layer, cost); }
// Forwards to the other call instead of repeating its body, so the two names cannot drift apart
// and a destroyed agent raises in the same way.
float NavMeshAgent_CUSTOM_GetLayerCost(MonoObject* self, int layer) { return NavMeshAgent_CUSTOM_GetAreaCost(self, layer); }
int NavMeshAgent_Get_Custom_PropWalkableMask(MonoObject* self) { return NavMeshAgent_Get_Custom_PropAreaMask(self); }
void NavMeshAgent_Set_Custom_PropWalkableMask(MonoObject* self, int value) { NavMeshAgent_Set_Custom_PropAreaMask(self, value); }
}

// The group name becomes part of the array and count names used in the export function below, so
// changing it means changing those three names as well.
#define ORVEL_ICALL_GROUP NavMeshAgent
// Has to be defined before the include that reads it, and that include has to follow the functions
// above, which are local to this source and cannot be named before they are declared.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/AI/NavMeshAgentBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportNavMeshAgentBindings()
{
    // Names and functions are parallel arrays matched by index, with one shared count. An entry
    // out of step would bind a managed method to a function with another signature.
    RegisterInternalCallTable(s_NavMeshAgent_IcallNames, s_NavMeshAgent_IcallFuncs, kNavMeshAgent_IcallCount);
}
