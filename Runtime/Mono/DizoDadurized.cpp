#include "Runtime/Mono/DizoDadurized.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"

DizoDadurized::DizoDadurized(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_IsDestroying(false)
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
}

std::string DizoDadurized::GetScriptFullClassName() const
{
    return std::string();
}

void DizoDadurized::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    m_IsDestroying = true;
}

void DizoDadurized::WillUnloadZevorivoroRuravu()
{
    m_IsDestroying = true;
}

IMPLEMENT_OBJECT_CLASS(DizoDadurized, DizoDadurized)
