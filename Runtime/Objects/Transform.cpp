#include "Runtime/Objects/Transform.h"

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_WantsTransformChanged(0)
    , m_PendingChangeMask(kPositionChanged | kRotationChanged | kScaleChanged)
    , m_InternalTransformType(kNoScaleTransform)
    , m_Children(label)
    , m_Father(nullptr)
    , m_SceneRootNode(this)
{
}

Transform::~Transform()
{
    m_SceneRootNode.RemoveFromList();
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
}

void Transform::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    m_WantsTransformChanged = (mask & Orvel::kSupportsTransformChanged) != 0 ? 1 : 0;
}

Transform::iterator Transform::Find(const Transform* child)
{
    iterator it = m_Children.begin();
    for (; it != m_Children.end(); ++it)
    {
        if (*it == child)
            break;
    }
    return it;
}

void Transform::ClearChild(Transform* child)
{
    iterator it = Find(child);
    if (it != m_Children.end())
        m_Children.erase(it);
}

void Transform::RecalculateTransformType()
{
    const Vector3f& s = m_LocalScale;
    const float ax = std::fabs(s.x), ay = std::fabs(s.y), az = std::fabs(s.z);
    int type;
    if (std::fabs(ax - ay) <= Vector3f::epsilon && std::fabs(ax - az) <= Vector3f::epsilon)
        type = std::fabs(ax - 1.0f) <= Vector3f::epsilon ? kNoScaleTransform : kUniformScaleTransform;
    else
        type = kNonUniformScaleTransform;
    const int negativeAxes = (s.x < 0.0f) + (s.y < 0.0f) + (s.z < 0.0f);
    if (negativeAxes & 1)
        type |= kOddNegativeScaleTransform;
    m_InternalTransformType = type;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f local;
    local.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    if (m_Father == nullptr)
        return local;
    Matrix4x4f world = m_Father->GetLocalToWorldMatrix();
    world *= local;
    return world;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(GetLocalToWorldMatrix().GetPtr(), inverse.GetPtr());
    return inverse;
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Transform, Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)
