/*
 * Checks the intersection queries between rays, segments, spheres, boxes, triangles and plane
 * sets, mostly with shapes whose distances can be worked out by hand. Many cases come in pairs
 * just inside and just outside a boundary, because whether touching counts differs between the
 * queries. Output arguments are often preset to a marker value, which shows whether a failed query
 * writes to them. The packed plane tests are compared with plain plane-by-plane answers on random
 * input, and their plane arrays must first go through the preparation step that returns the count
 * they take.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"
#include "Runtime/Math/Vector4.h"

using mathtest::Near;

namespace
{
// A right triangle in the plane z = 0; a point of that plane is inside when x ≥ 0, y ≥ 0 and x + y
// ≤ 1.
const Vector3f kA(0, 0, 0), kB(1, 0, 0), kC(0, 1, 0);

// The six planes of the box [−1, 1]³, facing in.
std::vector<Plane> UnitCubePlanes()
{
    // A point is inside a plane when dot(normal, point) + distance ≥ 0, so normal (−1, 0, 0) with
    // distance 1 keeps x ≤ 1. The order matters to the tests that pick planes by mask or count:
    // index 0 is x ≥ −1, 1 is x ≤ 1, 2 is y ≥ −1.
    return {Plane(Vector3f(1, 0, 0), 1), Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
        Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1), Plane(Vector3f(0, 0, -1), 1)};
}
}

TEST(Intersection, RayTriangle)
{
    float t = -1;
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 5), Vector3f(0, 0, -1)), kA, kB, kC, t));
    EXPECT_FLOAT_EQ(t, 5.0f);
    // Back faces, vertices and edges are hit.
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, -5), Vector3f(0, 0, 1)), kA, kB, kC));
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(1, 0, 5), Vector3f(0, 0, -1)), kA, kB, kC));
    // The midpoint of the slanted edge, where x + y is exactly 1.
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.5f, 0.5f, 5), Vector3f(0, 0, -1)), kA, kB, kC));
    // In the triangle's plane, behind, or beside: misses, t untouched.
    t = -1;
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(-1, 0.2f, 0), Vector3f(1, 0, 0)), kA, kB, kC, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 5), Vector3f(0, 0, 1)), kA, kB, kC, t));
    // Here x + y = 1.2, so the ray crosses the plane past the slanted edge.
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.6f, 0.6f, 5), Vector3f(0, 0, -1)), kA, kB, kC, t));
    EXPECT_EQ(t, -1.0f);
}

TEST(Intersection, RaySphere)
{
    // The sphere spans z from 8 to 12 on its axis, which gives the two hit distances for a ray
    // starting at the origin.
    const Sphere s(Vector3f(0, 0, 10), 2);
    float t0, t1;
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), s, t0, t1));
    EXPECT_FLOAT_EQ(t0, 8.0f);
    EXPECT_FLOAT_EQ(t1, 12.0f);
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 2, 0), Vector3f(0, 0, 1)), s)); // grazing
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 2.01f, 0), Vector3f(0, 0, 1)), s));
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), s)); // behind

    // From inside: t0 < 0.
    ASSERT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 0, 10), Vector3f(1, 0, 0)), s, t0, t1));
    // The entry point lies behind the origin, so a caller that wants the first hit ahead has to
    // take t1 when t0 is negative.
    EXPECT_FLOAT_EQ(t0, -2.0f);
    EXPECT_FLOAT_EQ(t1, 2.0f);
}

TEST(Intersection, RayAABB)
{
    // The second argument is the half size, so the box is [−1, 1]³. From x = −5 the ray enters at
    // −1 after 4 units and leaves at 1 after 6.
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    float tEnter, tExit;
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0, 0), Vector3f(1, 0, 0)), box, tEnter, tExit));
    EXPECT_FLOAT_EQ(tEnter, 4.0f);
    EXPECT_FLOAT_EQ(tExit, 6.0f);

    // Starting inside, the entry is behind the origin and the exit ahead; the query still reports
    // a hit.
    ASSERT_TRUE(IntersectRayAABB(Ray(Vector3f(0.5f, 0, 0), Vector3f(0, 1, 0)), box, tEnter, tExit));
    EXPECT_LT(tEnter, 0.0f);
    EXPECT_GT(tExit, 0.0f);

    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), box)); // behind
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 2, 0), Vector3f(1, 0, 0)), box)); // parallel, outside
    // The ray runs parallel to the y faces with its origin exactly on one of them, which counts as
    // within that slab; the distance still comes from the x faces.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 1, 0), Vector3f(1, 0, 0)), box, tEnter)); // on a face
    EXPECT_FLOAT_EQ(tEnter, 4.0f);
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, -5, 0), Normalize(Vector3f(1, 1, 0))), box));
}

TEST(Intersection, SpheresAndBoxesStrictAndInclusive)
{
    // The distance from a to b is 3, equal to the radii 1 + 2, so only the inclusive query accepts
    // that pair. Moving the centre to 2.9 makes a real overlap.
    const Sphere a(Vector3f(0, 0, 0), 1), b(Vector3f(3, 0, 0), 2), c(Vector3f(2.9f, 0, 0), 2);
    EXPECT_FALSE(IntersectSphereSphere(a, b));
    EXPECT_TRUE(IntersectSphereSphereInclusive(a, b));
    EXPECT_TRUE(IntersectSphereSphere(a, c));

    // Two boxes sharing a face.
    const AABB left(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB right(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(left, right));
    EXPECT_TRUE(IntersectAABBAABBInclusive(left, right));
    // The min/max overload accepts touching boxes, unlike the centre/extent overload, so swapping
    // box types can change an answer.
    EXPECT_TRUE(IntersectAABBAABB(MinMaxAABB(left), MinMaxAABB(right)));
    MinMaxAABB overlap;
    ASSERT_TRUE(IntersectionAABBAABB(MinMaxAABB(left), MinMaxAABB(right), overlap));
    // The overlap of boxes that share a face is flat: x runs from 1 to 1, while y runs from
    // max(−1, −0.5) to min(1, 1.5).
    EXPECT_EQ(overlap.m_Min, Vector3f(1, -0.5f, -1));
    EXPECT_EQ(overlap.m_Max, Vector3f(1, 1, 1));

    // A failed query must leave its output alone, so the box starts with values that no overlap
    // here could give.
    MinMaxAABB untouched(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    EXPECT_FALSE(IntersectionAABBAABB(MinMaxAABB(left), MinMaxAABB(AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1))), untouched));
    EXPECT_EQ(untouched.m_Min, Vector3f(7, 7, 7));

    // A sphere touching a face.
    const Sphere touching(Vector3f(3, 0, 0), 2);
    EXPECT_FALSE(IntersectAABBSphere(left, touching));
    EXPECT_TRUE(IntersectAABBSphereInclusive(left, touching));
}

TEST(Intersection, TransformedAABBSphereUniformScale)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2)); // placed box face at x = 2
    // The transform type is passed in by the caller alongside the matrix, so the test first
    // confirms that the type used below describes this matrix.
    ASSERT_EQ(ComputeTransformType(m, 1e-5f), kUniformScaleTransform);
    // The sphere reaches from 2.9 down to x = 1.9, past the face at 2; from 3.1 it stops at 2.1.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kUniformScaleTransform, Sphere(Vector3f(2.9f, 0, 0), 1)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kUniformScaleTransform, Sphere(Vector3f(3.1f, 0, 0), 1)));

    // No scale, rotated and moved: agrees with the world-space box.
    Matrix4x4f r;
    // A quarter turn about y swaps the x and z extents and sends the local centre (1, 0, 0) to (0,
    // 0, −1) before the move by 5.
    r.SetTR(Vector3f(5, 0, 0), EulerToQuaternion(Vector3f(0, kPI / 2, 0), math::kOrderZXY));
    const AABB offCenter(Vector3f(1, 0, 0), Vector3f(1, 2, 3)); // world: centre (5,0,−1), extent (3,2,1)
    // The placed box ends at x = 5 + 3 = 8, so the sphere centre is 0.5 away: radius 0.6 reaches
    // it and 0.4 does not.
    EXPECT_TRUE(IntersectTransformedAABBSphere(offCenter, r, kNoScaleTransform, Sphere(Vector3f(8.5f, 0, -1), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(offCenter, r, kNoScaleTransform, Sphere(Vector3f(8.5f, 0, -1), 0.4f)));
}

TEST(Intersection, TransformedAABBSphereNonUniformScale)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

    // Perpendicular axes: scale (2, 1, 1) puts the x face at 2.
    Matrix4x4f m;
    m.SetTRS(Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, 0, 0), math::kOrderZXY), Vector3f(2, 1, 1));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Sphere(Vector3f(2.9f, 0, 0), 1)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Sphere(Vector3f(3.0f, 0, 0), 1))); // touching: strict
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Sphere(Vector3f(0, 1.5f, 0), 0.6f)));
    // Centre within radius of the placed centre: true at once.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, m, kNonUniformScaleTransform, Sphere(Vector3f(0.1f, 0, 0), 0.5f)));

    // Skewed axes: a shear along x. Face normals come from the inverse transpose.
    Matrix4x4f shear;
    // The three vectors are the images of the axes, so (x, y, z) lands on (x + y, y, z). The axes
    // are no longer perpendicular, and treating them as face normals would give wrong distances.
    shear.SetBasis(Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1));
    // The placed box spans y ∈ [−1, 1]; its top face is y = 1 whatever x.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, shear, kNonUniformScaleTransform, Sphere(Vector3f(0, 1.9f, 0), 1)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, shear, kNonUniformScaleTransform, Sphere(Vector3f(0, 2.1f, 0), 1)));
    // The slanted x faces: x − y = ±1, at distance 1/√2 per unit along their normal.
    const Vector3f normal = Normalize(Vector3f(1, -1, 0));
    // This point satisfies x − y = 1, so moving along the unit normal by 0.9 or 1.1 gives exactly
    // that distance from the face, on either side of the radius 1.
    const Vector3f onFace(1, 0, 0);
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, shear, kNonUniformScaleTransform, Sphere(onFace + normal * 0.9f, 1)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, shear, kNonUniformScaleTransform, Sphere(onFace + normal * 1.1f, 1)));
}

TEST(Intersection, BoxAgainstPlanes)
{
    const std::vector<Plane> planes = UnitCubePlanes();
    const AABB inside(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // For a plane, only the corner furthest along its normal matters: if that one is outside, the
    // whole box is. Here the corner is at x = 1, at distance 0 from plane 1, and counts as inside.
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1)); // most positive corner on the plane
    const AABB outside(Vector3f(2.1f, 0, 0), Vector3f(1, 1, 1));

    EXPECT_TRUE(IntersectAABBPlaneBounds(inside, planes.data(), 6));
    EXPECT_TRUE(IntersectAABBPlaneBounds(touching, planes.data(), 6));
    EXPECT_FALSE(IntersectAABBPlaneBounds(outside, planes.data(), 6));
    // With no planes nothing can reject the box, so the answer is true even for a box outside the
    // cube.
    EXPECT_TRUE(IntersectAABBPlaneBounds(outside, planes.data(), 0));
    EXPECT_TRUE(IntersectAABBFrustumFull(touching, planes.data()));
    EXPECT_FALSE(IntersectAABBFrustumFull(outside, planes.data()));

    // Masks select planes; plane 1 (x ≤ 1) is the separating one.
    EXPECT_TRUE(IntersectAABBFrustum(outside, planes.data(), 0));
    // Bit i selects plane i. Bit 2 picks y ≥ −1, which this box satisfies, while bit 1 picks the
    // plane that separates it.
    EXPECT_TRUE(IntersectAABBFrustum(outside, planes.data(), 0b100));
    EXPECT_FALSE(IntersectAABBFrustum(outside, planes.data(), 0b10));
    EXPECT_FALSE(IntersectAABBFrustum(outside, planes.data(), 63));

    EXPECT_TRUE(TestPlanesAABB(planes.data(), 6, inside));
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 6, outside));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 1, outside));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 0, outside));
}

TEST(Intersection, LargePlaneSetsAndTheTopMaskBitEnd)
{
    // 40 planes, the only separating one last: bit 31 and counts above 31 must neither
    // hang nor skip planes.
    std::vector<Plane> planes(40, Plane(Vector3f(0, 1, 0), 100));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 40, box));
    // This plane keeps x ≥ 5, and the box's furthest corner gives 1 − 5 = −4. The other planes
    // keep y ≥ −100 and cannot reject the box.
    planes[39] = Plane(Vector3f(1, 0, 0), -5);
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 40, box));
    // A count of 39 stops just before the separating plane at index 39, which shows that the count
    // is an exact limit.
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 39, box));

    // Index 31 matches the top bit of a 32-bit mask. The masks below select it alone, with all the
    // others, and not at all.
    planes[31] = Plane(Vector3f(1, 0, 0), -5);
    EXPECT_FALSE(IntersectAABBFrustum(box, planes.data(), 0x80000000u));
    EXPECT_FALSE(IntersectAABBFrustum(box, planes.data(), 0xFFFFFFFFu));
    EXPECT_TRUE(IntersectAABBFrustum(box, planes.data(), 0x7FFFFFFFu));
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 32, box));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 31, box));
}

TEST(Intersection, PreparedPlanes)
{
    Plane planes[5];
    // The components within a plane differ, so values packed in the wrong order would show.
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane(Vector3f(float(i), float(i) + 0.1f, float(i) + 0.2f), float(i) + 0.3f);

    math::_float4 prepared[8];
    for (math::_float4& v : prepared)
        v = math::_float4(-9, -9, -9, -9);
    // Planes are packed in groups of four, one vector each for the x, y and z of the normals and
    // one for the distances. Five planes need two groups, hence 8 vectors; the returned count is
    // in vectors, not planes.
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 5, prepared), 8);
    EXPECT_EQ(prepared[0].x, 0.0f);
    EXPECT_EQ(prepared[0].w, 3.0f);   // x of planes 0..3
    EXPECT_EQ(prepared[3].z, planes[2].distance);
    for (int k = 0; k < 4; ++k) // second group: all lanes hold plane 4
    {
        // Spare lanes repeat the last plane, so they give the same verdict as that plane and
        // cannot change the combined result.
        EXPECT_EQ(prepared[4][k], planes[4].normal.x);
        EXPECT_EQ(prepared[5][k], planes[4].normal.y);
        EXPECT_EQ(prepared[6][k], planes[4].normal.z);
        EXPECT_EQ(prepared[7][k], planes[4].distance);
    }

    // Preparing zero planes must write nothing: the output here is a single vector, too small for
    // even one group.
    math::_float4 none(1, 2, 3, 4);
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 0, &none), 0);
    EXPECT_EQ(none.x, 1.0f);
}

TEST(Intersection, PreparedPlaneTestsMatchThePlainTests)
{
    mathtest::Random rnd(11);
    // Counts from 0 to 10 cover no planes, full groups of four and each possible number of spare
    // lanes.
    for (int count = 0; count <= 10; ++count)
    {
        // At least one plane is allocated so that data() points at an element even when count is
        // 0; the plane is then not used.
        std::vector<Plane> planes(count > 0 ? count : 1);
        for (Plane& p : planes)
        {
            const Vector3f n = Normalize(rnd.InBox(1));
            p = Plane(n, rnd.Range(0.5f, 3.0f));
        }
        // Ten planes round up to three groups of four vectors, which is the largest size needed.
        std::vector<math::_float4> prepared(12);
        const int preparedCount = PrepareOptimizedPlanes(planes.data(), count, prepared.data());

        for (int i = 0; i < 200; ++i)
        {
            const AABB box(rnd.InBox(4), Vector3f(rnd.Range(0, 1), rnd.Range(0, 1), rnd.Range(0, 1)));
            EXPECT_EQ(IntersectAABBPlaneBoundsOptimized(box, prepared.data(), preparedCount),
                IntersectAABBPlaneBounds(box, planes.data(), count));

            // The sphere is packed with its centre in x, y, z and its radius in w; the box's x
            // half size serves as the radius.
            const math::_float4 sphere(box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x);
            // Starting from true makes an empty plane set accept every sphere, as the packed test
            // must.
            bool expected = true;
            for (int p = 0; p < count; ++p)
                expected = expected && planes[p].GetDistanceToPoint(box.m_Center) >= -box.m_Extent.x;
            EXPECT_EQ(IntersectSpherePlaneBoundsOptimized(sphere, prepared.data(), preparedCount), expected);
        }
    }

    // Touching counts as inside for the sphere too.
    const std::vector<Plane> cube = UnitCubePlanes();
    math::_float4 prepared[8];
    const int n = PrepareOptimizedPlanes(cube.data(), 6, prepared);
    // The centre is 1 outside the plane x ≤ 1 and the radius is 1, so the signed distance equals
    // −radius, the last accepted value.
    EXPECT_TRUE(IntersectSpherePlaneBoundsOptimized(math::_float4(2, 0, 0, 1), prepared, n));
    EXPECT_FALSE(IntersectSpherePlaneBoundsOptimized(math::_float4(2.01f, 0, 0, 1), prepared, n));
    EXPECT_TRUE(IntersectAABBPlaneBoundsOptimized(AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), prepared, n));
}

TEST(Intersection, PointDistanceToFrustum)
{
    const std::vector<Plane> planes = UnitCubePlanes();
    // Outside x ≤ 1 by 5 and outside y ≤ 1 by 1: the smaller excess.
    EXPECT_FLOAT_EQ(PointDistanceToFrustum(Vector4f(6, 2, 0, 1), planes.data(), 6), 1.0f);
    // A point on the boundary plane y = 1 has no excess, so the result is 0, as it is for a point
    // inside.
    EXPECT_EQ(PointDistanceToFrustum(Vector4f(0.5f, 1, 0, 1), planes.data(), 6), 0.0f);
    EXPECT_EQ(PointDistanceToFrustum(Vector4f(6, 2, 0, 1), planes.data(), 0), 0.0f);
}

TEST(Intersection, RayAndSegmentAgainstPlane)
{
    const Plane plane(Vector3f(0, 1, 0), -2); // y = 2
    float t = 99;
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), plane, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 5, 0), Vector3f(0, 1, 0)), plane, t)); // behind
    // A plane behind the origin returns false but still writes its negative distance, (2 − 5) / 1
    // = −3. Only the parallel case leaves t alone, so callers must go by the return value.
    EXPECT_FLOAT_EQ(t, -3.0f);
    t = 99;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), plane, t)); // parallel
    EXPECT_EQ(t, 99.0f);

    Vector3f point(9, 9, 9);
    // The segment rises from y = 0 to 4 and meets y = 2 halfway. The ends count as part of it, as
    // the case starting on the plane shows.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 0, 0), Vector3f(1, 4, 0), plane, point));
    EXPECT_EQ(point, Vector3f(1, 2, 0));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 2, 0), Vector3f(1, 4, 0), plane, point)); // end on the plane
    EXPECT_EQ(point, Vector3f(1, 2, 0));
    point = Vector3f(9, 9, 9);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 3, 0), Vector3f(1, 4, 0), plane, point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), plane, point)); // parallel
    // A NaN coordinate makes the distance to the plane x + y = 2 NaN as well; the query must then
    // report no hit and write no point.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(std::nanf(""), 0, 0), Vector3f(1, 4, 0), Plane(Vector3f(1, 1, 0), -2), point));
    EXPECT_EQ(point, Vector3f(9, 9, 9));
}

TEST(Intersection, SphereTriangle)
{
    const Vector3f a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case
    {
        Vector3f center;
        float radius;
        bool expected;
    };
    // Radii sit on either side of the true distance. The centre (3, 3) is (6 − 4) / √2 ≈ 1.414
    // from the edge x + y = 4, so 1.42 touches and 1.41 misses; (5, 1) is √2 from b.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 1.0f, true},      // touches the face from above (inclusive)
        {Vector3f(1, 1, 1), 0.99f, false},
        {Vector3f(2, -1, 0), 1.0f, true},     // touches the edge a-b
        {Vector3f(2, -1.01f, 0), 1.0f, false},
        {Vector3f(-1, 2, 0), 1.0f, true},     // edge a-c
        {Vector3f(3, 3, 0), 1.42f, true},     // edge b-c, distance √2
        {Vector3f(3, 3, 0), 1.41f, false},
        {Vector3f(-1, -1, 0), 1.42f, true},   // near vertex a
        {Vector3f(-1, -1, 0), 1.41f, false},
        {Vector3f(5, 1, 0), 1.5f, true},      // vertex b inside the sphere
        {Vector3f(5, 1, 0), 1.4f, false},     // b is the closest point
        {Vector3f(-0.5f, 6, 0), 1.0f, false}, // beyond vertex c
    };
    for (const Case& k : cases)
        EXPECT_EQ(IntersectSphereTriangle(Sphere(k.center, k.radius), a, b, c), k.expected)
            << k.center.x << "," << k.center.y << "," << k.center.z << " r " << k.radius;

    // An obtuse triangle: beyond the far edge, yet closest to the edge a-b.
    const Vector3f obtuseC(5, 1, 0);
    // The centre is outside both edges that meet at b. Its distance to a-b is 1 but to the vertex
    // b about 1.118, so settling for the vertex would wrongly miss at radius 1.
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(3.5f, -1, 0), 1.0f), a, b, obtuseC));
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(3.5f, -1, 0), 0.99f), a, b, obtuseC));

    // Obtuse at a: below a, yet closest to the edge a-b.
    const Vector3f wideC(-3, 1, 0);
    // The same trap at the other end: vertex a is √2 away, while the point (1, 0) on a-b is at
    // distance 1.
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(1, -1, 0), 1.0f), a, b, wideC));
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(1, -1, 0), 0.99f), a, b, wideC));

    // A degenerate triangle (three equal points) not in the sphere.
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(0, 0, 0), 1), Vector3f(2, 2, 2), Vector3f(2, 2, 2), Vector3f(2, 2, 2)));
}

TEST(Intersection, TriTriWrapper)
{
    Vector3f p0, p1;
    // Set to true beforehand, so the false expected below proves that the call writes the flag.
    bool coplanar = true;
    // The first triangle lies in z = 0 and the second in x = 0, so they meet along the y axis,
    // from (0, 0, 0) to (0, 1, 0). The checks do not depend on which end comes first.
    EXPECT_TRUE(IntersectTriTri(Vector3f(-1, -1, 0), Vector3f(2, -1, 0), Vector3f(-1, 2, 0),
        Vector3f(0, 0, -1), Vector3f(0, 0, 1), Vector3f(0, 1, 0), p0, p1, coplanar));
    EXPECT_FALSE(coplanar);
    EXPECT_NEAR(p0.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p1.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p0.z, 0.0f, 1e-6f);
}
