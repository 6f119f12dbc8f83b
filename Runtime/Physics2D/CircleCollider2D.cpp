/*
 * Builds the circle fixture of a collider from its radius and offset. Changes of radius run
 * through the base class's RecreateCollider, which calls back into CreateInternal. The centre is
 * mapped by the body-relative matrix, while the radius is scaled separately, because a circle
 * shape has no way to hold a stretch.
 */
#include "Runtime/Physics2D/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"

namespace
{
float ClampRadius(float radius)
{
    return std::min(std::max(radius, 0.0001f), 1000000.0f);
}
}

CircleCollider2D::CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D()
{
}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB box;
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), box))
        return;
    // Extents are half sizes, so the larger one is a radius that spans the longer side: 2 by 1
    // gives 2.
    m_Radius = ClampRadius(std::max(box.m_Extent.x, box.m_Extent.y));
    m_Offset = Vector2f(box.m_Center.x, box.m_Center.y);
}

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampRadius(m_Radius);
}

void CircleCollider2D::SetRadius(float radius)
{
    if (std::fabs(radius - m_Radius) <= 0.000001f)
        return;
    m_Radius = ClampRadius(radius);
    // Without fixtures there is nothing to replace; a later CreateInternal reads the stored
    // radius.
    if (GetShapeCount() > 0)
        RecreateCollider(true, nullptr);
}

void CircleCollider2D::CreateInternal(Rigidbody2D* ignoreRigidbody)
{
    if (!IsGameObjectActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(body, matrix, ignoreRigidbody);
    const Vector2f center = MapPoint(matrix, m_Offset.x, m_Offset.y);
    const Vector3f scale = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    b2CircleShape shape;
    shape.m_p = b2Vec2(center.x, center.y);
    // The absolute values keep a mirrored object's radius positive: scale (-3, 2) and radius 0.5
    // give 1.5. The product is clamped again because the scale can carry a valid radius out of
    // range.
    shape.m_radius = ClampRadius(std::max(std::fabs(scale.x), std::fabs(scale.y)) * m_Radius);
    b2FixtureDef definition;
    InitializeDefaultFixtureDef(definition);
    definition.shape = &shape;
    FinalizeCreate(matrix, definition, body, nullptr);
}

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    if constexpr (TransferFunction::IsReading())
    {
        // The offset's key in version 1; read after Super::Transfer, it replaces the value from
        // there.
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(m_Offset, "m_Center");
    }
    transfer.Transfer(m_Radius, "m_Radius");
}

IMPLEMENT_OBJECT_CLASS(CircleCollider2D, CircleCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(CircleCollider2D)
