// Cooking, cooked streams, mesh geometries and their shapes on Bullet.
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace physx_test
{
namespace
{
// A unit cube about the origin: 8 corners, 12 triangles wound outwards
// (counter-clockwise about their outward normals).
const PxVec3 kCorners[8] = {PxVec3(-0.5f, -0.5f, -0.5f), PxVec3(0.5f, -0.5f, -0.5f), PxVec3(0.5f, 0.5f, -0.5f), PxVec3(-0.5f, 0.5f, -0.5f),
                            PxVec3(-0.5f, -0.5f, 0.5f),  PxVec3(0.5f, -0.5f, 0.5f),  PxVec3(0.5f, 0.5f, 0.5f),  PxVec3(-0.5f, 0.5f, 0.5f)};
// Two triangles share each cube face, in the order z low, z high, y low, y high, x low, x high, so
// triangles 6 and 7 form the top that the ray test expects. For the first, 0 2 1, the edges
// (1,1,0) and (1,0,0) cross to (0,0,-1), which is outward on the low z face.
const PxU16 kCubeTriangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                  3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};

// Adds a cooking object to the base fixture, plus helpers that run the whole path from points to
// cooked bytes to a mesh. The caller owns the mesh or hull it gets back and must release it.
class MeshTest : public PhysXTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the cooking object is built from the foundation and the
        // physics it provides.
        PhysXTest::SetUp();
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(physics->getTolerancesScale()));
        ASSERT_NE(cooking, nullptr);
    }
    void TearDown() override
    {
        // TearDown still runs when the assertion in SetUp fails, so the pointer may be null here.
        if (cooking)
            cooking->release();
        // The base is torn down last, the reverse of SetUp, so the cooking object goes before the
        // foundation it was made with.
        PhysXTest::TearDown();
    }
    // Expects tightly packed points and three 16-bit indices per triangle; extra adds mesh flags
    // such as the flip. A cooking failure is recorded but does not stop the test, so callers still
    // get whatever bytes were written.
    std::vector<unsigned char> CookTriangles(const PxVec3* points, PxU32 pointCount, const PxU16* indices, PxU32 triangleCount,
                                             PxMeshFlags extra = 0)
    {
        PxTriangleMeshDesc desc;
        desc.points.count = pointCount;
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = points;
        desc.triangles.count = triangleCount;
        // Three 2-byte indices make 6 bytes from one triangle to the next.
        desc.triangles.stride = 6;
        desc.triangles.data = indices;
        desc.flags = PxMeshFlag::e16_BIT_INDICES | extra;
        ByteOut out;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, out));
        return out.bytes;
    }
    std::vector<unsigned char> CookConvex(const PxVec3* points, PxU32 count)
    {
        PxConvexMeshDesc desc;
        desc.points.count = count;
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = points;
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        // This cap is what the spiral test checks; the eight cube corners never come near it.
        desc.vertexLimit = 256;
        ByteOut out;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, out));
        return out.bytes;
    }
    // The cooked bytes die on return, so tests that read this mesh also show that it stands
    // without its stream.
    PxTriangleMesh* CubeMesh()
    {
        const std::vector<unsigned char> bytes = CookTriangles(kCorners, 8, kCubeTriangles, 12);
        ByteIn in(bytes);
        return physics->createTriangleMesh(in);
    }
    PxConvexMesh* CubeHull()
    {
        const std::vector<unsigned char> bytes = CookConvex(kCorners, 8);
        ByteIn in(bytes);
        return physics->createConvexMesh(in);
    }
    PxCooking* cooking = nullptr;
};

TEST_F(MeshTest, TriangleStreamRoundTripsWithTheSameTriangles)
{
    PxTriangleMesh* mesh = CubeMesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(8u, mesh->getNbVertices());
    ASSERT_EQ(12u, mesh->getNbTriangles());
    // The indices go in as 16-bit values but are read back as 32-bit ones, hence the cast.
    const PxU32* tris = static_cast<const PxU32*>(mesh->getTriangles());
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(kCubeTriangles[i], tris[i]) << i;
    // No triangle of the cube is degenerate, so nothing is dropped and the remap is the identity.
    for (PxU32 i = 0; i < 12; ++i)
        EXPECT_EQ(i, mesh->getTrianglesRemap()[i]);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kCorners[i], mesh->getVertices()[i]);
    EXPECT_EQ(PxVec3(-0.5f), mesh->getLocalBounds().minimum);
    mesh->release();
}

