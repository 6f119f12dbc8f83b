/*
 * Implements two forms of axis-aligned box, centre with half size and minimum with maximum,
 * together with point tests, distances and transforms. The fast transforms move the centre and
 * size the new box from absolute matrix terms, while the Slow ones send eight corners through the
 * matrix and gather them in a MinMaxAABB. The closest-point and distance functions share one
 * per-axis helper.
 */
#include "Runtime/Geometry/AABB.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

void AABB::FromMinMaxAABB(const MinMaxAABB& box)
{
    // Needs a non-empty box: for the one Init makes, +∞ plus −∞ gives a NaN centre and the extent
    // becomes −∞.
    m_Center = (box.m_Min + box.m_Max) * 0.5f;
    m_Extent = (box.m_Max - box.m_Min) * 0.5f;
}

void AABB::CalculateVertices(Vector3f outVertices[8]) const
{
    for (int i = 0; i < 8; ++i)
    {
        // Index 5 has bits 0 and 2 set, giving +x, −y, +z. MinMaxAABB numbers its corners
        // differently: index 2 is (min, max, min) here but (max, max, min) there.
        outVertices[i] = Vector3f(
            (i & 1) ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
            (i & 2) ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
            (i & 4) ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

bool AABB::IsInside(const Vector3f& p) const
{
    for (int a = 0; a < 3; ++a)
    {
        // Written as a negated test so that a NaN in p or the box counts as outside.
        if (!(m_Center[a] - m_Extent[a] <= p[a] && p[a] <= m_Center[a] + m_Extent[a]))
            return false;
    }
    return true;
}

void MinMaxAABB::Init()
{
    // Inverted infinities let the first Encapsulate set both corners to its point without a
    // special case.
    m_Min = Vector3f::infinityVec;
    m_Max = -Vector3f::infinityVec;
}

void MinMaxAABB::Encapsulate(const Vector3f& p)
{
    m_Min = min(m_Min, p);
    m_Max = max(m_Max, p);
}

void MinMaxAABB::CalculateVertices(Vector3f outVertices[8]) const
{
    outVertices[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    outVertices[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    outVertices[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    outVertices[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    outVertices[4] = Vector3f(m_Min.x, m_Min.y, m_Max.z);
    outVertices[5] = Vector3f(m_Max.x, m_Min.y, m_Max.z);
    outVertices[6] = Vector3f(m_Max.x, m_Max.y, m_Max.z);
    outVertices[7] = Vector3f(m_Min.x, m_Max.y, m_Max.z);
}

bool MinMaxAABB::IsInside(const Vector3f& p) const
{
    for (int a = 0; a < 3; ++a)
    {
        if (!(m_Min[a] <= p[a] && p[a] <= m_Max[a]))
            return false;
    }
    return true;
}

namespace
{
// Adds the squared excess of p over the box per axis and clamps the offset from
// the centre onto the box.
inline float AccumulateSqrDistance(const Vector3f& p, const AABB& box, Vector3f& clampedOffset)
{
    float sqrDistance = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        // For a box at 0 with extent 1 and p = (3, 0, −2), x is 2 too far and z is 1 too far, so
        // the sum is 4 + 1 = 5 and the offset is (1, 0, −1).
        float d = p[a] - box.m_Center[a];
        const float e = box.m_Extent[a];
        if (d < -e)
        {
            const float delta = d + e;
            sqrDistance += delta * delta;
            d = -e;
        }
        else if (d > e)
        {
            const float delta = d - e;
            sqrDistance += delta * delta;
            d = e;
        }
        clampedOffset[a] = d;
    }
    return sqrDistance;
}

// Extent of a box under the 3x3 m: row i is Σj |m(i, j)·extent[j]|.
template<typename Matrix>
inline Vector3f TransformExtent(const Matrix& m, const Vector3f& extent)
{
    Vector3f result;
    // Absolute values keep terms from cancelling, as some corner has the signs that make all three
    // positive. A quarter turn about z has the rows (0, −1, 0), (1, 0, 0), (0, 0, 1) and takes
    // extent (1, 2, 3) to (2, 1, 3).
    for (int i = 0; i < 3; ++i)
        result[i] = Abs(m.Get(i, 0) * extent.x) + Abs(m.Get(i, 1) * extent.y) + Abs(m.Get(i, 2) * extent.z);
    return result;
}

void TransformCornersSlow(const Vector3f corners[8], const Matrix4x4f& m, MinMaxAABB& result)
{
    result.Init();
    for (int i = 0; i < 8; ++i)
        result.Encapsulate(m.MultiplyPoint3(corners[i]));
}
}

void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f offset;
    const float sqrDistance = AccumulateSqrDistance(p, box, offset);
    // Returning p itself avoids the rounding that centre + (p − centre) could bring in.
    if (sqrDistance == 0.0f)
    {
        outPoint = p;
        outSqrDistance = 0.0f;
        return;
    }
    outPoint = box.m_Center + offset;
    outSqrDistance = sqrDistance;
}

float CalculateSqrDistance(const Vector3f& p, const AABB& box)
{
    Vector3f offset;
    return AccumulateSqrDistance(p, box, offset);
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    const Vector3f extent = TransformExtent(m, box.m_Extent);
    result.m_Center = m.MultiplyVector3(box.m_Center) + position;
    result.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    const Vector3f extent = TransformExtent(m, box.m_Extent);
    result.m_Center = m.MultiplyPoint3(box.m_Center);
    result.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& result)
{
    Vector3f corners[8];
    box.CalculateVertices(corners);
    MinMaxAABB bounds;
    TransformCornersSlow(corners, m, bounds);
    result.FromMinMaxAABB(bounds);
}

void TransformAABBSlow(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& result)
{
    // The corners are copied before result is reset, so result may be the same object as box.
    Vector3f corners[8];
    box.CalculateVertices(corners);
    TransformCornersSlow(corners, m, result);
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& result)
{
    Matrix3x3f m;
    // The conjugate equals the inverse only for a unit rotation. Undoing TransformAABB also
    // reverses its steps, so position is subtracted before rotating.
    QuaternionToMatrix(Conjugate(rotation), m);
    const Vector3f extent = TransformExtent(m, box.m_Extent);
    result.m_Center = m.MultiplyVector3(box.m_Center - position);
    result.m_Extent = extent;
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    for (int a = 0; a < 3; ++a)
    {
        if (!(inner.m_Center[a] + inner.m_Extent[a] <= outer.m_Center[a] + outer.m_Extent[a]))
            return false;
        if (!(outer.m_Center[a] - outer.m_Extent[a] <= inner.m_Center[a] - inner.m_Extent[a]))
            return false;
    }
    return true;
}
