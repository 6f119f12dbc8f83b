/*
 * Passes construction straight to Object; destruction goes through ThreadedCleanup, whose body is
 * empty, before the base destructor runs.
 */
#include "Runtime/Objects/EditorExtension.h"

#include "Runtime/Objects/ObjectImplement.h"

EditorExtension::EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode)
{
}

EditorExtension::~EditorExtension()
{
    ThreadedCleanup();
}

void EditorExtension::ThreadedCleanup()
{
}

IMPLEMENT_OBJECT_CLASS(EditorExtension, EditorExtension)
