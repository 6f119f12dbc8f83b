#pragma once

#include "Runtime/Objects/EditorExtension.h"

namespace Orvel
{
/// The base of everything a game object holds (class 2).
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()
public:
    Component(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Component() override;
};
}
