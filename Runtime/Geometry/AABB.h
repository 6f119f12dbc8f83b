#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
class Quaternionf;
class MinMaxAABB;

/// An axis-aligned box as a centre and a half size per axis (non-negative for a
/// meaningful box). Default construction gives the zero box.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box) { FromMinMaxAABB(box); }

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f CalculateMin() const { return m_Center - m_Extent; }
    Vector3f CalculateMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& center, const Vector3f& extent) { m_Center = center; m_Extent = extent; }

    /// centre = (min + max)·0.5, extent = (max − min)·0.5.
    void FromMinMaxAABB(const MinMaxAABB& box);

    /// The eight corners in counting order: bit 0 of the index picks +x, bit 1 +y, bit 2 +z.
    void CalculateVertices(Vector3f outVertices[8]) const;
    /// True when p lies in the box; faces count as inside.
    bool IsInside(const Vector3f& p) const;

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    /// Centre (0, 0, 0) and extent (0, 0, 0): the value for no bounds.
    static const AABB zero;
};

/// An axis-aligned box as its minimum and maximum corners. Default construction gives
/// the empty box (min +∞, max −∞), which takes the shape of the first point added.
class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    /// min = centre − extent, max = centre + extent.
    explicit MinMaxAABB(const AABB& box) : m_Min(box.CalculateMin()), m_Max(box.CalculateMax()) {}

    /// Makes the box empty.
    void Init();
    /// Grows the box to hold p.
    void Encapsulate(const Vector3f& p);
    /// True unless the box is empty in some axis (min above max).
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    /// The eight corners in ring order: 0 (min, min, min), 1 (max, min, min),
    /// 2 (max, max, min), 3 (min, max, min), then 4 to 7 the same with max z.
    void CalculateVertices(Vector3f outVertices[8]) const;
    /// True when min ≤ p ≤ max on every axis.
    bool IsInside(const Vector3f& p) const;
};

/// The closest point of the box to p and its squared distance; p itself, bit for bit,
/// when p is inside or on the box.
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
/// Squared distance from p to the box; 0 inside and on the surface.
float CalculateSqrDistance(const Vector3f& p, const AABB& box);

/// The box around the box rotated by rotation, then moved by position.
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result);
/// The box around the box under the affine part of m (its bottom row is ignored).
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result);
/// The box around the eight corners transformed by the upper 3x4 part of m.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& result);
/// The box around the eight corners transformed by the upper 3x4 part of m.
void TransformAABBSlow(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& result);
/// The box in the local space of a position and a unit rotation.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result);

/// True when inner lies within outer; touching faces count as inside.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);
