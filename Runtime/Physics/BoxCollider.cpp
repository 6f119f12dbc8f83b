/*
 * Turns a local centre and size into PhysX box geometry and keeps a live shape in step with both.
 * Create builds the shape from GetGlobalExtents, ScaleChanged rewrites its dimensions in place,
 * and changes of centre travel through TransformChanged as a pose update. The setters store their
 * value even without a shape, and a later Create picks it up. Loading reuses these setters to push
 * freshly read fields into an existing shape.
 */
#include "Runtime/Physics/BoxCollider.h"

#include <cfloat>
#include <cmath>

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

using namespace physx;

namespace
{
const TransferMetaFlags kSettingFlags = (TransferMetaFlags)0x800;

/// |value|, at least the float epsilon (NaN becomes the epsilon too).
float FloorExtent(float value)
{
    const float a = std::fabs(value);
    return a >= FLT_EPSILON ? a : FLT_EPSILON;
}

/// Differs when any component differs; a NaN component always does.
bool Differs(const Vector3f& a, const Vector3f& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z);
}
}

BoxCollider::BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Center(0.0f, 0.0f, 0.0f), m_Size(1.0f, 1.0f, 1.0f)
{
}

BoxCollider::~BoxCollider()
{
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
}

void BoxCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // Bounds hold half extents while m_Size is the full edge length: an extent of (0.5, 1,
        // 0.5) gives a size of (1, 2, 1). The setters are used so that an existing shape follows.
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetSize(Vector3f(1.0f, 1.0f, 1.0f));
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
}

Vector3f BoxCollider::GetGlobalExtents(const Vector3f& scaleFactor) const
{
    // Mirrored and flattened objects still yield positive extents, which PhysX requires of a box:
    // size (2, 1, 1) under scale (-3, 1, 0) gives (3, 0.5, epsilon).
    const Vector3f s = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    return Vector3f(FloorExtent(s.x * scaleFactor.x * m_Size.x * 0.5f), FloorExtent(s.y * scaleFactor.y * m_Size.y * 0.5f),
                    FloorExtent(s.z * scaleFactor.z * m_Size.z * 0.5f));
}

Vector3f BoxCollider::GetGlobalCenter() const
{
    return GetGameObject().GetComponentTransform().TransformPoint(m_Center);
}

void BoxCollider::Create(const Rigidbody* ignoreRigidbody)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    FinalizeCreate(PxBoxGeometry(extents.x, extents.y, extents.z), ignoreRigidbody);
}

void BoxCollider::ScaleChanged()
{
    // Needs an existing shape, as m_Shape is used untested; SetSize checks for one before it calls
    // this.
    PxBoxGeometry geometry;
    m_Shape->getBoxGeometry(geometry);
    const Vector3f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    geometry.halfExtents = PxVec3(extents.x, extents.y, extents.z);
    m_Shape->setGeometry(geometry);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    // Only the store depends on a difference. The shape below is refreshed even for an equal size,
    // and AwakeFromLoad relies on that when it passes m_Size itself.
    if (Differs(size, m_Size))
        m_Size = size;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    // Comes after the geometry is set, because new dimensions change how the body's mass is
    // spread.
    RigidbodyMassDistributionChanged();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (Differs(center, m_Center))
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003);
}

void BoxCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        // Tested again because SetSize has called out to the rigidbody code since the first test.
        if (m_Shape != nullptr)
            TransformChanged(0x80000003);
    }
    Super::AwakeFromLoad(mode);
}

void BoxCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void BoxCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void BoxCollider::TransformChanged(int changeMask)
{
    Super::TransformChanged(changeMask);
    UpdateShapeFromTransform(changeMask);
}

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The box adds no object references of its own, so a remap pass is done after the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Align();
    bool converted = false;
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.IsCurrentVersion())
        {
            // Older data holds half extents: a stored (0.5, 1, 0.5) becomes a size of (1, 2, 1).
            // Starting from the current size means that an entry left unread gives that size back.
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents", kSettingFlags);
            m_Size = extents * 2.0f;
            converted = true;
        }
    }
    // After a conversion m_Size already holds the result, so its own entry is not read over it.
    if (!converted)
        transfer.Transfer(m_Size, "m_Size", kSettingFlags);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_CLASS(BoxCollider, BoxCollider)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
