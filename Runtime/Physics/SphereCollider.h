#pragma once

// Sphere collider (class 135, sealed): a sphere of m_Radius around m_Center,
// scaled by the largest absolute component of the lossy world scale.

#include "Runtime/Physics/Collider.h"

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SphereCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int changeMask) override;
    void FetchPoseFromTransform() override;
    AABB GetBounds() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    /// The radius under the lossy world scale times the factor, at least 1e-5.
    float GetScaledRadius(const Vector3f& scaleFactor) const;
    Vector3f GetGlobalCenter() const;

    float m_Radius;
    Vector3f m_Center;
};
