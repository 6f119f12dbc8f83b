#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Objects/ObjectImplement.h"

MonoScript::MonoScript(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_ExecutionOrder(0)
{
}

MonoScript::~MonoScript()
{
}

IMPLEMENT_OBJECT_CLASS(MonoScript, MonoScript)