TEST_F(MeshTest, FlipSwapsTheWindingAndDegenerateTrianglesAreDroppedThroughTheRemap)
{
    const PxU16 tris[9] = {0, 1, 2, 1, 1, 3, 0, 2, 3};  // the second repeats a vertex
    const std::vector<unsigned char> bytes = CookTriangles(kCorners, 8, tris, 3, PxMeshFlag::eFLIPNORMALS);
    ByteIn in(bytes);
    PxTriangleMesh* mesh = physics->createTriangleMesh(in);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(2u, mesh->getNbTriangles());
    const PxU32* t = static_cast<const PxU32*>(mesh->getTriangles());
    // Flipping swaps the last two indices: 0 1 2 becomes 0 2 1, and 0 2 3 becomes 0 3 2. The
    // middle triangle 1 1 3 leaves no trace.
    const PxU32 expected[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], t[i]);
    // The remap leads from a cooked triangle back to its place in the input, so cooked triangle 1
    // answers 2 because input triangle 1 was dropped.
    EXPECT_EQ(0u, mesh->getTrianglesRemap()[0]);
    EXPECT_EQ(2u, mesh->getTrianglesRemap()[1]);
    mesh->release();
}

TEST_F(MeshTest, CookingRefusesBadDescriptions)
{
    // With 8 points the last valid index is 7, so 8 is just one too far.
    const PxU16 outOfRange[3] = {0, 1, 8};
    PxTriangleMeshDesc desc;
    desc.points.count = 8;
    desc.points.stride = sizeof(PxVec3);
    desc.points.data = kCorners;
    desc.triangles.count = 1;
    desc.triangles.stride = 6;
    desc.triangles.data = outOfRange;
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    ByteOut out;
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, out));
    const PxVec3 nan[3] = {PxVec3(0, 0, 0), PxVec3(NAN, 0, 0), PxVec3(0, 1, 0)};
    // These indices are all valid for three points, which leaves the NaN coordinate as the reason
    // for the refusal.
    const PxU16 one[3] = {0, 1, 2};
    desc.points.count = 3;
    desc.points.data = nan;
    desc.triangles.data = one;
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, out));
    PxConvexMeshDesc convex;
    convex.points.count = 3;
    convex.points.stride = sizeof(PxVec3);
    convex.points.data = nan;
    convex.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    EXPECT_FALSE(cooking->cookConvexMesh(convex, out));
    convex.flags = 0;  // only hulls computed from points are cooked
    convex.points.data = kCorners;
    EXPECT_FALSE(cooking->cookConvexMesh(convex, out));
    // All four attempts share this one output, so its being empty shows that no refused call left
    // a partial stream behind.
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(4, errors.codes.back());
}

TEST_F(MeshTest, DamagedStreamsGiveNull)
{
    const std::vector<unsigned char> triangles = CookTriangles(kCorners, 8, kCubeTriangles, 12);
    const std::vector<unsigned char> convex = CookConvex(kCorners, 8);
    // Every truncation, every single flipped byte, and the wrong kind.
    for (const std::vector<unsigned char>* bytes : {&triangles, &convex})
    {
        const bool isConvex = bytes == &convex;
        // Reads the given bytes through a fresh stream and reports whether an object came out. It
        // releases that object at once, so the loops below can call it for each byte without
        // piling up meshes.
        auto create = [&](const std::vector<unsigned char>& b) -> bool {
            ByteIn in(b);
            if (isConvex)
            {
                PxConvexMesh* m = physics->createConvexMesh(in);
                if (m)
                    m->release();
                return m != nullptr;
            }
            PxTriangleMesh* m = physics->createTriangleMesh(in);
            if (m)
                m->release();
            return m != nullptr;
        };
        // The intact stream must load first, or the refusals below would prove nothing about the
        // damage.
        ASSERT_TRUE(create(*bytes));
        // Lengths run from 0, the empty stream, to one byte short of the whole.
        for (size_t n = 0; n < bytes->size(); ++n)
            EXPECT_FALSE(create(std::vector<unsigned char>(bytes->begin(), bytes->begin() + n))) << n;
        for (size_t i = 0; i < bytes->size(); ++i)
        {
            std::vector<unsigned char> damaged = *bytes;
            // XOR with a nonzero value changes the byte whatever it held, so no round tests an
            // undamaged copy.
            damaged[i] ^= 0x41;
            EXPECT_FALSE(create(damaged)) << i;
        }
    }
    // These bytes are undamaged, so only a check of the stream's kind can refuse them.
    ByteIn wrongKind(triangles);
    EXPECT_EQ(nullptr, physics->createConvexMesh(wrongKind));
    EXPECT_EQ(4, errors.codes.back());
}

