/*
 * Keeps the scripts as a set of references ordered by instance ID and answers each look-up with a
 * linear walk over it. One template holds the walk and takes the test as a callable, so the
 * searches by name, by full name and by class differ only in that test. The walk also erases dead
 * entries, so a search can change the set and must not run inside a loop over GetScripts().
 */
#include "Runtime/Mono/MonoScriptManager.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"

template<class Matches>
MonoScript* MonoScriptManager::FindFirst(Matches matches)
{
    for (Scripts::iterator it = m_RuntimeScripts.begin(); it != m_RuntimeScripts.end();)
    {
        MonoScript* script = it->GetInstanceID() != 0 ? static_cast<MonoScript*>(*it) : nullptr;
        if (script == nullptr)
        {
            // erase returns the entry after the removed one, so the loop must not advance again or
            // it would skip a script.
            it = m_RuntimeScripts.erase(it);
            continue;
        }
        if (matches(*script))
            return script;
        ++it;
    }
    return nullptr;
}

void MonoScriptManager::RegisterRuntimeScript(MonoScript& script)
{
    m_RuntimeScripts.insert(PPtr<MonoScript>(&script));
}

void MonoScriptManager::UnregisterRuntimeScript(MonoScript& script)
{
    m_RuntimeScripts.erase(PPtr<MonoScript>(&script));
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className)
{
    return FindFirst([&className](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className, const std::string& nameSpace,
                                                 const std::string& assemblyName)
{
    return FindFirst([&](MonoScript& script) {
        return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace &&
               script.GetAssemblyName() == assemblyName;
    });
}

MonoScript* MonoScriptManager::FindRuntimeScript(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return FindFirst([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScriptManager::AllScripts MonoScriptManager::GetAllRuntimeScripts()
{
    AllScripts all;
    // The test refuses every script, so the walk runs to the end and collects each live one.
    FindFirst([&all](MonoScript& script) {
        all.insert(&script);
        return false;
    });
    return all;
}

MonoScriptManager& GetMonoScriptManager()
{
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        return manager->GetMonoScriptManager();
    static MonoScriptManager beforeStartUp;
    return beforeStartUp;
}
