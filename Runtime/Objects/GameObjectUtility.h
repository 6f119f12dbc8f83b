#pragma once

// Building and tearing down game objects from code. The component-requirement
// checks, script components and the batch delete are not here yet: this is
// the part that game objects, components and delayed destruction rely on.

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

class Object;
namespace Orvel
{
class Component;
class GameObject;
}

/// Produces a component of classID and adds it to gameObject (AddComponentInternal)
/// without requirement checks. Null, with a reason in error when given, when the
/// class cannot be produced. scriptClass is not used yet.
Orvel::Component* AddComponentUnchecked(Orvel::GameObject& gameObject, int classID, MonoClass* scriptClass,
                                        std::string* error);

/// A new active game object named name with the components of the class names
/// that follow, ended by a null pointer.
Orvel::GameObject& CreateGameObject(const std::string& name, const char* componentClassName, ...);

/// Destroys object now: a game object with its whole hierarchy, a component
/// (deactivated first when its game object is active) or any other object.
/// Refusals are logged. Null is ignored.
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
/// Deactivates the game object, tells the hierarchy it is being destroyed,
/// detaches it from its parent and destroys it, children first.
void DestroyGameObjectHierarchy(Orvel::GameObject& gameObject);
