// Memory streams, the collision geometry of meshes and its cooking.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexWeld.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

using namespace physx;

namespace
{
TEST(MemoryStreamTest, GrowthAndReads)
{
    std::vector<uint8_t> bytes(6000, 7);
    {
        MemoryStream stream(nullptr, 0);
        EXPECT_EQ(100u, stream.write(bytes.data(), 100));
        // The first small write reserves 4096 bytes although it needs only 100. The numbers in
        // this test fit one rule: growth adds 4096 bytes or twice the write, whichever is more.
        EXPECT_EQ(4096u, stream.GetCapacity());
        EXPECT_EQ(100u, stream.GetWritePosition());
        EXPECT_TRUE(stream.OwnsData());
    }
    {
        MemoryStream stream(nullptr, 0);
        stream.write(bytes.data(), 6000);
        EXPECT_EQ(12000u, stream.GetCapacity());  // a large write grows by twice itself
    }
    {
        MemoryStream stream(nullptr, 64);
        // The write needs exactly the 64 bytes there are, yet the stream grows by 4096 to 4160.
        // The next 10 bytes then fit without growing again.
        stream.write(bytes.data(), 64);
        EXPECT_EQ(4160u, stream.GetCapacity());  // a write that would exactly fill grows too
        stream.write(bytes.data(), 10);
        EXPECT_EQ(4160u, stream.GetCapacity());
        // An owned stream reads only what was written.
        std::vector<uint8_t> out(8000);
        // 64 + 10 = 74 bytes were written, and a read is cut to that count, so the unused part of
        // the 4160 bytes is not handed out.
        EXPECT_EQ(74u, stream.read(out.data(), 8000));
        EXPECT_EQ(0u, stream.read(out.data(), 1));
    }
    {
        uint8_t given[40];
        for (int i = 0; i < 40; ++i)
            given[i] = (uint8_t)i;
        // A stream over a given buffer does not own it, so the buffer must outlive the stream. All
        // 40 bytes can be read without any write.
        MemoryStream stream(given, 40);
        EXPECT_FALSE(stream.OwnsData());
        uint8_t out[100];
        EXPECT_EQ(30u, stream.read(out, 30));
        EXPECT_EQ(10u, stream.read(out, 100));
        // The second read continues at byte 30 but fills the output from its start, so the last
        // byte, 39, lands in out[9].
        EXPECT_EQ(39, out[9]);
        EXPECT_EQ(0u, stream.read(out, 100));
    }
    {
        uint8_t given[40] = {};
        MemoryStream stream(given, 40);
        uint8_t out[100];
        EXPECT_EQ(40u, stream.read(out, 100));
    }
}

TEST(WeldVertexArrayTest, MergesExactCopiesKeepingTheFirst)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    positions.push_back(Vector3f(0, 0, 0));
    positions.push_back(Vector3f(1, 0, 0));
    // Negative zero equals zero when compared as a number, so this vertex merges with vertex 0
    // although its bits differ. The two NaN vertices below equal nothing, not even each other, and
    // both stay.
    positions.push_back(Vector3f(-0.0f, 0, 0));
    positions.push_back(Vector3f(1, 0, 0));
    positions.push_back(Vector3f(NAN, 0, 0));
    positions.push_back(Vector3f(NAN, 0, 0));
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    const uint16_t in[6] = {3, 2, 1, 5, 4, 0};
    indices.assign(in, in + 6);
    EXPECT_TRUE(WeldVertexArray(positions, indices, remap));
    ASSERT_EQ(4u, positions.size());
    // The remap goes from old to new indices. Vertices 2 and 3 fold onto 0 and 1, and the NaN
    // vertices 4 and 5 move up to 2 and 3. The index list 3 2 1 5 4 0 becomes 1 0 1 3 2 0.
    const uint16_t expectedRemap[6] = {0, 1, 0, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expectedRemap[i], remap[i]) << i;
    const uint16_t expectedIndices[6] = {1, 0, 1, 3, 2, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expectedIndices[i], indices[i]) << i;

    // Nothing to merge: false, everything as it was, the remap the identity.
    dynamic_array<Vector3f> distinct(kMemTempAlloc);
    distinct.push_back(Vector3f(0, 0, 0));
    distinct.push_back(Vector3f(0, 1, 0));
    dynamic_array<uint16_t> two(kMemTempAlloc);
    two.push_back(1);
    two.push_back(0);
    // The remap still holds the six entries of the first call, so the function has to rewrite it
    // even when nothing merges.
    EXPECT_FALSE(WeldVertexArray(distinct, two, remap));
    EXPECT_EQ(2u, distinct.size());
    EXPECT_EQ(1, two[0]);
    EXPECT_EQ(1, remap[1]);
}

