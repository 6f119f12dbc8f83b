/*
 * Holds one shared hook table; a reference handed out earlier sees later replacements.
 */
#include "Runtime/Serialize/ScriptComponentHooks.h"

namespace
{
ScriptComponentHooks gHooks;
}

void SetScriptComponentHooks(const ScriptComponentHooks& hooks)
{
    gHooks = hooks;
}

const ScriptComponentHooks& GetScriptComponentHooks()
{
    return gHooks;
}
