/*
 * Connects the managed Behaviour properties to the native object: each call resolves the managed
 * self to its Behaviour and forwards to one method, and the export function registers them by
 * managed name.
 */
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingBindings/ScriptingMarshalling.h"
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
    // Differs from get_enabled, which reads the behaviour's own flag: an enabled behaviour on an
    // inactive game object gives true there and false here.
    return ReadOnlyScriptingObjectOfType<Behaviour>(self)->IsAddedToManager();
}
}

void ExportOrvelEngineBehaviourBindings()
{
    scripting_add_internal_call("OrvelEngine.Behaviour::get_enabled", ORVEL_ICALL(Behaviour_Get_Custom_PropEnabled));
    scripting_add_internal_call("OrvelEngine.Behaviour::set_enabled", ORVEL_ICALL(Behaviour_Set_Custom_PropEnabled));
    scripting_add_internal_call("OrvelEngine.Behaviour::get_isActiveAndEnabled",
                                ORVEL_ICALL(Behaviour_Get_Custom_PropIsActiveAndEnabled));
}
