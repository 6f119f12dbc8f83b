#pragma once

#include "Runtime/Objects/NamedObject.h"

/// The base of every texture (class 27, abstract). So far only what the
/// texture atlas and sprite code ask of a texture.
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture, NamedObject)
public:
    Texture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Texture() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Whether the texture has a mip chain.
    virtual bool HasMipMap() const { return false; }
};
