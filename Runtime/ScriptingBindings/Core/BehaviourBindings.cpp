#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Objects/Behaviour.h"

namespace
{
// OrvelEngine.Behaviour
bool Behaviour_Get_Custom_PropEnabled(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Behaviour>(self)->GetEnabled();
}

void Behaviour_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    ReadOnlyScriptingObjectOfType<Behaviour>(self)->SetEnabled(value);
}

/// True exactly while the behaviour is in its managers: enabled on an active game object.
bool Behaviour_Get_Custom_PropIsActiveAndEnabled(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Behaviour>(self)->IsAddedToManager();
}
}

void ExportOrvelEngineBehaviourBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/BehaviourBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
