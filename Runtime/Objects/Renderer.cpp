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

void BaseRenderer::RefreshIfDirty()
{
    if (!m_TransformDirty && !m_BoundsDirty)
        return;
    UpdateTransformInfo();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void BaseRenderer::GetWorldAABB(AABB& result)
{
    RefreshIfDirty();
    result = m_TransformInfo.worldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& result)
{
    RefreshIfDirty();
    result = m_TransformInfo.localAABB;
}

const TransformInfo& BaseRenderer::GetTransformInfo()
{
    RefreshIfDirty();
    return m_TransformInfo;
}

Renderer::Renderer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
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
    gIdentityTransform = nullptr;
}

Transform& Renderer::GetTransform()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? *transform : IdentityTransform();
}

void Renderer::UpdateTransformInfo()
{
    m_TransformInfo.worldMatrix = GetTransform().GetLocalToWorldMatrix();
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_TransformInfo.localAABB = bounds;
    m_BoundsDirty = true;
}

IMPLEMENT_OBJECT_CLASS(Renderer, Renderer)
