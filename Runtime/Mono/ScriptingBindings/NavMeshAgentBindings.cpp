// The internal calls of NavMeshAgent: its destination and what scripts read of its path.

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/Mono/ScriptingBindings/BindingObjects.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"

namespace
{
// The calls below all resolve their agent here before they read anything of it, so a change to how
// the managed object is resolved reaches each of them.
NavMeshAgent& AgentOf(MonoObject* self) { return Self<NavMeshAgent>(self); }

bool NavMeshAgent_CUSTOM_INTERNAL_CALL_SetDestination(MonoObject* self, const Vector3f& target)
{
    return AgentOf(self).SetDestination(target);
}
// Read straight from the agent's field; the other getters ask a method.
float NavMeshAgent_Get_Custom_PropStoppingDistance(MonoObject* self) { return AgentOf(self).m_StoppingDistance; }
float NavMeshAgent_Get_Custom_PropRemainingDistance(MonoObject* self) { return AgentOf(self).GetRemainingDistance(); }
bool NavMeshAgent_Get_Custom_PropIsOnOffMeshLink(MonoObject* self) { return AgentOf(self).IsOnOffMeshLink(); }
bool NavMeshAgent_Get_Custom_PropHasPath(MonoObject* self) { return AgentOf(self).HasPath(); }
bool NavMeshAgent_Get_Custom_PropPathPending(MonoObject* self) { return AgentOf(self).PathPending(); }
}

void ExportNavMeshAgentBindings()
{
// The path must be defined before the include, which stands inside the body so that its expansion
// becomes this function's statements.
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/NavMeshAgentBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallRegistration.h"
}
