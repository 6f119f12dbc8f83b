#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/ObjectImplement.h"

Behaviour::Behaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Behaviour::~Behaviour()
{
}

void Behaviour::InitializeClass()
{
}

void Behaviour::CleanupClass()
{
}

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Behaviour, Behaviour)
IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
