#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Objects/ObjectImplement.h"

MeshFilter::MeshFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

MeshFilter::~MeshFilter()
{
}

IMPLEMENT_OBJECT_CLASS(MeshFilter, MeshFilter)
