#include "Runtime/Textures/Texture.h"

#include "Runtime/Objects/ObjectImplement.h"

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

Texture::~Texture()
{
}

IMPLEMENT_OBJECT_CLASS(Texture, Texture)
