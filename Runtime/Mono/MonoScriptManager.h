#pragma once

#include <set>
#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class MonoScript;

/// The runtime script registry: every script asset of the build, ordered by
/// instance ID. The searches by name and class come with the script assets;
/// until then they find nothing.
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

    /// Adds the script's instance ID (no effect when present).
    void RegisterRuntimeScript(MonoScript& script);
    MonoScript* FindRuntimeScript(const std::string& name);
    MonoScript* FindRuntimeScript(MonoClass* klass);

    Scripts& GetScripts() { return m_RuntimeScripts; }

private:
    Scripts m_RuntimeScripts;
};
