#include "Runtime/Objects/Transform.h"

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ImmediatePtrTransfer.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Math/VectorTransfer.h"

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

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* father = m_Father; father != nullptr; father = father->m_Father)
        rotation = father->m_LocalRotation * rotation;
    return rotation;
}

void Transform::CopyTRSNoNotification(const Transform& source)
{
    m_LocalRotation = source.m_LocalRotation;
    m_LocalPosition = source.m_LocalPosition;
    m_LocalScale = source.m_LocalScale;
    RecalculateTransformType();
}

void Transform::SetPosition(const Vector3f& position)
{
    const Vector3f local = m_Father != nullptr ? m_Father->GetWorldToLocalMatrix().MultiplyPoint3(position) : position;
    if (local == m_LocalPosition)
        return;
    m_LocalPosition = local;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    // A quaternion too short (or not finite) to normalise stands for no rotation.
    const float length = Magnitude(rotation);
    const Quaternionf world = length > Vector3f::epsilon && std::isfinite(length) ? rotation / length
                                                                                   : Quaternionf::identity();
    m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * world : world;
    SendTransformChanged(kRotationChanged);
}

void Transform::SendTransformChanged(int mask)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MessageData data;
    data.SetData(mask);
    gameObject->SendMessageAny(kTransformChanged, data);
}

namespace
{
const TransferMetaFlags kVectorMetaFlags = (TransferMetaFlags)(0x800 | 0x200000);
const TransferMetaFlags kFatherMetaFlags = (TransferMetaFlags)0x10001;
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kVectorMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kVectorMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kVectorMetaFlags);
    if constexpr (TransferFunction::IsReading())
        RecalculateTransformType();

    // Cloning and copying leave the hierarchy as it is.
    if ((transfer.GetFlags() & kSkipObjectLinks) != 0)
        return;

    dynamic_array<ImmediatePtr<Transform> > children(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        children.reserve(m_Children.size());
        for (Transform* child : m_Children)
            children.push_back(ImmediatePtr<Transform>(child));
    }
    transfer.Transfer(children, "m_Children", kComponentLinkMetaFlags);
    const bool readChildren = DidReadLastField(transfer);
    ImmediatePtr<Transform> father(m_Father);
    transfer.Transfer(father, "m_Father", kFatherMetaFlags);
    const bool readFather = DidReadLastField(transfer);

    // The links change when they were read, or rewritten by the remapping kind.
    bool storeLinks = TransferFunction::IsReading();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        storeLinks = transfer.ReadsBack();
    if (storeLinks && readChildren)
    {
        m_Children.clear();
        for (const ImmediatePtr<Transform>& child : children)
            m_Children.push_back(child.GetPtr());
    }
    if (storeLinks && readFather)
        m_Father = father.GetPtr();
}

IMPLEMENT_OBJECT_CLASS(Transform, Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)
