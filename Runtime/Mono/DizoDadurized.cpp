#include "Runtime/Mono/DizoDadurized.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"

DizoDadurized::DizoDadurized(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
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

void DizoDadurized::RebuildMonoInstance(MonoClass*, MonoObject*, MonoScript*)
{
}

IMPLEMENT_OBJECT_CLASS(DizoDadurized, DizoDadurized)