class MeshCookingTest : public PhysicsTest
{
protected:
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const char* name = "Test Mesh")
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetName(name);
        mesh->SetVertices(positions.data(), positions.size());
        // The mesh starts without sub-meshes, so that AddSubMesh fills them from index 0 upwards.
        mesh->SetSubMeshCount(0);
        return *mesh;
    }
    // Appends one sub-mesh. The count is raised before the indices are set, because the new slot
    // has to exist by then. A failed assertion leaves this helper but not the test that called it.
    void AddSubMesh(Mesh& mesh, const std::vector<uint32_t>& indices, GfxPrimitiveType topology)
    {
        const unsigned s = mesh.GetSubMeshCount();
        mesh.SetSubMeshCount(s + 1);
        ASSERT_TRUE(mesh.SetIndices(indices.data(), (unsigned)indices.size(), s, topology));
    }
    /// A 24-vertex cube: every corner once per face.
    Mesh& Cube24()
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side)
            {
                // Every face adds its own four vertices, and its indices are relative to the first
                // of them. This gives 6 * 4 = 24 vertices, three for each corner of the cube.
                const uint32_t base = (uint32_t)positions.size();
                for (int k = 0; k < 4; ++k)
                {
                    // The face lies across one axis, and k picks the corner by its two bits along
                    // the other two. For axis 0, side 1 and k = 1 the corner is (0.5, 0.5, -0.5).
                    float p[3];
                    p[axis] = side ? 0.5f : -0.5f;
                    p[(axis + 1) % 3] = (k & 1) ? 0.5f : -0.5f;
                    p[(axis + 2) % 3] = (k & 2) ? 0.5f : -0.5f;
                    positions.push_back(Vector3f(p[0], p[1], p[2]));
                }
                // Wound outwards: reversed on the negative side.
                const uint32_t quad[6] = {0, 1, 3, 0, 3, 2};
                for (int q = 0; q < 6; ++q)
                    indices.push_back(base + (side ? quad[q] : quad[5 - q]));
            }
        Mesh& mesh = NewMesh(positions, "Cube");
        AddSubMesh(mesh, indices, kPrimitiveTriangles);
        return mesh;
    }
};

