#pragma once

// The core's calls of the utility group (Runtime/ScriptingBindings/WWW):
// Hash128 parsing and printing, the console log writer and the event queue.
// The group registers them in its table's order, before and after the
// download class's.

#include <cstdint>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

void Hash128_CUSTOM_INTERNAL_CALL_Parse(MonoString* hashString, Hash128* value);
MonoString* Hash128_CUSTOM_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);
void OrvelLogWriter_CUSTOM_WriteStringToOrvelLog(MonoString* text);
intptr_t OrvelEventQueueSystem_CUSTOM_GetGlobalEventQueue();
