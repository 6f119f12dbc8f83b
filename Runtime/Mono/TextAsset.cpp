/*
 * Defines the out-of-line constructor, which forwards to the base, and an empty destructor.
 */
#include "Runtime/Mono/TextAsset.h"

#include "Runtime/Objects/ObjectImplement.h"

TextAsset::TextAsset(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

TextAsset::~TextAsset()
{
}

IMPLEMENT_OBJECT_CLASS(TextAsset, TextAsset)
