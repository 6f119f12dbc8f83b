#pragma once

#include "Runtime/Objects/EditorExtension.h"

namespace Orvel
{
/// A game object: the holder of components (class 1).
class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    GameObject(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GameObject() override;

    static void InitializeClass();
    static void CleanupClass();
};
}
