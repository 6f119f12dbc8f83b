#pragma once

#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Physics2D/Collider2D.h"

struct b2Vec2;

/// Class 60: closed paths, possibly concave and several (holes and islands),
/// cut into convex pieces of at most 8 vertices, one fixture per piece.
class PolygonCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PolygonCollider2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void SmartReset() override;
    void CreateInternal(Rigidbody2D* ignoreRigidbody) override;
    virtual Polygon2D& GetPoly() { return m_Points; }
    const Polygon2D& GetPoly() const { return m_Points; }

    /// Rebuilds the fixtures from the current paths, keeping the contacts.
    void RefreshPoly();
    /// One regular polygon of sides points (see Polygon2D::GenerateNSidedPolygon),
    /// rebuilt at once when recreate is set.
    void CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset, bool recreate);
    /// Path 0 becomes a copy of the polygon's first path; a polygon without a
    /// path changes nothing.
    void UpdateCollider2D(const Polygon2D* polygon);

    /// Writes the body-space points of path (moved by offset, then mapped by
    /// matrix) to out, skipping a point within 0.0025 of the last written one.
    /// A path with a non-finite point or one farther than 1e6 from the origin
    /// is rejected whole (0). Returns the number written.
    static int TransformPoints(const Polygon2D::TPath& path, const Matrix4x4f& matrix, const Vector2f& offset,
                               b2Vec2* out);
    /// Cuts the paths (odd winding) into convex pieces and makes a polygon
    /// shape of each valid one in one temporary block, listed in shapes.
    /// Returns the block (free it with FreeConvexShapes once the fixtures
    /// exist), or null when no piece could be made. A dropped piece sets
    /// error state 2.
    void* ExtractConvexShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& matrix);
    static void FreeConvexShapes(void* block, const dynamic_array<b2Shape*>& shapes);

private:
    Polygon2D m_Points;
};
