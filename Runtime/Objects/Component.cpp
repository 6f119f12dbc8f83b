#include "Runtime/Objects/Component.h"

#include "Runtime/Objects/ObjectImplement.h"

Orvel::Component::Component(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Orvel::Component::~Component()
{
}

template<class TransferFunction>
void Orvel::Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Orvel::Component, Component)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::Component)