TEST_F(MeshCookingTest, ExtractionWeldsAndReportsUnusableSubMeshes)
{
    Mesh& cube = Cube24();
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractDataFromMesh(cube, vertices, triangles, remap));
    // The 24 vertices weld to the 8 corners, while all 12 triangles keep their 36 indices.
    ASSERT_EQ(8u, vertices.size());
    ASSERT_EQ(36u, triangles.size());
    ASSERT_EQ(24u, remap.size());
    std::vector<Vector3f> source(24);
    cube.ExtractVertexArray(source.data());
    // The remap has to lead every source vertex to a welded one at the same position, since a
    // wrong entry would bend the triangles that use it.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(source[i], vertices[remap[i]]) << i;

    const std::vector<Vector3f> five = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(2, 0, 0)};
    struct Case
    {
        const char* name;
        // One sub-mesh is added for each entry. The second case puts a good sub-mesh in front of
        // the bad one, so the message must name index 1 and not simply the first.
        std::vector<GfxPrimitiveType> topologies;
        std::string error;
    };
    const Case cases[] = {
        {"quads", {kPrimitiveQuads},
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on your model's Import "
         "Settings. Mesh asset path \"\" Mesh name \"quads\""},
        {"lines", {kPrimitiveTriangles, kPrimitiveLines},
         "Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Lines\". Please use either "
         "\"TriangleStrip\" or \"Triangles\". Mesh asset path \"\" Mesh name \"lines\""},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewMesh(five, c.name);
        // The index lists match the topology: four for a quad, two for a line, three for a
        // triangle. The primitive type is then the one reason for the refusal.
        for (GfxPrimitiveType t : c.topologies)
            AddSubMesh(mesh, t == kPrimitiveQuads ? std::vector<uint32_t>{0, 1, 3, 2} : t == kPrimitiveLines ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{0, 1, 2}, t);
        LogRecorder log;
        EXPECT_FALSE(ExtractDataFromMesh(mesh, vertices, triangles, remap)) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.error}, Errors(log)) << c.name;
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ(mesh.GetInstanceID(), log.entries()[0].instanceID);
    }

    // A strip: only its non-degenerate triangles.
    Mesh& strip = NewMesh(five, "strip");
    // The windows 1 2 2 and 2 2 3 repeat an index and drop out, which leaves 0 1 2 and 2 3 4. The
    // five positions are distinct, so welding does not renumber anything and the plain Destripify
    // result can be compared directly.
    AddSubMesh(strip, {0, 1, 2, 2, 3, 4}, kPrimitiveTriangleStrip);
    ASSERT_TRUE(ExtractDataFromMesh(strip, vertices, triangles, remap));
    std::vector<uint16_t> expected(CountTrianglesInStrip(std::vector<uint16_t>{0, 1, 2, 2, 3, 4}.data(), 6) * 3);
    Destripify(std::vector<uint16_t>{0, 1, 2, 2, 3, 4}.data(), 6, expected.data(), (int)expected.size());
    EXPECT_EQ(expected, std::vector<uint16_t>(triangles.begin(), triangles.end()));
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        EXPECT_TRUE(triangles[t] != triangles[t + 1] && triangles[t + 1] != triangles[t + 2] && triangles[t] != triangles[t + 2]);

    // No sub-meshes: true, the welded vertices and no triangles.
    Mesh& bare = NewMesh({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 0, 0)}, "bare");
    ASSERT_TRUE(ExtractDataFromMesh(bare, vertices, triangles, remap));
    EXPECT_EQ(2u, vertices.size());
    EXPECT_TRUE(triangles.empty());

    // No vertices: false without a message.
    Mesh& empty = NewMesh({}, "empty");
    LogRecorder log;
    EXPECT_FALSE(ExtractDataFromMesh(empty, vertices, triangles, remap));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(MeshCookingTest, StoredMeshesWithIndicesOutOfRangeOrTooManyVerticesAreRefused)
{
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, "bad");
    AddSubMesh(mesh, {0, 1, 2}, kPrimitiveTriangles);
    // A stored mesh may name any vertex: write an index past the end.
    mesh.GetSubMeshBuffer16(0)[2] = 9;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> triangles(kMemTempAlloc), remap(kMemTempAlloc);
    {
        LogRecorder log;
        EXPECT_FALSE(ExtractDataFromMesh(mesh, vertices, triangles, remap));
        EXPECT_EQ(std::vector<std::string>{"Failed getting triangles. Submesh 0 has indices out of range. Mesh asset path \"\" Mesh name \"bad\""},
                  Errors(log));
    }
    // More vertices than a script may set, as a stored mesh can hold.
    Mesh& big = NewMesh({}, "big");
    // Welded indices are 16 bits wide and reach the vertices 0 to 65535, so 65537 is the first
    // count past the limit of 65536.
    big.ResizeVertices(65537, 1u << kShaderChannelVertex);
    LogRecorder log;
    EXPECT_FALSE(ExtractDataFromMesh(big, vertices, triangles, remap));
    EXPECT_EQ(std::vector<std::string>{"Failed to extract collision data: the mesh has more than 65536 vertices. Mesh asset path \"\" Mesh name \"big\""},
              Errors(log));
}

TEST_F(MeshCookingTest, LocationDetailNamesTheOwnersHierarchyPath)
{
    Mesh& cube = Cube24();
    Orvel::GameObject& parent = NewGameObject("Parent");
    Orvel::GameObject& child = NewGameObject("Child");
    child.GetComponentTransform().SetParent(&parent.GetComponentTransform(), Transform::kKeepWorldPose);
    LogRecorder log;  // instantiating outside play mode is reported
    // The instantiated copy belongs to the child, so its location starts with the path through the
    // parent. The source mesh has no owner, and its location names the mesh alone.
    Mesh* copy = Mesh::GetInstantiatedMesh(&cube, child.GetComponentTransform());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("Scene hierarchy path \"Parent/Child\", Mesh asset path \"\" Mesh name \"" + std::string(copy->GetName()) + "\"",
              GetMeshLocationDetail(*copy));
    EXPECT_EQ("Mesh asset path \"\" Mesh name \"Cube\"", GetMeshLocationDetail(cube));
}

