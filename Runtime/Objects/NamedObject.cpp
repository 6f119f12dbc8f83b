#include "Runtime/Objects/NamedObject.h"

#include "Runtime/Objects/ObjectImplement.h"

NamedObject::NamedObject(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

NamedObject::~NamedObject()
{
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(NamedObject, NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