TEST_F(MeshTest, ConvexHullKeepsAtMost256VerticesAndEnclosesThePoints)
{
    std::vector<PxVec3> points;
    // The half step keeps the points off the poles: y runs from 0.9995 down to -0.9995, so r stays
    // above zero. Every point lies on the sphere and is therefore a corner of the full hull, which
    // forces the limit of 256 to take effect.
    for (int i = 0; i < 2000; ++i)
    {
        // A spiral over the unit sphere.
        const float y = 1.0f - 2.0f * (i + 0.5f) / 2000.0f, r = std::sqrt(1.0f - y * y), a = 2.39996323f * i;
        points.push_back(PxVec3(r * std::cos(a), y, r * std::sin(a)));
    }
    const std::vector<unsigned char> bytes = CookConvex(points.data(), (PxU32)points.size());
    ByteIn in(bytes);
    PxConvexMesh* hull = physics->createConvexMesh(in);
    ASSERT_NE(hull, nullptr);
    EXPECT_LE(hull->getNbVertices(), 256u);
    // The lower bound catches a hull that meets the limit by collapsing to a crude shape.
    EXPECT_GT(hull->getNbVertices(), 100u);
    // The hull's bounds reach nearly as far as the points'.
    EXPECT_LT(hull->getLocalBounds().maximum.y, 1.0001f);
    EXPECT_GT(hull->getLocalBounds().maximum.x, 0.97f);

    PxConvexMesh* cube = CubeHull();
    ASSERT_NE(cube, nullptr);
    // Below the limit no corner may be lost or added.
    EXPECT_EQ(8u, cube->getNbVertices());
    cube->release();
    hull->release();
}

TEST_F(MeshTest, ShapesKeepTheirMeshAliveAndReportTheirGeometry)
{
    PxTriangleMesh* mesh = CubeMesh();
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    const PxMeshScale scale(PxVec3(2, 1, 1), PxQuat());
    PxShape* shape = actor->createShape(PxTriangleMeshGeometry(mesh, scale), *material);
    ASSERT_NE(shape, nullptr);
    // One reference belongs to the test and one to the shape.
    EXPECT_EQ(2u, mesh->getReferenceCount());
    // Gives up the test's reference; from here on the mesh pointer is valid only because the shape
    // holds the mesh.
    mesh->release();
    PxTriangleMeshGeometry g;
    ASSERT_TRUE(shape->getTriangleMeshGeometry(g));
    EXPECT_EQ(mesh, g.triangleMesh);
    EXPECT_EQ(PxVec3(2, 1, 1), g.scale.scale);
    PxConvexMeshGeometry c;
    // Asking a shape for the wrong kind of geometry answers false.
    EXPECT_FALSE(shape->getConvexMeshGeometry(c));
    EXPECT_EQ(PxGeometryType::eTRIANGLEMESH, shape->getGeometryType());
    EXPECT_EQ(1u, g.triangleMesh->getReferenceCount());  // the shape's

    // Bounds follow the scale and the pose.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(g, PxTransform(PxVec3(0, 1, 0)), 1.0f);
    // The corner at 0.5 scaled by 2 gives 1 along x, and the pose lifts the lowest y from -0.5 to
    // 0.5.
    EXPECT_FLOAT_EQ(-1.0f, b.minimum.x);
    EXPECT_FLOAT_EQ(1.0f, b.maximum.x);
    EXPECT_FLOAT_EQ(0.5f, b.minimum.y);

    // A null mesh or a zero scale is not a geometry.
    EXPECT_EQ(nullptr, actor->createShape(PxTriangleMeshGeometry(nullptr), *material));
    EXPECT_EQ(nullptr, actor->createShape(PxTriangleMeshGeometry(g.triangleMesh, PxMeshScale(PxVec3(1, 0, 1), PxQuat())), *material));
    // Drops the shape and with it the last reference, so the mesh in g must not be used after
    // this.
    actor->release();
}

