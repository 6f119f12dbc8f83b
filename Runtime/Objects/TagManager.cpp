#include "Runtime/Objects/TagManager.h"

#include "Runtime/Objects/ObjectImplement.h"

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

TagManager::~TagManager()
{
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(TagManager, TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)
