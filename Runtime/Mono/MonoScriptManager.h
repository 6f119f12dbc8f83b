#pragma once

// The runtime scripts: the script asset registered for each managed script
// class, found by class or by class name; and the set of script assets the
// MonoManager serializes.

#include <set>
#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;

class MonoScriptManager
{
public:
    /// Orders references by instance ID, without resolving them.
    struct ByInstanceID
    {
        bool operator()(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef std::set<PPtr<MonoScript>, ByInstanceID, stl_allocator<PPtr<MonoScript>, kMemScriptManager, 16> > Scripts;

    /// Registers the script under its class and its class name; a later script of the same class replaces it.
    void RegisterRuntimeScript(MonoScript& script);
    void UnregisterRuntimeScript(MonoScript& script);
    /// The registered runtime script, or null. Main thread only.
    MonoScript* FindRuntimeScript(MonoClass* klass);
    MonoScript* FindRuntimeScript(const std::string& className);

    /// The script assets of the build, as the MonoManager reads and writes them.
    Scripts& GetScripts() { return m_RuntimeScripts; }

private:
    Scripts m_RuntimeScripts;
};

MonoScriptManager& GetMonoScriptManager();