TEST_F(MeshTest, RaysHitTriangleMeshFrontFacesWithFaceAndBarycentrics)
{
    PxTriangleMesh* mesh = CubeMesh();
    const PxTriangleMeshGeometry g(mesh, PxMeshScale(PxVec3(2, 1, 1), PxQuat()));
    const PxTransform pose(PxVec3(0, 1, 0));
    PxRaycastHit hit;
    // Down onto the top (y = 1.5) at x = 0.6: within the x-scaled cube.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0.6f, 5, 0.1f), PxVec3(0, -1, 0), g, pose, 100, 0x7, 1, &hit));
    // The top lies at 1 + 0.5 = 1.5, and 5 - 1.5 = 3.5. An unscaled cube would end at x = 0.5 and
    // the ray would miss.
    EXPECT_NEAR(3.5f, hit.distance, 1e-5f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
    EXPECT_TRUE(hit.faceIndex == 6 || hit.faceIndex == 7) << hit.faceIndex;  // the two top triangles
    // Barycentrics rebuild the point from the triangle's scaled corners.
    const PxU32* t = static_cast<const PxU32*>(mesh->getTriangles()) + 3 * hit.faceIndex;
    auto corner = [&](int k) {
        const PxVec3 v = mesh->getVertices()[t[k]];
        return pose.transform(PxVec3(2 * v.x, v.y, v.z));
    };
    // u weighs the second corner and v the third. The hit lies in face 6 with u = 0.6 and v = 0.2,
    // so x = -1 * 0.2 + 1 * 0.6 + 1 * 0.2 = 0.6.
    const PxVec3 rebuilt = corner(0) * (1 - hit.u - hit.v) + corner(1) * hit.u + corner(2) * hit.v;
    EXPECT_NEAR(0.6f, rebuilt.x, 1e-4f);
    EXPECT_NEAR(0.1f, rebuilt.z, 1e-4f);
    // Beyond the reach, beside the mesh, and (from inside) only the back faces: no hit.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(0.6f, 5, 0), PxVec3(0, -1, 0), g, pose, 3.4f, 0x7, 1, &hit));
    // The scaled cube ends at x = 1, so 1.1 passes beside it.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(1.1f, 5, 0), PxVec3(0, -1, 0), g, pose, 100, 0x7, 1, &hit));
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(0, 1, 0), PxVec3(0, -1, 0), g, pose, 100, 0x7, 1, &hit));
    // Both sides: the bottom from inside, its normal facing the ray.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0, 1, 0), PxVec3(0, -1, 0), g, pose, 100, 0x87, 1, &hit));
    // From the centre at y = 1 to the bottom at 0.5. The bottom's outward normal points down, so
    // the upward one shows that it was turned against the ray.
    EXPECT_NEAR(0.5f, hit.distance, 1e-5f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
    // Infinite or NaN arguments answer no hit.
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(NAN, 5, 0), PxVec3(0, -1, 0), g, pose, 100, 0x7, 1, &hit));
    // Unlike the NaN origin, an infinite reach is accepted and finds the same hit as a reach of
    // 100.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0.6f, 5, 0.1f), PxVec3(0, -1, 0), g, pose, INFINITY, 0x7, 1, &hit));
    EXPECT_NEAR(3.5f, hit.distance, 1e-5f);
    mesh->release();
}

TEST_F(MeshTest, RaysHitConvexMeshesFromOutsideAndAtZeroFromInside)
{
    PxConvexMesh* hull = CubeHull();
    const PxConvexMeshGeometry g(hull, PxMeshScale(PxVec3(1, 2, 1), PxQuat()));
    PxRaycastHit hit;
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0, 5, 0), PxVec3(0, -1, 0), g, PxTransform(), 100, 0x7, 1, &hit));
    // The scale lifts the top to 0.5 * 2 = 1, which leaves 5 - 1 = 4.
    EXPECT_NEAR(4.0f, hit.distance, 1e-5f);
    EXPECT_NEAR(1.0f, hit.normal.y, 1e-5f);
    // The start at y = 0.5 is inside only because of the scale; on the unscaled cube it would lie
    // on the surface.
    ASSERT_EQ(1u, PxGeometryQuery::raycast(PxVec3(0, 0.5f, 0), PxVec3(1, 0, 0), g, PxTransform(), 100, 0x7, 1, &hit));
    EXPECT_EQ(0.0f, hit.distance);
    // No surface is crossed at distance 0, so the normal is the ray's direction reversed.
    EXPECT_EQ(PxVec3(-1, 0, 0), hit.normal);
    EXPECT_EQ(0u, PxGeometryQuery::raycast(PxVec3(0, 5, 0), PxVec3(1, 0, 0), g, PxTransform(), 100, 0x7, 1, &hit));
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(g, PxTransform(), 1.0f);
    EXPECT_FLOAT_EQ(1.0f, b.maximum.y);
    hull->release();
}

