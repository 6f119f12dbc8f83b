#pragma once

#include "Runtime/Physics2D/Collider2D.h"

/// Class 61: one four-cornered polygon fixture of m_Size around the offset.
class BoxCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BoxCollider2D() override;

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void CreateInternal(Rigidbody2D* ignoreRigidbody) override;

    const Vector2f& GetSize() const { return m_Size; }
    /// Components at or below 0.0001 are stored as 0.0001.
    void SetSize(const Vector2f& size);

private:
    Vector2f m_Size;
};
