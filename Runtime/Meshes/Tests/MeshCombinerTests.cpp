/*
 * Combines small quads built in memory and compares the target mesh with values worked out by
 * hand. The fixture builds source meshes and empty targets and wraps sources in CombineInstances;
 * the tests pass lists of these to CombineMeshes, or to the separate vertex and index passes of
 * static batching. Results are read back as indices, normals, tangents, uvs and skin data. Several
 * tests combine into the same target more than once, so they rely on a new combine replacing what
 * the target held before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{

// Returns a std::vector so that a result can be compared directly with a braced list of expected
// indices.
std::vector<uint32_t> IndicesOf(const Mesh& mesh, unsigned submesh)
{
    dynamic_array<uint32_t> out;
    const_cast<Mesh&>(mesh).GetIndices(out, submesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// The sign of x * y * z decides whether the matrix mirrors: (1, -1, 1) gives -1 and does, (-1, -1,
// 1) gives +1 and does not.
Matrix4x4f Scaling(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

class MeshCombinerTest : public GameObjectTest
{
protected:
    /// A quad in the xy plane (4 vertices, two triangles) with normals along z and uvs.
    Mesh* NewQuad(const char* name = "Quad", bool normals = true, bool uvs = true)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetName(name);
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 4);
        if (normals)
        {
            // The fourth normal is tilted but still of unit length: 0.36 + 0.64 = 1.
            const Vector3f n[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0.6f, 0, 0.8f}};
            mesh->SetNormals(n, 4);
        }
        if (uvs)
        {
            // The fourth uv is off the corner, with u and v different, so a swapped component or a
            // wrong scale shows in the result.
            const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0.25f, 0.5f}};
            mesh->SetUv(0, uv, 4);
        }
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        return mesh;
    }

    Mesh* NewTarget(const char* name = "Combined")
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetName(name);
        return mesh;
    }

    // Fields not set here keep the defaults of CombineInstance; tests that need a sub-mesh index,
    // a vertex offset or a lightmap scale set them on the returned value.
    static CombineInstance Input(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f::identity)
    {
        CombineInstance input;
        input.mesh = mesh;
        input.transform = transform;
        return input;
    }

    static std::vector<Vector3f> Normals(const Mesh& mesh)
    {
        // Sized before the call, because ExtractNormalArray gets only a raw pointer and cannot
        // grow the array.
        std::vector<Vector3f> out(mesh.GetVertexData().GetVertexCount());
        mesh.ExtractNormalArray(out.data());
        return out;
    }
};
}

// With four vertices in each quad, the third input starts at vertex 8, so its indices 0, 1, 2, 0,
// 2, 3 become 8, 9, 10, 8, 10, 11.
TEST_F(MeshCombinerTest, MergingOffsetsEachInputsIndicesByTheVerticesBefore)
{
    Mesh* target = NewTarget();
    CombineInstances inputs = {Input(NewQuad()), Input(NewQuad()), Input(NewQuad())};
    CombineMeshes(inputs, *target, true, true);
    EXPECT_EQ(12u, target->GetVertexData().GetVertexCount());
    ASSERT_EQ(1u, target->GetSubMeshCount());
    const std::vector<uint32_t> indices = IndicesOf(*target, 0);
    ASSERT_EQ(18u, indices.size());
    // Skips the first two quads: 2 * 6 = 12 indices.
    EXPECT_EQ((std::vector<uint32_t>{8, 9, 10, 8, 10, 11}), std::vector<uint32_t>(indices.begin() + 12, indices.end()));
    EXPECT_STREQ("Combined", target->GetName());

    // Without merging there is one sub-mesh per input, yet the vertices still share one buffer, so
    // the second sub-mesh starts at vertex 4 and not at 0.
    CombineMeshes({Input(NewQuad()), Input(NewQuad())}, *target, false, true);
    ASSERT_EQ(2u, target->GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), IndicesOf(*target, 0));
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 4, 6, 7}), IndicesOf(*target, 1));
}

// A mirrored input has its whole index list written back to front, which flips the winding and
// also swaps the order of the triangles. Two negative scales cancel out and leave the list alone.
TEST_F(MeshCombinerTest, MirroringTransformsReverseTheIndexOrder)
{
    const struct
    {
        Matrix4x4f transform;
        bool reversed;
    } cases[] = {{Scaling(1, -1, 1), true}, {Scaling(-1, -1, 1), false}, {Scaling(2, 2, 2), false}};
    for (const auto& c : cases)
    {
        Mesh* target = NewTarget();
        CombineMeshes({Input(NewQuad(), c.transform)}, *target, true, true);
        const std::vector<uint32_t> expected =
            c.reversed ? std::vector<uint32_t>{3, 2, 0, 2, 1, 0} : std::vector<uint32_t>{0, 1, 2, 0, 2, 3};
        EXPECT_EQ(expected, IndicesOf(*target, 0)) << c.reversed;
    }
}

TEST_F(MeshCombinerTest, NormalsAndTangentsFollowTheTransformType)
{
    // Non-uniform scale: the inverse transpose, renormalised.
    Mesh* target = NewTarget();
    CombineMeshes({Input(NewQuad(), Scaling(1, 3, 1))}, *target, true, true);
    for (const Vector3f& n : Normals(*target))
        EXPECT_NEAR(1.0f, Magnitude(n), 1e-5f);
    // Uniform scale 3: the scale is taken out, not renormalised (a normal of length 0.5 stays 0.5).
    Mesh* half = NewQuad("Half");
    // Only the first normal is short. Scaling by 3 and dividing by 3 again keeps 0.5 and 1 as they
    // are, while normalising would turn the 0.5 into 1.
    const Vector3f shortNormals[4] = {{0, 0, 0.5f}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    half->SetNormals(shortNormals, 4);
    CombineMeshes({Input(half, Scaling(3, 3, 3))}, *target, true, true);
    const std::vector<Vector3f> normals = Normals(*target);
    EXPECT_NEAR(0.5f, normals[0].z, 1e-5f);
    EXPECT_NEAR(1.0f, normals[1].z, 1e-5f);

    // An input without tangents next to one with them writes (1, 0, 0, 1); one without normals (0, 1, 0).
    Mesh* tangent = NewQuad("Tangent");
    const Vector4f t[4] = {{0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}, {0, 1, 0, -1}};
    tangent->SetTangents(t, 4);
    // The bare quad has neither normals nor tangents, so its vertices, 4 to 7 in the target, show
    // the fill values for both.
    CombineMeshes({Input(tangent), Input(NewQuad("Bare", false))}, *target, true, true);
    std::vector<Vector4f> tangents(8);
    target->ExtractTangentArray(tangents.data());
    EXPECT_EQ(Vector4f(0, 1, 0, -1), tangents[0]);
    EXPECT_EQ(Vector4f(1, 0, 0, 1), tangents[4]);
    EXPECT_EQ(Vector3f(0, 1, 0), Normals(*target)[4]);
}

TEST_F(MeshCombinerTest, LightmapScaleOffsetsAddAndFillTexCoordChannels)
{
    CombineInstance input = Input(NewQuad());
    // Scale in x and y, offset in z and w. The quad has only uv channel 0, so channel 2 is
    // computed from it: (0.25, 0.5) becomes (0.25 * 2 + 0, 0.5 * 2 + 0.5) = (0.5, 1.5).
    input.realtimeLightmapScaleOffset = Vector4f(2, 2, 0, 0.5f);
    Mesh* target = NewTarget();
    CombineMeshes({input}, *target, true, true);
    ASSERT_TRUE(target->GetVertexData().HasChannel(kShaderChannelTexCoord2));
    EXPECT_FALSE(target->GetVertexData().HasChannel(kShaderChannelTexCoord1));
    std::vector<float> uv2(8);
    target->ExtractUvArray(2, uv2.data(), 2);
    EXPECT_EQ((std::vector<float>{0, 0.5f, 2, 0.5f, 2, 2.5f, 0.5f, 1.5f}), uv2);

    // A 3D channel 0 beside a 2D one: the result is 3D, the 2D input's third component 0.
    Mesh* deep = NewQuad("Deep", true, false);
    // The third component is 7 throughout, a value the 2D quad cannot supply, so it tells copied
    // data from filled data.
    const float uvw[12] = {0, 0, 7, 1, 0, 7, 1, 1, 7, 0, 1, 7};
    deep->SetUv(0, uvw, 3, 4);
    CombineMeshes({Input(deep), Input(NewQuad())}, *target, true, true);
    EXPECT_EQ(3, target->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension);
    std::vector<float> uv0(24);
    target->ExtractUvArray(0, uv0.data(), 3);
    EXPECT_EQ(7.0f, uv0[2]);
    // The second input starts at float 4 * 3 = 12. Float 14 is the filled third component of its
    // first vertex, and float 15 the u of its second vertex, which shows that the stride is three
    // floats.
    EXPECT_EQ(0.0f, uv0[12 + 2]);
    EXPECT_EQ(1.0f, uv0[12 + 3]);
}

// A brings one bind pose and B four, so the target holds five and B's bone indices move up by one.
TEST_F(MeshCombinerTest, SkinsAppendBindPosesAndOffsetBoneIndices)
{
    Mesh* a = NewQuad("A");
    Mesh* b = NewQuad("B");
    std::vector<Matrix4x4f> poses(4, Matrix4x4f::identity);
    a->SetBindposes(poses.data(), 1);
    b->SetBindposes(poses.data(), 4);
    std::vector<BoneInfluence> weights(4);
    for (BoneInfluence& w : weights)
    {
        w.weight[0] = 1.0f;
        w.boneIndex[0] = 0;
    }
    a->SetBoneWeights(weights.data(), 4);
    // Vertex 2 of B names B's last bone. In the target it is vertex 4 + 2 = 6, and its bone index
    // is 3 + 1 = 4.
    weights[2].boneIndex[0] = 3;
    b->SetBoneWeights(weights.data(), 4);
    a->SetRootBoneNameHash(77);
    Mesh* target = NewTarget();
    CombineMeshes({Input(a), Input(b)}, *target, true, true);
    const MeshSkinningData& skin = target->GetSharedData();
    EXPECT_EQ(5u, skin.m_BindPose.size());
    ASSERT_EQ(8u, skin.m_Skin.size());
    EXPECT_EQ(0, skin.m_Skin[0].boneIndex[0]);
    EXPECT_EQ(1, skin.m_Skin[4].boneIndex[0]);
    EXPECT_EQ(4, skin.m_Skin[6].boneIndex[0]);
    EXPECT_EQ(77u, target->GetRootBoneNameHash());
}

// The index pass keeps one sub-mesh per input even for a null one, so sub-mesh numbers still match
// input positions. The null input adds no vertices, which is why the quad at position 2 starts at
// vertex 4.
TEST_F(MeshCombinerTest, IndexPassLeavesAnUnusableInputsSubMeshEmpty)
{
    Mesh* target = NewTarget();
    CombineInstances inputs = {Input(nullptr), Input(NewQuad()), Input(NewQuad())};
    // The vertex pass comes first: it fills and names the target to which the index pass then adds
    // the sub-meshes.
    ASSERT_TRUE(CombineMeshVerticesForStaticBatching(inputs, "Batch", *target, true));
    EXPECT_STREQ("Batch", target->GetName());
    CombineMeshIndicesForStaticBatching(inputs, *target, false, false);
    ASSERT_EQ(3u, target->GetSubMeshCount());
    EXPECT_TRUE(IndicesOf(*target, 0).empty());
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 4, 6, 7}), IndicesOf(*target, 2));

    // With the inputs' own offsets.
    inputs[1].vertexOffset = 100;
    inputs[2].vertexOffset = 200;
    CombineMeshIndicesForStaticBatching(inputs, *target, true, true);
    dynamic_array<uint32_t> scratch;
    uint32_t base = 0;
    uint16_t out[6];
    // The indices start at the input's own vertexOffset of 200 and not at base; base still moves
    // on by the quad's four vertices.
    EXPECT_EQ(6u, ExtractMeshIndices(scratch, inputs[2], true, base, out));
    EXPECT_EQ(200, out[0]);
    EXPECT_EQ(4u, base);
}

TEST_F(MeshCombinerTest, BadInputsAreSkippedOrRefusedWithTheirMessages)
{
    LogRecorder log;
    Mesh* target = NewTarget("Target");
    Mesh* quad = NewQuad("Rock");
    Mesh* locked = NewQuad("Locked");
    // Makes the mesh unreadable for scripts, which is what the access message reports.
    locked->UploadMeshData(true);
    Mesh* other = NewQuad("Other");
    Mesh* streams = NewTarget("Streams");
    const Vector3f three[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three vertices against the quad's four: additional streams must match the mesh they extend,
    // or the input is refused.
    streams->SetVertices(three, 3);
    CombineInstance badSubMesh = Input(quad);
    badSubMesh.subMeshIndex = 2;
    CombineInstance mismatched = Input(other);
    mismatched.additionalVertexStreams = streams;
    // Six inputs give four messages, in input order. The mesh without vertices is dropped
    // silently, and the last quad still gets through.
    CombineMeshes({Input(nullptr), badSubMesh, Input(locked), Input(NewTarget("Empty")), mismatched, Input(quad)},
                  *target, true, true);
    EXPECT_EQ((std::vector<std::string>{"Combine mesh instance 0 is null.", "Submesh index 2 is invalid for mesh Rock.",
                                        "Cannot combine mesh that does not allow access: Locked",
                                        "Cannot combine mesh: Other"}),
              log.texts());
    EXPECT_EQ(4u, target->GetVertexData().GetVertexCount()) << "only the last input is combined";

    log.clear();
    // The whole call is refused, not just the offending input: the target keeps its 4 vertices,
    // where combining would have given 8.
    CombineMeshes({Input(quad), Input(target)}, *target, true, true);
    EXPECT_EQ((std::vector<std::string>{"Cannot combine into a mesh that is also in the CombineInstances input: Target"}),
              log.texts());
    EXPECT_EQ(4u, target->GetVertexData().GetVertexCount());

    log.clear();
    Mesh* lockedTarget = NewQuad("Sealed");
    lockedTarget->UploadMeshData(true);
    CombineMeshes({Input(quad)}, *lockedTarget, true, true);
    EXPECT_EQ((std::vector<std::string>{"Cannot combine into mesh that does not allow access: Sealed"}), log.texts());
}

// Two inputs of 40,000 vertices make 80,000, more than the 65,536 values a 16-bit index has.
TEST_F(MeshCombinerTest, MoreVerticesThan16BitIndicesAddressAreRefused)
{
    LogRecorder log;
    Mesh* big = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    std::vector<Vector3f> positions(40000, Vector3f(0, 0, 0));
    big->SetVertices(positions.data(), positions.size());
    const uint32_t triangle[3] = {0, 1, 2};
    big->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
    Mesh* target = NewTarget("Huge");
    // Fills the target first, so that "unchanged" can be seen as 4 vertices and 6 indices after
    // the refused call.
    CombineMeshes({Input(NewQuad())}, *target, true, true);
    log.clear();
    CombineMeshes({Input(big), Input(big)}, *target, true, true);
    ASSERT_EQ(1u, log.texts().size());
    EXPECT_NE(std::string::npos, log.texts()[0].find("Huge")) << log.texts()[0];
    EXPECT_EQ(4u, target->GetVertexData().GetVertexCount()) << "the target is unchanged";
    EXPECT_EQ(6u, IndicesOf(*target, 0).size());
}
