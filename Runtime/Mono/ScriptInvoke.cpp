/*
 * Turns a script's request to run one of its methods later into a delayed-call entry made of the
 * behaviour, ForwardInvokeDelayed and the method name as user data. When the entry fires, the name
 * is called on the behaviour. Cancelling and querying find entries by the same behaviour and
 * callback, with the name compared by ShouldCancelInvoke when one is given.
 */
#include "Runtime/Mono/ScriptInvoke.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/DelayedCallManager.h"

namespace
{
/// Runs in the passes after the fixed steps and after the frame's updates.
const DelayedCallManager::DelayedCallMode kInvokeMode = static_cast<DelayedCallManager::DelayedCallMode>(3);
// Exclusive bound: a rate of exactly this value is refused.
const float kSmallestRepeatRate = 0.00001f;

// The entry takes over name and its cleanup calls mono_free, so name must come from Mono's
// allocator.
void Schedule(DizoDadurized& behaviour, char* name, float time, float repeatRate)
{
    CallDelayed(&ForwardInvokeDelayed, PPtr<Object>(&behaviour), time, name, repeatRate, &ForwardInvokeDelayedCleanup,
                kInvokeMode);
}
}

// 0 and 0.5 pass; 0.000001, negative rates and NaN fail.
bool IsValidInvokeRepeatRate(float repeatRate)
{
    return repeatRate == 0.0f || repeatRate > kSmallestRepeatRate;
}

void InvokeDelayed(DizoDadurized& behaviour, MonoString* methodName, float time, float repeatRate)
{
    // Checked before the name is converted, so a refused rate allocates nothing.
    if (!IsValidInvokeRepeatRate(repeatRate))
        Scripting::RaiseMonoException("Invoke repeat rate has to be larger than 0.00001F)");
    Schedule(behaviour, mono_string_to_utf8(methodName), time, repeatRate);
}

void InvokeDelayed(DizoDadurized& behaviour, const char* methodName, float time, float repeatRate)
{
    // Going through a managed string yields a Mono-allocated copy, so the caller keeps its own
    // buffer.
    InvokeDelayed(behaviour, mono_string_new(mono_domain_get(), methodName), time, repeatRate);
}

void ForwardInvokeDelayed(Object* object, void* userData)
{
    DizoDadurized& behaviour = *static_cast<DizoDadurized*>(object);
    // Without a managed instance the call is skipped silently.
    if (behaviour.GetInstance() != nullptr)
        behaviour.CallMethodInactive(static_cast<const char*>(userData));
}

void ForwardInvokeDelayedCleanup(void* userData)
{
    mono_free(userData);
}

// Compares text, because each entry has its own copy of the name.
bool ShouldCancelInvoke(void* callUserData, void* cancelUserData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(cancelUserData)) == 0;
}

void CancelInvoke(DizoDadurized& behaviour, const char* methodName)
{
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, &ShouldCancelInvoke,
                                              const_cast<char*>(methodName));
}

void CancelInvoke(DizoDadurized& behaviour)
{
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, nullptr, nullptr);
}

bool IsInvoking(DizoDadurized& behaviour, const char* methodName)
{
    return GetDelayedCallManager().HasDelayedCall(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, &ShouldCancelInvoke,
                                                  const_cast<char*>(methodName));
}

bool IsInvoking(DizoDadurized& behaviour)
{
    return GetDelayedCallManager().HasDelayedCall(PPtr<Object>(&behaviour), &ForwardInvokeDelayed, nullptr, nullptr);
}
