#pragma once

// The bounds of a game object as given by its first renderer.

class AABB;
class Vector3f;
namespace Orvel
{
class GameObject;
}

/// The renderer's world bounds; false with the zero box when there is no
/// renderer or its bounds have no size.
bool CalculateWorldAABB(Orvel::GameObject& gameObject, AABB& result);
/// The same bounds by value.
AABB CalculateWorldAABB(Orvel::GameObject& gameObject);
/// The renderer's local bounds in the space of the game object's transform;
/// false with the zero box when there is no renderer or the bounds have no size.
bool CalculateLocalAABB(Orvel::GameObject& gameObject, AABB& result);
/// The eight world-space corners of the renderer's bounds, in counting order.
/// False when the bounds have no size (the corners are written); false with
/// the corners untouched when there is no renderer.
bool CalculateAABBCornerVertices(Orvel::GameObject& gameObject, Vector3f corners[8]);
