#include "Runtime/Terrain/Terrain.h"

#include "Runtime/Objects/ObjectImplement.h"

Terrain::Terrain(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

Terrain::~Terrain() {}

template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Terrain, Terrain)
IMPLEMENT_OBJECT_SERIALIZE(Terrain)
