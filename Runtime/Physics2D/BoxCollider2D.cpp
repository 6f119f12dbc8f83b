/*
 * Builds the polygon fixture of a box from its size and offset. SetSize goes through the base
 * class's RecreateCollider, which removes the old fixture and calls CreateInternal again.
 * CreateInternal gets the body and matrix from the base, maps the four corners and hands the shape
 * to FinalizeCreate.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/PolygonShapeValidation.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"

namespace
{
const float kMinSize = 0.0001f;

float ClampSize(float value)
{
    // NaN fails the comparison and so also yields kMinSize; negative sizes are raised to it, not
    // mirrored.
    return value > kMinSize ? value : kMinSize;
}
}

BoxCollider2D::BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Size(1.0f, 1.0f)
{
}

BoxCollider2D::~BoxCollider2D()
{
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB box;
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), box))
        return;
    // Extents are half sizes: 1.5 by 0.5 gives a size of 3 by 1.
    m_Size = Vector2f(box.m_Extent.x * 2.0f, box.m_Extent.y * 2.0f);
    m_Offset = Vector2f(box.m_Center.x, box.m_Center.y);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component resets both, so (NaN, 4) becomes (1, 1).
    if (!IsFinite(m_Size.x) || !IsFinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(ClampSize(m_Size.x), ClampSize(m_Size.y));
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (SqrMagnitude(size - m_Size) <= Vector2f::epsilon * Vector2f::epsilon)
        return;
    m_Size = Vector2f(ClampSize(size.x), ClampSize(size.y));
    RecreateCollider(true, nullptr);
}

void BoxCollider2D::CreateInternal(Rigidbody2D* ignoreRigidbody)
{
    if (!IsGameObjectActive())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(body, matrix, ignoreRigidbody);
    const float hx = 0.5f * m_Size.x, hy = 0.5f * m_Size.y;
    const float left = m_Offset.x - hx, right = m_Offset.x + hx, bottom = m_Offset.y - hy, top = m_Offset.y + hy;
    // Counter-clockwise from the bottom left. Mapping corners instead of the size lets rotation
    // and skew reach the shape. Size (2, 1) and offset (1, 0) under an identity matrix give (0,
    // -0.5), (2, -0.5), (2, 0.5), (0, 0.5).
    const Vector2f corners[4] = { MapPoint(matrix, left, bottom), MapPoint(matrix, right, bottom),
                                  MapPoint(matrix, right, top), MapPoint(matrix, left, top) };
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = b2Vec2(corners[i].x, corners[i].y);
    // No fixture is made from a rejected outline; the error state makes
    // Collider2D::TransformChanged try again when the object moves, turns or is rescaled.
    if (!ValidatePolygonShape(vertices, 4))
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2PolygonShape shape;
    shape.Set(vertices, 4);
    b2FixtureDef definition;
    InitializeDefaultFixtureDef(definition);
    definition.shape = &shape;
    FinalizeCreate(matrix, definition, body, nullptr);
}

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    if constexpr (TransferFunction::IsReading())
    {
        // Version 1 kept the offset under m_Center. Reading it after Super::Transfer lets it
        // replace the value set there.
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(m_Offset, "m_Center");
    }
    transfer.Transfer(m_Size, "m_Size");
}

IMPLEMENT_OBJECT_CLASS(BoxCollider2D, BoxCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider2D)
