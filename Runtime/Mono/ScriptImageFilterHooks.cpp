/*
 * Keeps the single hook table, which is copied in on set and handed out by reference.
 */
#include "Runtime/Mono/ScriptImageFilterHooks.h"

namespace
{
ScriptImageFilterHooks gScriptImageFilterHooks;
}

void SetScriptImageFilterHooks(const ScriptImageFilterHooks& hooks)
{
    gScriptImageFilterHooks = hooks;
}

const ScriptImageFilterHooks& GetScriptImageFilterHooks()
{
    return gScriptImageFilterHooks;
}
