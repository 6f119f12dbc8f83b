#pragma once

// What loading asks of script components (class 114) and scripts (class 115),
// which the scripting runtime defines above serialization. The script
// component class installs the table in its class initialisation and takes it
// away in its clean-up. Without it a script's execution order is 0, a script
// has no class name to report, and a script component produced for a file is
// left without its script.

#include <string>

class Object;

struct ScriptComponentHooks
{
    /// The instance ID of the script a script component runs; 0 for none.
    int (*scriptInstanceIDOf)(Object& behaviour) = nullptr;
    /// A script's execution order: lower orders awake first.
    int (*executionOrderOf)(Object& script) = nullptr;
    /// A script's full class name ("Namespace.Class").
    std::string (*fullClassNameOf)(Object& script) = nullptr;
    /// Gives a script component just produced for a file its script:
    /// scriptInstanceID is stored; script is that script when it is loaded, else null.
    void (*bindProducedBehaviour)(Object& behaviour, int scriptInstanceID, Object* script) = nullptr;
};

/// Replaces the whole table; a default-constructed one takes every hook away.
void SetScriptComponentHooks(const ScriptComponentHooks& hooks);
const ScriptComponentHooks& GetScriptComponentHooks();
