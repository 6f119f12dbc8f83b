#include "Runtime/Mono/MonoScriptManager.h"

#include "Runtime/Mono/MonoScript.h"

void MonoScriptManager::RegisterRuntimeScript(MonoScript& script)
{
    m_RuntimeScripts.insert(PPtr<MonoScript>(&script));
}

// The script assets resolve no names or classes yet: nothing is found.
MonoScript* MonoScriptManager::FindRuntimeScript(const std::string&)
{
    return nullptr;
}

MonoScript* MonoScriptManager::FindRuntimeScript(MonoClass*)
{
    return nullptr;
}
