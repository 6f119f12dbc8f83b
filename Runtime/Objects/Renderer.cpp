/*
 * Supplies what renderers share: the transform they draw with, their layer, and the matrix and
 * bounds held in m_TransformInfo. Transform and layer are looked up through the game object on
 * each call, and without one they fall back to a shared identity transform and layer 0. That
 * transform is created on first need and lives until the class clean-up.
 */
#include "Runtime/Objects/Renderer.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Transform* gIdentityTransform = nullptr;

Transform& IdentityTransform()
{
    if (gIdentityTransform == nullptr)
    {
        gIdentityTransform = static_cast<Transform*>(
            Object::Produce(ClassTraits_Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gIdentityTransform->Reset();
    }
    return *gIdentityTransform;
}
}

Renderer::Renderer(RendererType type, MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), BaseRenderer(type)
{
    m_ReflectionProbeUsage = 1;
    m_UseLightProbes = 1;
}

Renderer::Renderer(MemLabelIdentifier label, ObjectCreationMode mode) : Renderer(kRendererUnknown, label, mode)
{
}

Renderer::~Renderer()
{
}

void Renderer::InitializeClass()
{
}

void Renderer::PostInitializeClass()
{
}

void Renderer::CleanupClass()
{
    DestroySingleObject(gIdentityTransform);
    // Cleared so that a later IdentityTransform call produces a new one instead of returning the
    // destroyed object.
    gIdentityTransform = nullptr;
}

// The fallback also covers a game object that has no transform.
Transform& Renderer::GetTransform()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? *transform : IdentityTransform();
}

void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    m_TransformInfo.worldMatrix = transform.GetLocalToWorldMatrix();
    Vector3f position;
    Quaternionf rotation;
    // Only the transform type is kept; the position and rotation outputs are dropped.
    m_TransformInfo.transformType = (uint32_t)transform.GetPositionAndRotationWithTransformType(position, rotation);
    // Dirty local bounds are refreshed first, because the world bounds below are derived from
    // them.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

int Renderer::GetLayer() const
{
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_TransformInfo.localAABB = bounds;
    m_BoundsDirty = true;
}

IMPLEMENT_OBJECT_CLASS(Renderer, Renderer)
