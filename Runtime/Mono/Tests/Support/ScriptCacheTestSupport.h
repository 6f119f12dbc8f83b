#pragma once

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"

/// Gives the script the shared cache of klass (null: the missing-class cache)
/// with its script type overridden, for states the fixture classes do not
/// reach by themselves. Every script of the class sees the override.
inline void ForceScriptCache(MonoScript& script, MonoClass* klass, int type)
{
    script.Rebuild(klass);
    const_cast<MonoScriptCache*>(script.GetScriptCache())->scriptType = type;
}
