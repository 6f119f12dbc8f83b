#pragma once

// Capsule collider (class 136, sealed): a capsule of m_Radius and total
// m_Height along the local axis m_Direction (0 X, 1 Y, 2 Z) around
// m_Center. The layer's capsule lies along X, so a fixed local rotation
// turns X onto the chosen axis.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics/Collider.h"

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CapsuleCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    AABB GetBounds() override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int changeMask) override;
    void FetchPoseFromTransform() override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);

    /// (radius, straight length) under the lossy world scale times the factor,
    /// each at least 1e-5. A direction outside 0..2 counts as X.
    Vector2f GetGlobalExtents(const Vector3f& scaleFactor) const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetGlobalCenter() const;
    /// The collider's world matrix without scale.
    Matrix4x4f CalculateTransform() const;

    float m_Radius;
    float m_Height;
    int32_t m_Direction;
    Vector3f m_Center;
};
