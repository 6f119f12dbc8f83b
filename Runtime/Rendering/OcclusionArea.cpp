/*
 * Stores a box as size and centre in its game object's local space and works out the world values
 * from the transform on each call, so nothing needs updating when the object moves. Both getters
 * need a game object with a transform.
 */
#include "Runtime/Rendering/OcclusionArea.h"

#include <cmath>

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

OcclusionArea::OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Size(1.0f, 1.0f, 1.0f)
    , m_Center(0.0f, 0.0f, 0.0f)
    , m_IsViewVolume(true)
{
}

void OcclusionArea::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

Vector3f OcclusionArea::GetGlobalExtents() const
{
    const Vector3f scale = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    // Half of each side, made positive because a mirrored scale is negative: scale -2 and size 3
    // give 3. Rotation is not applied, so these run along the object's own axes.
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5f), std::fabs(scale.y * m_Size.y * 0.5f),
                    std::fabs(scale.z * m_Size.z * 0.5f));
}

Vector3f OcclusionArea::GetGlobalCenter() const
{
    return GetGameObject().GetComponentTransform().TransformPoint(m_Center);
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    const TransferMetaFlags vectorNode = (TransferMetaFlags)0x200000;
    transfer.Transfer(m_Size, "m_Size", vectorNode);
    transfer.Transfer(m_Center, "m_Center", vectorNode);
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // Pads after the bool so that whatever follows starts aligned.
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(OcclusionArea, OcclusionArea)
IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)
