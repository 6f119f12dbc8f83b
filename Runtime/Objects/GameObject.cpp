#include "Runtime/Objects/GameObject.h"

#include "Runtime/Objects/ObjectImplement.h"

Orvel::GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Orvel::GameObject::~GameObject()
{
}

void Orvel::GameObject::InitializeClass()
{
}

void Orvel::GameObject::CleanupClass()
{
}

template<class TransferFunction>
void Orvel::GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Orvel::GameObject, GameObject)
IMPLEMENT_OBJECT_SERIALIZE(Orvel::GameObject)
