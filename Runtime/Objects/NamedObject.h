#pragma once

#include "Runtime/Objects/EditorExtension.h"

/// The base of assets that carry a name (class 130, abstract).
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    NamedObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NamedObject() override;
};
