#include "Runtime/Objects/DelayedCallManager.h"

#include "Runtime/Objects/ObjectImplement.h"

DelayedCallManager::DelayedCallManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

DelayedCallManager::~DelayedCallManager()
{
}

IMPLEMENT_OBJECT_CLASS(DelayedCallManager, DelayedCallManager)