TEST_F(MeshTest, ConvexCubeHasTheMassOfABox)
{
    PxConvexMesh* hull = CubeHull();
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform());
    body->createShape(PxConvexMeshGeometry(hull, PxMeshScale(PxVec3(2, 1, 1), PxQuat())), *material);
    // The shape's own reference must keep the hull alive for the mass computation that follows.
    hull->release();
    ASSERT_TRUE(PxRigidBodyExt::updateMassAndInertia(*body, 3.0f));
    // The scaled volume is 2 * 1 * 1 = 2, and at density 3 the mass is 6.
    EXPECT_NEAR(6.0f, body->getMass(), 1e-4f);
    const PxVec3 inertia = body->getMassSpaceInertiaTensor();
    // A solid box has m / 12 times the sum of the squares of the other two sides: 0.5 * 2 = 1
    // about x, and 0.5 * 5 = 2.5 about y and z.
    EXPECT_NEAR(6.0f / 12.0f * (1 + 1), inertia.x, 1e-4f);
    EXPECT_NEAR(6.0f / 12.0f * (4 + 1), inertia.y, 1e-4f);
    EXPECT_NEAR(6.0f / 12.0f * (4 + 1), inertia.z, 1e-4f);
    EXPECT_NEAR(0.0f, body->getCMassLocalPose().p.magnitude(), 1e-5f);
    body->release();
}

TEST_F(MeshTest, BoxesRestOnATriangleMeshGroundAndAConvexBodyRestsOnTheFloor)
{
    // The ground: two triangles of a 20 x 20 square facing up.
    const PxVec3 square[4] = {PxVec3(-10, 0, -10), PxVec3(10, 0, -10), PxVec3(10, 0, 10), PxVec3(-10, 0, 10)};
    // This order winds the square upwards: for 0 2 1 the edges (20,0,20) and (20,0,0) cross to
    // (0,400,0).
    const PxU16 tris[6] = {0, 2, 1, 0, 3, 2};
    const std::vector<unsigned char> bytes = CookTriangles(square, 4, tris, 2);
    ByteIn in(bytes);
    PxTriangleMesh* groundMesh = physics->createTriangleMesh(in);
    ASSERT_NE(groundMesh, nullptr);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
    ground->createShape(PxTriangleMeshGeometry(groundMesh), *material)->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
    groundMesh->release();
    scene->addActor(*ground);
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(-3, 0.52f, 0));
    // The lower box starts 0.02 above the ground with its top at 1.02, and this one starts with
    // its bottom at 1.04, so both settle across a small gap.
    PxRigidDynamic* top = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(-3, 1.54f, 0));

    PxConvexMesh* hull = CubeHull();
    PxRigidDynamic* convex = physics->createRigidDynamic(PxTransform(PxVec3(3, 2, 0)));
    convex->createShape(PxConvexMeshGeometry(hull), *material)->setSimulationFilterData(PxFilterData(0, 0, 2, 0));
    hull->release();
    // The mass and inertia come from the shapes, so the hull shape has to be attached before this
    // call.
    ASSERT_TRUE(PxRigidBodyExt::setMassAndUpdateInertia(*convex, 1.0f));
    scene->addActor(*convex);

    // Boxes over both triangles (contacts name the ground's shape, not the triangle).
    PxRigidDynamic* probes[4];
    // Pairs of x and z. The triangles meet along x = z: the first probe stands on the triangle
    // where x exceeds z, the other three on its neighbour. Each centre has x and z differing by 2,
    // so no half-unit box starts across the seam.
    const float px[4][2] = {{-3, -5}, {3, 5}, {-6, -4}, {6, 8}};
    for (int i = 0; i < 4; ++i)
        probes[i] = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(px[i][0], 0.52f, px[i][1]));
    Step(200);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(0.5f, probes[i]->getGlobalPose().p.y, 0.02f) << i;
    EXPECT_NEAR(0.5f, box->getGlobalPose().p.y, 0.02f);
    // The upper box inherits the lower one's height error, hence the wider tolerance.
    EXPECT_NEAR(1.5f, top->getGlobalPose().p.y, 0.03f);
    EXPECT_NEAR(-3.0f, top->getGlobalPose().p.x, 0.02f);
    EXPECT_NEAR(0.5f, convex->getGlobalPose().p.y, 0.02f);
    EXPECT_NEAR(3.0f, convex->getGlobalPose().p.x, 0.1f);
}

