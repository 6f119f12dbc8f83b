/*
 * Checks the bounding box types and their free functions, along with ray distance and a sphere
 * built from points, against values worked out by hand. Most box cases share kBox, while the
 * transform cases use boxes of their own and compare independent routes to the same result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using mathtest::Near;

namespace
{
const AABB kBox(Vector3f(1, 2, 3), Vector3f(1, 2, 3)); // min (0,0,0), max (2,4,6)

Quaternionf YRotation(float angle)
{
    // A quaternion holds the half angle, so a turn by angle about y needs the sine and cosine of
    // angle / 2.
    return Quaternionf(0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f));
}
}

TEST(AABB, CornerOrders)
{
    // Here the corner number is read as bits: bit 0 picks the maximum x, bit 1 y and bit 2 z, so
    // corner 6 is (0, 4, 6).
    Vector3f counting[8];
    kBox.CalculateVertices(counting);
    EXPECT_EQ(counting[0], Vector3f(0, 0, 0));
    EXPECT_EQ(counting[1], Vector3f(2, 0, 0));
    EXPECT_EQ(counting[2], Vector3f(0, 4, 0));
    EXPECT_EQ(counting[3], Vector3f(2, 4, 0));
    EXPECT_EQ(counting[6], Vector3f(0, 4, 6));
    EXPECT_EQ(counting[7], Vector3f(2, 4, 6));

    // The min/max box walks around each z face instead, so corners 2 and 3 trade places compared
    // with the counting order, as do 6 and 7.
    Vector3f ring[8];
    MinMaxAABB(kBox).CalculateVertices(ring);
    const Vector3f expected[8] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 4, 0), Vector3f(0, 4, 0),
        Vector3f(0, 0, 6), Vector3f(2, 0, 6), Vector3f(2, 4, 6), Vector3f(0, 4, 6)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ring[i], expected[i]) << i;
}

TEST(AABB, MinMaxConversionsAndEmptyBox)
{
    // The inverted infinities make the first encapsulated point become both minimum and maximum,
    // without a special case for an empty box.
    MinMaxAABB empty;
    EXPECT_EQ(empty.m_Min, Vector3f::infinityVec);
    EXPECT_EQ(empty.m_Max, -Vector3f::infinityVec);
    EXPECT_FALSE(empty.IsValid());
    empty.Encapsulate(Vector3f(1, -2, 3));
    EXPECT_EQ(empty.m_Min, Vector3f(1, -2, 3));
    EXPECT_EQ(empty.m_Max, Vector3f(1, -2, 3));

    const MinMaxAABB mm(kBox);
    EXPECT_EQ(mm.m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(mm.m_Max, Vector3f(2, 4, 6));
    EXPECT_EQ(AABB(mm), kBox);
    EXPECT_EQ(AABB::zero, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST(AABB, FacesAreInside)
{
    const Vector3f onFace(2, 1, 5);
    EXPECT_TRUE(kBox.IsInside(onFace));
    EXPECT_TRUE(MinMaxAABB(kBox).IsInside(onFace));
    EXPECT_FALSE(kBox.IsInside(Vector3f(2.001f, 1, 5)));
    EXPECT_FALSE(MinMaxAABB(kBox).IsInside(Vector3f(2, -0.001f, 5)));
    // A NaN coordinate must count as outside, so the test cannot be written as a rejection by
    // comparisons that NaN makes false.
    EXPECT_FALSE(kBox.IsInside(Vector3f(std::nanf(""), 1, 1)));
    EXPECT_EQ(CalculateSqrDistance(onFace, kBox), 0.0f);

    // The closest point of an inside point is the point itself, bit for bit.
    const Vector3f inside(0.1f, 3.3f, 5.9999f);
    // The starting values are deliberately wrong answers, so an output that is never written fails
    // the checks below.
    Vector3f closest(9, 9, 9);
    float sqrDistance = -1;
    CalculateClosestPoint(inside, kBox, closest, sqrDistance);
    EXPECT_EQ(std::memcmp(&closest, &inside, sizeof(Vector3f)), 0);
    EXPECT_EQ(sqrDistance, 0.0f);
}

TEST(AABB, DistancesOutside)
{
    // Outside on two axes: the distance to the edge.
    const Vector3f p(-3, 8, 3);
    // x lies 3 below the minimum and y lies 4 above the maximum, while z is within range and adds
    // nothing: 9 + 16 = 25.
    EXPECT_FLOAT_EQ(CalculateSqrDistance(p, kBox), 9.0f + 16.0f);
    Vector3f closest;
    float sqrDistance;
    CalculateClosestPoint(p, kBox, closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(0, 4, 3));
    EXPECT_FLOAT_EQ(sqrDistance, 25.0f);
}

TEST(AABB, TransformByRotationAndMatrix)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    AABB out;
    // A quarter turn about y takes +x to -z, so the centre (1, 0, 0) becomes (0, 0, -1) before the
    // translation, and the x and z extents swap.
    TransformAABB(box, Vector3f(10, 0, 0), YRotation(kPI / 2), out);
    EXPECT_TRUE(Near(out.m_Extent, Vector3f(3, 2, 1)));
    EXPECT_TRUE(Near(out.m_Center, Vector3f(10, 0, -1)));

    Matrix4x4f m;
    m.SetTR(Vector3f(10, 0, 0), YRotation(kPI / 2));
    AABB viaMatrix;
    TransformAABB(box, m, viaMatrix);
    EXPECT_TRUE(Near(viaMatrix.m_Center, out.m_Center));
    EXPECT_TRUE(Near(viaMatrix.m_Extent, out.m_Extent));

    // A negative scale keeps the extents positive; the bottom row is ignored.
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-2, 1, 1));
    mirror.Get(3, 0) = 5;
    // The centre keeps the sign of the scale, 1 * -2 = -2, but the extent takes its absolute
    // value, 1 * 2 = 2.
    TransformAABB(box, mirror, out);
    EXPECT_EQ(out.m_Extent, Vector3f(2, 2, 3));
    EXPECT_EQ(out.m_Center, Vector3f(-2, 0, 0));
}

TEST(AABB, SlowTransformsAgreeWithTheFastOne)
{
    const AABB box(Vector3f(1, -2, 0.5f), Vector3f(1, 2, 3));
    Matrix4x4f m;
    m.SetTRS(Vector3f(4, 5, 6), EulerToQuaternion(Vector3f(0.3f, 0.8f, -0.2f), math::kOrderZXY), Vector3f(2, -1, 0.5f));

    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    EXPECT_TRUE(Near(fast.m_Center, slow.m_Center, 1e-5f));
    EXPECT_TRUE(Near(fast.m_Extent, slow.m_Extent, 1e-5f));

    // A non-affine bottom row does not change the slow result.
    Matrix4x4f projective = m;
    projective.Get(3, 0) = 0.5f;
    projective.Get(3, 3) = 3.0f;
    AABB slowProjective;
    TransformAABBSlow(box, projective, slowProjective);
    // Exact equality is possible because the upper three rows, the ones that matter here, are
    // identical in both matrices.
    EXPECT_EQ(slowProjective, slow);

    MinMaxAABB mmOut;
    TransformAABBSlow(MinMaxAABB(box), m, mmOut);
    EXPECT_TRUE(Near(mmOut.m_Min, slow.CalculateMin(), 1e-5f));
    EXPECT_TRUE(Near(mmOut.m_Max, slow.CalculateMax(), 1e-5f));
}

TEST(AABB, InverseTransformThenTransformContainsTheBox)
{
    const AABB box(Vector3f(3, 1, -2), Vector3f(1, 0.5f, 2));
    const Vector3f position(1, 2, 3);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.4f, 1.0f, 0.2f), math::kOrderZXY);
    AABB local, back;
    InverseTransformAABB(box, position, rotation, local);
    TransformAABB(local, position, rotation, back);
    EXPECT_TRUE(Near(back.m_Center, box.m_Center, 1e-5f));
    // Each oblique rotation encloses the turned box in a new axis-aligned one, so the round trip
    // keeps the centre but grows every extent.
    for (int a = 0; a < 3; ++a)
        EXPECT_GT(back.m_Extent[a], box.m_Extent[a]);

    // A quarter turn: exact inverse.
    InverseTransformAABB(box, position, YRotation(kPI / 2), local);
    TransformAABB(local, position, YRotation(kPI / 2), back);
    EXPECT_TRUE(Near(back.m_Center, box.m_Center, 1e-5f));
    EXPECT_TRUE(Near(back.m_Extent, box.m_Extent, 1e-5f));
}

TEST(AABB, Containment)
{
    EXPECT_TRUE(IsContainedInAABB(kBox, kBox));
    AABB shifted = kBox;
    // Lifts the top face from 6 - 2 = 4 to 4.001, just past the container, while equal boxes still
    // count as contained.
    shifted.m_Center.y += 0.001f;
    EXPECT_FALSE(IsContainedInAABB(shifted, kBox));
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)), kBox));
    EXPECT_FALSE(IsContainedInAABB(kBox, AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1))));
}

TEST(AABB, RayLineDistanceAndOriginSphere)
{
    const Ray ray(Vector3f(1, 0, 0), Vector3f(2, 0, 0)); // not unit length
    // The offset from the origin is (4, 3, 4). Its x part runs along the line, leaving 3 * 3 + 4 *
    // 4 = 25, whatever the length of the direction.
    EXPECT_FLOAT_EQ(ray.SqrDistToPoint(Vector3f(5, 3, 4)), 25.0f);
    EXPECT_FLOAT_EQ(ray.SqrDistToPoint(Vector3f(-7, 0, 0)), 0.0f); // behind the origin, on the line

    Sphere s(Vector3f(5, 5, 5), 9);
    // The sphere starts with other values to show that an empty point set resets both centre and
    // radius.
    s.Set(nullptr, 0);
    EXPECT_EQ(s.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(s.m_Radius, 0.0f);

    const Vector3f points[3] = {Vector3f(10, 10, 10), Vector3f(0, 0, 2), Vector3f(11, 10, 10)};
    s.Set(points + 1, 1);
    EXPECT_FLOAT_EQ(s.m_Radius, 2.0f);
    s.Set(points, 3);
    // The radius reaches the farthest point from the origin, the last one at sqrt(321), about
    // 17.9, although a sphere centred among the points could be smaller.
    EXPECT_EQ(s.m_Center, Vector3f(0, 0, 0)); // about the origin, not fitted
    EXPECT_FLOAT_EQ(s.m_Radius, Magnitude(points[2]));
}
