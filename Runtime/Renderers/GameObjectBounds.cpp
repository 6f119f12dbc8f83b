/*
 * Answers bounds queries for a game object by finding its renderer and reading that renderer's
 * cached boxes. The three calculations share the lookup and the test for an empty box, and differ
 * in the space of their result: world, the object's own transform, or eight world-space corners.
 */
#include "Runtime/Renderers/GameObjectBounds.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Renderer* FindRenderer(Orvel::GameObject& gameObject)
{
    return static_cast<Renderer*>(gameObject.QueryComponentImplementation(ClassTraits_Renderer::kClassID));
}

bool HasZeroExtent(const AABB& box)
{
    // All three extents must be exactly zero: a flat box with extents (1, 0, 1) still counts as
    // having a size.
    return box.m_Extent.x == 0.0f && box.m_Extent.y == 0.0f && box.m_Extent.z == 0.0f;
}
}

bool CalculateWorldAABB(Orvel::GameObject& gameObject, AABB& result)
{
    Renderer* renderer = FindRenderer(gameObject);
    if (renderer == nullptr)
    {
        result = AABB::zero;
        return false;
    }
    renderer->GetWorldAABB(result);
    if (HasZeroExtent(result))
    {
        result = AABB::zero;
        return false;
    }
    return true;
}

AABB CalculateWorldAABB(Orvel::GameObject& gameObject)
{
    AABB result;
    // The returned flag can be dropped, since every failing path has set the zero box.
    CalculateWorldAABB(gameObject, result);
    return result;
}

bool CalculateLocalAABB(Orvel::GameObject& gameObject, AABB& result)
{
    Renderer* renderer = FindRenderer(gameObject);
    if (renderer == nullptr)
    {
        result = AABB::zero;
        return false;
    }
    AABB local;
    renderer->GetLocalAABB(local);
    if (HasZeroExtent(local))
    {
        result = AABB::zero;
        return false;
    }
    Transform* transform = gameObject.QueryComponentTransform();
    Matrix4x4f toGameObject = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    // Goes from the renderer's local space to world and on into the transform's space. When the
    // renderer's matrix equals the transform's, the two cancel out and the box stays as it was, up
    // to rounding. Without a transform the result is in world space.
    toGameObject *= renderer->GetTransformInfo().worldMatrix;
    TransformAABB(local, toGameObject, result);
    return true;
}

bool CalculateAABBCornerVertices(Orvel::GameObject& gameObject, Vector3f corners[8])
{
    Renderer* renderer = FindRenderer(gameObject);
    if (renderer == nullptr)
        return false;
    Transform& transform = renderer->GetTransform();
    AABB bounds;
    if (renderer->IsDerivedFrom(ClassTraits_SkinnedMeshRenderer::kClassID))
    {
        // These corners are already in world space and must not go through the transform again,
        // unlike the local ones below.
        renderer->GetWorldAABB(bounds);
        bounds.CalculateVertices(corners);
    }
    else
    {
        renderer->GetLocalAABB(bounds);
        bounds.CalculateVertices(corners);
        TransformPoints3x4(transform.GetLocalToWorldMatrix(), corners, corners, 8);
    }
    return !HasZeroExtent(bounds);
}