TEST_F(MeshTest, ABoxRestingOnAFlatMeshKeepsItsContact)
{
    // The flat mesh's bounds have no thickness; the box must not lose the
    // pair each time it lifts by a hair.
    const PxVec3 square[4] = {PxVec3(-10, 0, -10), PxVec3(10, 0, -10), PxVec3(10, 0, 10), PxVec3(-10, 0, 10)};
    const PxU16 tris[6] = {0, 2, 1, 0, 3, 2};
    const std::vector<unsigned char> bytes = CookTriangles(square, 4, tris, 2);
    ByteIn in(bytes);
    PxTriangleMesh* groundMesh = physics->createTriangleMesh(in);
    ASSERT_NE(groundMesh, nullptr);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform());
    // The shift leaves the low 8 bits of the filter word clear. The ground's shape and the box
    // both get this word.
    const PxU32 report = (PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST) << 8;
    ground->createShape(PxTriangleMeshGeometry(groundMesh), *material)->setSimulationFilterData(PxFilterData(report, 0, 1, 0));
    groundMesh->release();
    scene->addActor(*ground);
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.5f, 0.5f, 0.5f), PxVec3(0, 0.52f, 0), report);
    Step(300);
    // A pair that broke and formed again would raise the found count above 1, so the two counts
    // together prove one unbroken contact.
    EXPECT_EQ(1, events.Count(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    EXPECT_EQ(0, events.Count(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_NEAR(0.5f, box->getGlobalPose().p.y, 1e-3f);
    EXPECT_NEAR(0.0f, box->getGlobalPose().p.x, 1e-3f);
}
} // namespace
} // namespace physx_test

namespace physx_test
{
TEST_F(MeshTest, ConvexHullsSweepAndMeshesAnswerScaledQueries)
{
    PxConvexMesh* hull = CubeHull();
    ASSERT_NE(hull, nullptr);
    PxRigidStatic* wall = physics->createRigidStatic(PxTransform(PxVec3(10, 0, 0)));
    wall->createShape(PxBoxGeometry(1, 1, 1), *material);
    scene->addActor(*wall);
    // A hull cube scaled to 2 along x reaches 1 ahead of its centre.
    const PxConvexMeshGeometry scaled(hull, PxMeshScale(PxVec3(2, 1, 1), PxQuat()));
    PxSweepBuffer hit;
    ASSERT_TRUE(scene->sweep(scaled, PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0), 100, hit));
    // The wall's near face is at 10 - 1 = 9 and the hull's leading face at 1, so 8 is left.
    EXPECT_NEAR(hit.block.distance, 8.0f, 2e-3f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-3f);
    // A body with a hull shape sweeps it too.
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    body->createShape(PxConvexMeshGeometry(hull), *material);
    scene->addActor(*body);
    PxSweepHit closest;
    // Starts at a value the expected answer cannot have, so the check for 0 proves that the sweep
    // wrote it.
    PxU32 index = 7;
    // Leaves one actor out of a query and lets everything else block. The body is in the scene by
    // now and its sweep starts inside its own shape, so without this it could hit itself before
    // the wall. The pointer is only compared, never owned.
    class SkipBody : public PxQueryFilterCallback
    {
    public:
        explicit SkipBody(PxRigidActor* b) : m_Body(b) {}
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor* a, PxHitFlags&) override
        {
            return a == m_Body ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eBLOCK; }
        PxRigidActor* m_Body;
    } skip(body);
    ASSERT_TRUE(PxRigidBodyExt::linearSweepSingle(*body, *scene, PxVec3(1, 0, 0), 100, PxHitFlag::eDEFAULT, closest, index,
                                                  PxQueryFilterData(PxFilterData(), 7), &skip));
    // Names which of the body's shapes hit; it has just one.
    EXPECT_EQ(index, 0u);
    // This hull is unscaled and reaches only 0.5 ahead, so 9 - 0.5 = 8.5.
    EXPECT_NEAR(closest.distance, 8.5f, 2e-3f);
    // A ray from inside the hull hits it at distance 0.
    PxRaycastBuffer ray;
    // Running up along y from x = 0.1, the ray stays far from the wall at x = 9 to 11, so only the
    // body can answer.
    ASSERT_TRUE(scene->raycast(PxVec3(0.1f, 0, 0), PxVec3(0, 1, 0), 10, ray));
    EXPECT_EQ(ray.block.actor, body);
    EXPECT_EQ(ray.block.distance, 0.0f);
    body->release();
    wall->release();
    hull->release();
}
}
