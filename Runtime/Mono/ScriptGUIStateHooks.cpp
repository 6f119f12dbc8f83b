/*
 * Defines the one shared hook table, both pointers starting out null.
 */
#include "Runtime/Mono/ScriptGUIStateHooks.h"

ScriptGUIStateHooks gScriptGUIStateHooks = {nullptr, nullptr};
