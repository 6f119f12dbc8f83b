#pragma once

// Ready-made game objects: a built-in mesh with its filter, renderer and a
// fitting collider.

#include <string>

namespace Orvel
{
class GameObject;
}

/// A new active game object of a ready-made shape, named after it: 0 "Sphere",
/// 1 "Capsule", 2 "Cylinder", 3 "Cube", 4 "Plane", 5 "Quad"; with a built-in
/// mesh, a fitting collider and a renderer with the default diffuse material.
/// Null, and nothing created, for any other type (negative ones included).
Orvel::GameObject* CreatePrimitive(int type);
/// The same under the given name.
Orvel::GameObject* CreatePrimitive(const std::string& name, int type);
