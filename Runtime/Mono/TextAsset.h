#pragma once

#include "Runtime/Objects/NamedObject.h"

/// A text or binary asset (class 49); the base of scripts and shaders. Only
/// what other code relies on so far: the class itself.
class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
public:
    TextAsset(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TextAsset() override;
};
