/*
 * Keeps a sphere's radius and centre in local units and mirrors them into a PhysX shape while one
 * exists. Create builds the shape from the scaled radius. The setters store the value first and
 * touch the shape only if there is one, so they also work before Create. Size changes pass through
 * ScaleChanged, centre changes through TransformChanged, and both measure the sphere with the
 * transform's current world scale and pose.
 */
#include "Runtime/Physics/SphereCollider.h"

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
const TransferMetaFlags kSphereSettingFlags = (TransferMetaFlags)0x800;
// Floor for the scaled radius, so a zero radius or a zero scale still gives PhysX a sphere of
// positive size.
const float kMinRadius = 1e-5f;
}

SphereCollider::SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Radius(0.5f), m_Center(0.0f, 0.0f, 0.0f)
{
}

SphereCollider::~SphereCollider()
{
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // The largest half extent becomes the radius: extents of (1, 2, 0.5) give 2. The sphere
        // spans the box along each axis, though the box's corners can stick out.
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
}

// A sphere cannot become an ellipsoid, so the largest axis decides. With m_Radius 0.5, world scale
// (2, -3, 1) and factor (1, 1, 1) the result is 3 * 0.5 = 1.5; the sign of a mirrored axis is
// dropped.
float SphereCollider::GetScaledRadius(const Vector3f& scaleFactor) const
{
    const Vector3f s = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    const float largest =
        std::max(std::fabs(s.x * scaleFactor.x), std::max(std::fabs(s.y * scaleFactor.y), std::fabs(s.z * scaleFactor.z)));
    return std::max(kMinRadius, std::fabs(largest * m_Radius));
}

Vector3f SphereCollider::GetGlobalCenter() const
{
    return GetGameObject().GetComponentTransform().TransformPoint(m_Center);
}

void SphereCollider::Create(const Rigidbody* ignoreRigidbody)
{
    if (m_Shape != nullptr)
        Cleanup();
    FinalizeCreate(PxSphereGeometry(GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f))), ignoreRigidbody);
}

// Needs a live shape, which SetRadius checks before calling.
void SphereCollider::ScaleChanged()
{
    PxSphereGeometry geometry;
    m_Shape->getSphereGeometry(geometry);
    geometry.radius = GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f));
    m_Shape->setGeometry(geometry);
}

void SphereCollider::SetRadius(float radius)
{
    if (!(radius == m_Radius))
        m_Radius = radius;
    // An unchanged radius still gets this far, and AwakeFromLoad relies on that: it passes
    // m_Radius itself to push a loaded value into the shape.
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    RigidbodyMassDistributionChanged();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (!(center.x == m_Center.x && center.y == m_Center.y && center.z == m_Center.z))
        m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003);
}

void SphereCollider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        if (m_Shape != nullptr)
            TransformChanged(0x80000003);
    }
    Super::AwakeFromLoad(mode);
}

void SphereCollider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    GetPositionAndRotationUtility(transform, m_Center, out);
}

void SphereCollider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(m_Center);
}

void SphereCollider::TransformChanged(int changeMask)
{
    Super::TransformChanged(changeMask);
    UpdateShapeFromTransform(changeMask);
}

AABB SphereCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const float r = GetScaledRadius(Vector3f(1.0f, 1.0f, 1.0f));
    return AABB(GetGlobalCenter(), Vector3f(r, r, r));
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The radius and centre hold no object references, so a pass that only remaps references can
    // stop after the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Align();
    transfer.Transfer(m_Radius, "m_Radius", kSphereSettingFlags);
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_CLASS(SphereCollider, SphereCollider)
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
