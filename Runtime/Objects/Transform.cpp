#include "Runtime/Objects/Transform.h"

#include "Runtime/Objects/ObjectImplement.h"

Transform::Transform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_WantsTransformChanged(0)
    , m_PendingChangeMask(kPositionChanged | kRotationChanged | kScaleChanged)
    , m_Children(label)
    , m_Father(nullptr)
{
}

Transform::~Transform()
{
}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(Transform, Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)
