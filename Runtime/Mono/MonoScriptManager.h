#pragma once

// The runtime script registry: every script asset of the build (the set the
// MonoManager serializes) and every script asset made at run time, found by
// class name, by full name or by managed class. Entries of destroyed scripts
// are dropped by the next search.

#include <set>
#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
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
    typedef std::set<MonoScript*> AllScripts;

    /// Adds the script (no effect when it is there).
    void RegisterRuntimeScript(MonoScript& script);
    /// Removes the script's entry.
    void UnregisterRuntimeScript(MonoScript& script);
    /// The first script, in instance-ID order, whose class name is name.
    MonoScript* FindRuntimeScript(const std::string& className);
    /// The first script with all three names.
    MonoScript* FindRuntimeScript(const std::string& className, const std::string& nameSpace,
                                  const std::string& assemblyName);
    /// The first script of the class; null for a null class.
    MonoScript* FindRuntimeScript(MonoClass* klass);
    /// Every live registered script.
    AllScripts GetAllRuntimeScripts();

    /// The script assets of the build, as the MonoManager reads and writes them.
    Scripts& GetScripts() { return m_RuntimeScripts; }

private:
    /// Walks the set in order, loading on demand and dropping dead entries, to the first match.
    template<class Matches>
    MonoScript* FindFirst(Matches matches);

    Scripts m_RuntimeScripts;
};

/// The registry of the scripting manager; before one exists, a process-wide one.
MonoScriptManager& GetMonoScriptManager();
