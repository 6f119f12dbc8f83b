#pragma once

// The runtime scripts: the script asset registered for each managed script
// class, found by class or by class name.

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

class MonoScript;

class MonoScriptManager
{
public:
    /// Registers the script under its class and its class name; a later script of the same class replaces it.
    void RegisterRuntimeScript(MonoScript& script);
    void UnregisterRuntimeScript(MonoScript& script);
    /// The registered runtime script, or null. Main thread only.
    MonoScript* FindRuntimeScript(MonoClass* klass);
    MonoScript* FindRuntimeScript(const std::string& className);
};

MonoScriptManager& GetMonoScriptManager();
