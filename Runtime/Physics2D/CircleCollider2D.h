#pragma once

#include "Runtime/Physics2D/Collider2D.h"

/// Class 58: one circle fixture scaled by the larger of the world scale's x and y.
class CircleCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CircleCollider2D() override;

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignoreRigidbody) override;

    float GetRadius() const { return m_Radius; }
    /// Stores the radius clamped to [0.0001, 1000000]; changes of 0.000001 or less are ignored.
    void SetRadius(float radius);

private:
    float m_Radius;
};
