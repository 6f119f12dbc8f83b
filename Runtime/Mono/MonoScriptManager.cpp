#include "Runtime/Mono/MonoScriptManager.h"

#include <vector>

#include "Runtime/Mono/MonoScript.h"

namespace
{
/// The registered scripts by instance ID; a script that is gone no longer answers.
std::vector<int>& Registered()
{
    static std::vector<int> scripts;
    return scripts;
}

template<class Matches>
MonoScript* FindLast(Matches matches)
{
    const std::vector<int>& scripts = Registered();
    for (std::vector<int>::const_reverse_iterator it = scripts.rbegin(); it != scripts.rend(); ++it)
    {
        Object* object = Object::IDToPointer(*it);
        if (object != nullptr && object->GetClassID() == ClassTraits_MonoScript::kClassID &&
            matches(*static_cast<MonoScript*>(object)))
            return static_cast<MonoScript*>(object);
    }
    return nullptr;
}
}

void MonoScriptManager::RegisterRuntimeScript(MonoScript& script)
{
    UnregisterRuntimeScript(script);
    Registered().push_back(script.GetInstanceID());
    m_RuntimeScripts.insert(PPtr<MonoScript>(&script));
}

void MonoScriptManager::UnregisterRuntimeScript(MonoScript& script)
{
    m_RuntimeScripts.erase(PPtr<MonoScript>(&script));
    std::vector<int>& scripts = Registered();
    for (std::vector<int>::iterator it = scripts.begin(); it != scripts.end(); ++it)
    {
        if (*it == script.GetInstanceID())
        {
            scripts.erase(it);
            return;
        }
    }
}

MonoScript* MonoScriptManager::FindRuntimeScript(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    return FindLast([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* MonoScriptManager::FindRuntimeScript(const std::string& className)
{
    return FindLast([&className](MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScriptManager& GetMonoScriptManager()
{
    static MonoScriptManager manager;
    return manager;
}
