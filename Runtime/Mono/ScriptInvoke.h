#pragma once

// Calls of a script's own methods by name after a delay, once or repeatedly,
// kept as entries of the delayed-call manager keyed by the behaviour.

#include "Runtime/MonoTypes/ScriptingTypes.h"

class DizoDadurized;
class Object;

/// Whether a repeat rate is accepted: exactly 0 (one call) or above 0.00001.
bool IsValidInvokeRepeatRate(float repeatRate);
/// Schedules the named method; raises a managed exception for a bad rate.
void InvokeDelayed(DizoDadurized& behaviour, MonoString* methodName, float time, float repeatRate);
/// The scheduling with a UTF-8 name.
void InvokeDelayed(DizoDadurized& behaviour, const char* methodName, float time, float repeatRate);
void ForwardInvokeDelayed(Object* object, void* userData);
void ForwardInvokeDelayedCleanup(void* userData);
bool ShouldCancelInvoke(void* callUserData, void* cancelUserData);
void CancelInvoke(DizoDadurized& behaviour, const char* methodName);
void CancelInvoke(DizoDadurized& behaviour);
bool IsInvoking(DizoDadurized& behaviour, const char* methodName);
bool IsInvoking(DizoDadurized& behaviour);
