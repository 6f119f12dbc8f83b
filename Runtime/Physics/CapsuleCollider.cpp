/*
 * Derives a PhysX capsule from a radius, a total height and an axis, with the world scale folded
 * into the dimensions. GetGlobalExtents is the common source: Create, ScaleChanged, the radius and
 * height setters and GetBounds take their numbers from it. PhysX capsules lie along X, so each
 * pose combines the transform's rotation with GetLocalRotation. Axis and centre therefore reach
 * the shape as pose changes through TransformChanged, while radius and height change its geometry.
 */
#include "Runtime/Physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"

using namespace physx;

namespace
{
const TransferMetaFlags kCapsuleSettingFlags = (TransferMetaFlags)0x800;
// Floor that keeps the radius and the straight part above zero.
const float kMinExtent = 1e-5f;

/// The axis a direction names; values outside 0..2 count as X.
int AxisOf(int direction)
{
    return direction >= 0 && direction <= 2 ? direction : 0;
}

float AxisValue(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
}

CapsuleCollider::CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(0.0f, 0.0f, 0.0f)
{
}

CapsuleCollider::~CapsuleCollider()
{
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // Sized for an upright capsule, hence direction 1 at the end of both paths. Extents (0.4,
        // 1, 0.3) give radius 0.4 and height 2, which leaves a straight part of 1.2 between the
        // caps.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
    SetDirection(1);
}

Vector2f CapsuleCollider::GetGlobalExtents(const Vector3f& scaleFactor) const
{
    const Vector3f lossy = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    const Vector3f s(lossy.x * scaleFactor.x, lossy.y * scaleFactor.y, lossy.z * scaleFactor.z);
    const int a = AxisOf(m_Direction);
    // The two axes across the capsule, found by wrapping around: for Y (1) they are Z (2) and X
    // (0).
    const int b = (a + 1) % 3;
    const int c = (a + 2) % 3;
    // The larger cross scale sets the radius, since a capsule's section stays round. Along Y with
    // radius 0.5, height 2 and scale (1, 2, 3), r is 1.5 and the straight part is 4 - 3 = 1.
    const float r = std::max(std::fabs(AxisValue(s, c)), std::fabs(AxisValue(s, b))) * m_Radius;
    const float length = std::max(kMinExtent, std::fabs(m_Height * AxisValue(s, a))) - 2.0f * r;
    // When the caps use up the whole height the straight part falls back to the floor, so the
    // shape is nearly a sphere. Height 1 in the case above gives 2 - 3 = -1 and ends there; a NaN
    // length does too.
    return Vector2f(std::max(kMinExtent, r), length >= kMinExtent ? length : kMinExtent);
}

Quaternionf CapsuleCollider::GetLocalRotation() const
{
    // A quarter turn about Y lays the X axis along Z. It points to negative Z, which makes no
    // difference to a symmetric capsule.
    if (m_Direction == 2)
        return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    // A quarter turn about Z, which lays X along Y.
    if (m_Direction == 1)
        return Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
    // Covers X and also any direction outside 0..2, in agreement with AxisOf.
    return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

Vector3f CapsuleCollider::GetGlobalCenter() const
{
    return GetGameObject().GetComponentTransform().TransformPoint(m_Center);
}

Matrix4x4f CapsuleCollider::CalculateTransform() const
{
    Matrix4x4f out;
    GetPositionAndRotation(GetGameObject().GetComponentTransform(), out);
    return out;
}

void CapsuleCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    // The local rotation stands on the right, so it acts first: the capsule is turned onto its
    // axis before the object's own rotation applies.
    out.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * GetLocalRotation());
}

void CapsuleCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    const Transform& transform = GetGameObject().GetComponentTransform();
    const Vector3f p = transform.TransformPoint(m_Center);
    const Quaternionf q = transform.GetRotation() * GetLocalRotation();
    // The pose goes to the actor that holds the shape, and the last argument wakes it if it
    // sleeps.
    m_Shape->getActor()->setGlobalPose(PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w)), true);
}

AABB CapsuleCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const Vector2f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    Vector3f v(0.0f, 0.0f, 0.0f);
    const int a = AxisOf(m_Direction);
    (a == 0 ? v.x : (a == 1 ? v.y : v.z)) = extents.y * 0.5f;
    // Half of the straight part, turned into world space. Its absolute components plus the radius
    // on every side enclose both caps: straight length 1 and radius 0.5 give (0.5, 1, 0.5) upright
    // and (1, 0.5, 0.5) lying along X.
    const Vector3f w = GetGameObject().GetComponentTransform().TransformDirection(v);
    const float r = extents.x;
    return AABB(GetGlobalCenter(), Vector3f(std::fabs(w.x) + r, std::fabs(w.y) + r, std::fabs(w.z) + r));
}

void CapsuleCollider::Create(const Rigidbody* ignoreRigidbody)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector2f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    // PhysX wants half the length of the straight part, without the caps.
    FinalizeCreate(PxCapsuleGeometry(extents.x, extents.y * 0.5f), ignoreRigidbody);
}

void CapsuleCollider::ScaleChanged()
{
    // Like the box version this needs an existing shape, because m_Shape is used untested.
    PxCapsuleGeometry geometry;
    m_Shape->getCapsuleGeometry(geometry);
    const Vector2f extents = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f));
    geometry.radius = extents.x;
    geometry.halfHeight = extents.y * 0.5f;
    m_Shape->setGeometry(geometry);
}

void CapsuleCollider::SetRadius(float radius)
{
    // Written so that NaN counts as a change. The geometry below is set even for an equal radius.
    if (!(radius == m_Radius))
        m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PxCapsuleGeometry geometry;
    m_Shape->getCapsuleGeometry(geometry);
    geometry.radius = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f)).x;
    m_Shape->setGeometry(geometry);
    RigidbodyMassDistributionChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    if (!(height == m_Height))
        m_Height = height;
    if (m_Shape == nullptr)
        return;
    PxCapsuleGeometry geometry;
    m_Shape->getCapsuleGeometry(geometry);
    geometry.halfHeight = GetGlobalExtents(Vector3f(1.0f, 1.0f, 1.0f)).y * 0.5f;
    m_Shape->setGeometry(geometry);
    RigidbodyMassDistributionChanged();
}

void CapsuleCollider::SetDirection(int direction)
{
    if (direction != m_Direction)
        m_Direction = direction;
    TransformChanged(0x80000000);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (!(center.x == m_Center.x && center.y == m_Center.y && center.z == m_Center.z))
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003);
}

void CapsuleCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Passing the fields to their own setters looks redundant, but it is what carries loaded
        // values into a shape that already exists.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        if (m_Shape != nullptr)
        {
            TransformChanged(0x80000003);
            TransformChanged(0x80000000);
        }
    }
    Super::AwakeFromLoad(mode);
}

void CapsuleCollider::TransformChanged(int changeMask)
{
    Super::TransformChanged(changeMask);
    UpdateShapeFromTransform(changeMask);
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // None of the capsule's fields refers to an object, so a remap pass has nothing to visit here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kCapsuleSettingFlags);
    transfer.Transfer(m_Height, "m_Height", kCapsuleSettingFlags);
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_CLASS(CapsuleCollider, CapsuleCollider)
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)
