#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/ScriptingBackend.h"
#include "Runtime/Objects/ObjectImplement.h"

MonoScript::MonoScript(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_ExecutionOrder(0),
      m_IsEditorScript(false),
      m_ScriptClass(nullptr),
      m_ScriptType(kScriptTypeNotInitialized)
{
}

MonoScript::~MonoScript()
{
}

std::string MonoScript::GetScriptClassName() const
{
    if (m_ScriptClass != nullptr)
        return scripting_class_get_name(m_ScriptClass);
    // Until the script's class is known, the asset is named after it.
    return m_ClassName.empty() ? std::string(GetName()) : m_ClassName;
}

std::string MonoScript::GetScriptFullClassName() const
{
    const std::string nameSpace = m_ScriptClass != nullptr ? scripting_class_get_namespace(m_ScriptClass) : m_Namespace;
    const std::string name = GetScriptClassName();
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

void MonoScript::SetScriptCache(MonoClass* klass, int scriptType)
{
    m_ScriptClass = klass;
    m_ScriptType = scriptType;
    if (klass != nullptr)
    {
        m_ClassName = scripting_class_get_name(klass);
        m_Namespace = scripting_class_get_namespace(klass);
    }
}

MonoScript* CreateMonoScriptFromScriptingType(MonoClass*)
{
    return nullptr;
}

IMPLEMENT_OBJECT_CLASS(MonoScript, MonoScript)
