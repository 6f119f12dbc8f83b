#pragma once

// Box collider (class 65, sealed): a box of m_Size around m_Center in the
// game object's local space, with the lossy world scale baked into the
// half extents.

#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BoxCollider() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SmartReset() override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const override;
    void TransformChanged(int changeMask) override;
    void FetchPoseFromTransform() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size);
    /// Half extents under the lossy world scale times the factor, each at least the float epsilon.
    Vector3f GetGlobalExtents(const Vector3f& scaleFactor) const;
    Vector3f GetGlobalCenter() const;

    Vector3f m_Center;
    Vector3f m_Size;
};