TEST_F(MeshCookingTest, CookedTrianglesFlipOnOneMirroredAxisOnly)
{
    Mesh& cube = Cube24();
    ASSERT_NE(nullptr, GetCooking());
    struct Case
    {
        Vector3f scale;
        bool flipped;
    };
    const Case cases[] = {{Vector3f(1, 1, 1), false}, {Vector3f(-1, 1, 1), true}, {Vector3f(-1, -1, 1), false}, {Vector3f(2, 1, -3), true}};
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetScale(c.scale);
        int type = kNonUniformScaleTransform;
        // The product of the three scales is negative when one axis or all three are mirrored. Two
        // mirrored axes amount to a rotation and keep the winding.
        if (c.scale.x * c.scale.y * c.scale.z < 0)
            type |= kOddNegativeScaleTransform;
        PxTriangleMesh* mesh = static_cast<PxTriangleMesh*>(CreatePxMeshFromOrvelMesh(&cube, false, m, (TransformType)type));
        ASSERT_NE(nullptr, mesh);
        // Winding against the scaled geometry: every outward normal points away
        // from the centre unless the mesh was flipped.
        const PxU32* t = static_cast<const PxU32*>(mesh->getTriangles());
        const PxVec3* v = mesh->getVertices();
        int outward = 0;
        for (PxU32 i = 0; i < mesh->getNbTriangles(); ++i)
        {
            const PxVec3 a = v[t[3 * i]], b = v[t[3 * i + 1]], d = v[t[3 * i + 2]];
            // The cube is centred on the origin, so a + b + d points from the centre towards the
            // triangle. A positive dot product with the triangle's normal means that it faces
            // outwards.
            outward += (b - a).cross(d - a).dot(a + b + d) > 0 ? 1 : 0;
        }
        // The source cube winds outwards; a mirrored cook turns half the signs,
        // and the flip turns them back.
        const int expectedOutward = (c.scale.x * c.scale.y * c.scale.z < 0) != c.flipped ? 0 : 12;
        EXPECT_EQ(expectedOutward, outward) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        // The bounds reach half of each scale's absolute value, so (2, 1, -3) gives (1, 0.5, 1.5).
        EXPECT_EQ(PxVec3(std::fabs(c.scale.x) * 0.5f, std::fabs(c.scale.y) * 0.5f, std::fabs(c.scale.z) * 0.5f), mesh->getLocalBounds().maximum);
        // The test holds a reference to the cooked mesh and has to give it back in every round.
        mesh->release();
    }
}

TEST_F(MeshCookingTest, BakedStreamsRoundTripAndRestoreTheParameters)
{
    Mesh& cube = Cube24();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BakePxMeshStreamFromOrvelMesh(&cube, false, true, bytes);
    ASSERT_FALSE(bytes.empty());
    // The cooking object is shared, so a bake that changes its parameters must restore them, or
    // later cooks would be made for the wrong platform.
    EXPECT_EQ(PxPlatform::ePC, GetCooking()->getParams().targetPlatform);
    PxTriangleMesh* mesh = static_cast<PxTriangleMesh*>(CreatePxMeshFromBytes(false, bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(12u, mesh->getNbTriangles());
    EXPECT_EQ(8u, mesh->getNbVertices());
    mesh->release();
    // The form is part of the stream: triangle data asked for as a convex mesh gives null instead
    // of being misread. A damaged first byte is refused in the same way.
    EXPECT_EQ(nullptr, CreatePxMeshFromBytes(true, bytes.data(), bytes.size()));  // not a convex stream
    bytes[0] = 'X';
    EXPECT_EQ(nullptr, CreatePxMeshFromBytes(false, bytes.data(), bytes.size()));

    BakePxMeshStreamFromOrvelMesh(&cube, true, false, bytes);
    PxConvexMesh* hull = static_cast<PxConvexMesh*>(CreatePxMeshFromBytes(true, bytes.data(), bytes.size()));
    ASSERT_NE(nullptr, hull);
    EXPECT_EQ(8u, hull->getNbVertices());
    hull->release();

    Mesh& quads = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)});
    AddSubMesh(quads, {0, 1, 3, 2}, kPrimitiveQuads);
    LogRecorder log;
    // The array still holds the hull baked above. A failed bake has to empty it, because an empty
    // result is how the caller learns of the failure.
    BakePxMeshStreamFromOrvelMesh(&quads, false, false, bytes);
    EXPECT_TRUE(bytes.empty());
}
} // namespace
