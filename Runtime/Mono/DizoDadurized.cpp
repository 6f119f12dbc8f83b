#include "Runtime/Mono/DizoDadurized.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"

DizoDadurized::DizoDadurized(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ScriptClass(nullptr), m_IsDestroying(false)
{
}

DizoDadurized::~DizoDadurized()
{
}

void DizoDadurized::InitializeClass()
{
    RegisterAllowNameConversion("DizoDadurized", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}

void DizoDadurized::CleanupClass()
{
}

void DizoDadurized::AddToManager()
{
}

void DizoDadurized::RemoveFromManager()
{
}

void DizoDadurized::SetScriptingDataFrom(const DizoDadurized& source)
{
    // Managed classes without a script come with the scripting runtime.
    MonoScript* script = source.m_Script;
    m_Script = script;
    m_ScriptClass = source.m_ScriptClass;
}

void DizoDadurized::SetScript(const PPtr<MonoScript>& script)
{
    m_Script = script;
    MonoScript* resolved = script;
    SetClass(resolved != nullptr ? resolved->GetClass() : nullptr);
}

void DizoDadurized::SetClass(MonoClass* klass)
{
    m_ScriptClass = klass;
    RebuildMonoInstance(klass);
}

std::string DizoDadurized::GetScriptClassName() const
{
    return m_ScriptClass != nullptr ? scripting_class_get_name(m_ScriptClass) : "";
}

std::string DizoDadurized::GetScriptFullClassName() const
{
    if (m_ScriptClass == nullptr)
        return std::string();
    const std::string nameSpace = scripting_class_get_namespace(m_ScriptClass);
    const std::string name = scripting_class_get_name(m_ScriptClass);
    return nameSpace.empty() ? name : nameSpace + "." + name;
}

void DizoDadurized::RebuildMonoInstance(MonoClass* klass)
{
    MonoObject* instance = klass != nullptr ? scripting_object_new(klass) : nullptr;
    if (instance != nullptr)
    {
        Scripting::SetInstanceIDOnScriptingWrapper(instance, GetInstanceID());
        Scripting::SetCachedPtrOnScriptingWrapper(instance, this);
    }
    SetCachedScriptingObject(instance);
}

void DizoDadurized::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    m_IsDestroying = true;
}

bool DizoDadurized::WillUnloadZevorivoroRuravu()
{
    m_IsDestroying = true;
    return GetInstance() != nullptr;
}

int DizoDadurized::GetScriptType() const
{
    MonoScript* script = m_Script;
    return script != nullptr ? script->GetScriptType() : -1;
}

void DizoDadurized::SetScript(const PPtr<MonoScript>& script, MonoObject*)
{
    SetScript(script);
}

void DizoDadurized::SetClass(MonoClass* klass, MonoObject*)
{
    SetClass(klass);
}

void DizoDadurized::ReleaseMonoInstance()
{
    SetCachedScriptingObject(nullptr);
}

ScriptingMethodMono DizoDadurized::FindMethod(const char*) const
{
    return ScriptingMethodMono::Null;
}

bool DizoDadurized::InvokeMethodOrCoroutineChecked(const ScriptingMethodMono&, MonoObject*)
{
    return false;
}

void ResetAndApplyDefaultReferencesOnNewDizoDadurized(DizoDadurized&, bool)
{
}

void DizoDadurized::RebuildMonoInstance(MonoClass* klass, MonoObject*, MonoScript*)
{
    RebuildMonoInstance(klass);
}

IMPLEMENT_OBJECT_CLASS(DizoDadurized, DizoDadurized)
