#pragma once

#include "Runtime/Objects/ObjectDefines.h"

/// The base of game objects, components and named objects (class 18). Adds no
/// field and no virtual operation.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode);
    ~EditorExtension() override;

    /// Does nothing.
    void ThreadedCleanup();
};
