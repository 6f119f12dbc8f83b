#pragma once

#include "Runtime/Physics2D/Collider2D.h"

class Polygon2D;
struct b2Vec2;

/// Class 68: one open chain fixture through m_Points.
class EdgeCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~EdgeCollider2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignoreRigidbody) override;

    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }
    /// False (and no change) for fewer than 2 points.
    bool SetPoints(const Vector2f* points, size_t count);
    /// Takes the polygon's first path when it has at least 2 points.
    void UpdateCollider2D(const Polygon2D* polygon);
    /// Writes the body-space points, dropping those within the weld distance
    /// of the last written one; returns how many were written.
    int TransformPoints(const Matrix4x4f& matrix, b2Vec2* out) const;

private:
    dynamic_array<Vector2f> m_Points;
};
