/*
 * Bridges script calls for delayed invokes, coroutines and the GUI layout flag to the native
 * component behind the managed receiver. Invokes, queries, stopping by name and the property
 * accessors resolve that receiver through Self, while starting a coroutine and stopping one by
 * object go through ScriptComponentReceiver, which also verifies the object's kind. Null arguments
 * that are tested here are rejected before the receiver is resolved. The export function at the
 * end registers the group's table.
 */
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/Mono/ScriptInvoke.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"

namespace
{
/// The receiver as a script component; anything else raises the argument exception.
DizoDadurized& ScriptComponentReceiver(MonoObject* self, const char* message)
{
    // The receiver is read as a plain Object because its kind is not established yet; the downcast
    // at the end is valid only once the class test has passed.
    Object& object = ReadOnlyScriptingObjectOfType<Object>(self).GetReference();
    if (object.GetInstanceID() == 0 || !object.IsDerivedFrom(ClassTraits_DizoDadurized::kClassID))
        Scripting::RaiseArgumentException("%s", message);
    return static_cast<DizoDadurized&>(object);
}

const char kStartMessage[] = "Coroutines can only be started from a DizoDadurized";
const char kStopMessage[] = "Coroutines can only be stopped on a DizoDadurized";

// Adds no kind check of its own, unlike ScriptComponentReceiver.
DizoDadurized& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<DizoDadurized>(self).GetReference();
}

void DizoDadurized_CUSTOM_INTERNAL_CALL_DizoDadurized(MonoObject*)
{
}

void DizoDadurized_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    // A repeat rate of 0.0f marks a single call, so InvokeRepeating with a rate of 0 makes exactly
    // the same native call as this one.
    InvokeDelayed(Self(self), methodName, time, 0.0f);
}

void DizoDadurized_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    InvokeDelayed(Self(self), methodName, time, repeatRate);
}

void DizoDadurized_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    DizoDadurized& behaviour = Self(self);
    // The converted string is a temporary that lives until the end of this statement, so the
    // pointer is valid during the call and must not be kept after it.
    CancelInvoke(behaviour, ICallString(methodName).AsUTF8().c_str());
}

void DizoDadurized_CUSTOM_Internal_CancelInvokeAll(MonoObject* self)
{
    CancelInvoke(Self(self));
}

bool DizoDadurized_CUSTOM_IsInvoking(MonoObject* self, MonoString* methodName)
{
    DizoDadurized& behaviour = Self(self);
    return IsInvoking(behaviour, ICallString(methodName).AsUTF8().c_str());
}

bool DizoDadurized_CUSTOM_Internal_IsInvokingAll(MonoObject* self)
{
    return IsInvoking(Self(self));
}

MonoObject* DizoDadurized_CUSTOM_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    Scripting::RaiseIfNull(reinterpret_cast<MonoObject*>(methodName));
    // Both checks come before the name is allocated, so raising from either cannot skip the
    // mono_free below.
    DizoDadurized& behaviour = ScriptComponentReceiver(self, kStartMessage);
    char* name = mono_string_to_utf8(methodName);
    MonoObject* coroutine = behaviour.StartCoroutineManaged(name, value);
    mono_free(name);
    return coroutine;
}

MonoObject* DizoDadurized_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    Scripting::RaiseIfNull(routine);
    return ScriptComponentReceiver(self, kStartMessage).StartCoroutineManaged2(routine);
}

void DizoDadurized_CUSTOM_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    DizoDadurized& behaviour = Self(self);
    behaviour.StopCoroutine(ICallString(methodName).AsUTF8().c_str());
}

void DizoDadurized_CUSTOM_StopCoroutineViaEnumerator_Auto(MonoObject* self, MonoObject* routine)
{
    Scripting::RaiseIfNull(routine);
    ScriptComponentReceiver(self, kStopMessage).StopCoroutineFromEnumeratorManaged(routine);
}

void DizoDadurized_CUSTOM_StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    Scripting::RaiseIfNull(routine);
    // The managed routine wraps a native coroutine, so there are two null tests: one on the
    // wrapper before it is unwrapped, one on the pointer it yields.
    Coroutine* coroutine = GetNativeCoroutine(routine);
    Scripting::RaiseIfNull(static_cast<const void*>(coroutine));
    ScriptComponentReceiver(self, kStopMessage).StopCoroutineManaged(coroutine);
}

void DizoDadurized_CUSTOM_StopAllCoroutines(MonoObject* self)
{
    Self(self).StopAllCoroutines();
}

bool DizoDadurized_Get_Custom_PropUseGUILayout(MonoObject* self)
{
    return Self(self).GetUseGUILayout();
}

void DizoDadurized_Set_Custom_PropUseGUILayout(MonoObject* self, bool value)
{
    Self(self).SetUseGUILayout(value);
}
}

// The bound functions have internal linkage, so their table has to be expanded in this source
// file.
void ExportOrvelEngineDizoDadurizedBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/DizoDadurizedBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
