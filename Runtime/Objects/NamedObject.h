#pragma once

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Strings/ConstantString.h"

/// The base of assets that carry a name (class 130, abstract): materials,
/// textures, meshes, clips and the other asset classes. The name is interned,
/// so that many objects with one name share one copy of the text.
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// An empty name.
    NamedObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NamedObject() override;

    /// The name, never null ("" when empty).
    const char* GetName() const override { return m_Name.c_str(); }
    /// Does nothing for the current text; otherwise takes the name under the
    /// object's own label (a common string is shared, other texts copied).
    void SetName(const char* name) override;

private:
    ConstantString m_Name;
};
