/*
 * Checks vertex skinning by running its kernels on raw byte buffers and comparing the floats that
 * come out. A record filled by MakeInfo, or taken from SkinMeshInfo::Allocate, points at source
 * vertices, skin, poses and target; the scalar SkinMesh, the vector SkinMeshMathLib or the
 * dispatching DeformSkinnedMesh then works through it. RandomMesh supplies repeatable input, while
 * small hand-made vertices pin exact results. Targets are filled with a marker value first where a
 * test must tell untouched memory from written memory. Records hold plain pointers, so the buffers
 * have to outlive the call and must not be reallocated before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Skinning.h"

namespace
{
/// Position, normal, four-float tangent and two floats the kernels never touch.
const int kStride = 48;
const int kNormal = 12;
const int kTangent = 24;
// The tangent's four floats end at 24 + 16 = 40, which leaves bytes 40 to 47 of the stride for the
// two extra floats.
const int kExtra = 40;

// The offset is in bytes, but indexing the result moves by floats: At(out, 0, kTangent)[3] is the
// tangent's w at byte 36.
float* At(std::vector<uint8_t>& bytes, int vertex, int offset)
{
    return reinterpret_cast<float*>(bytes.data() + vertex * kStride + offset);
}

// Relies on a default Matrix4x4f being the identity. Elements 12 to 14 form the fourth column, so
// Get(0, 3) reads back x.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.m_Data[12] = x;
    m.m_Data[13] = y;
    m.m_Data[14] = z;
    return m;
}

// The skin pointer is untyped because its element type follows from bones: int for 1,
// BoneInfluence2 for 2, BoneInfluence for 4. Blend shape fields keep their defaults.
SkinMeshInfo MakeInfo(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int vertexCount, int bones,
                      const void* skin, Matrix4x4f* poses, int boneCount, bool normals, bool tangents)
{
    SkinMeshInfo info;
    info.inVertices = in.data();
    info.outVertices = out.data();
    info.inStride = kStride;
    info.outStride = kStride;
    info.normalOffset = kNormal;
    info.tangentOffset = kTangent;
    info.vertexCount = vertexCount;
    info.bonesPerVertex = bones;
    info.compactSkin = skin;
    info.cachedPose = poses;
    info.boneCount = boneCount;
    info.skinNormals = normals;
    info.skinTangents = tangents;
    return info;
}

// Holds one vertex buffer with a skin for one, two and four bones, so the same vertices can go
// through each bone count. Weights are drawn independently and need not add up to one, so kernels
// that treated the sum differently would disagree.
struct RandomMesh
{
    std::vector<uint8_t> vertices;
    std::vector<int> skin1;
    std::vector<BoneInfluence2> skin2;
    std::vector<BoneInfluence> skin4;
    std::vector<Matrix4x4f> poses;

    RandomMesh(int vertexCount, int boneCount, unsigned seed)
        : vertices((size_t)vertexCount * kStride), skin1(vertexCount), skin2(vertexCount), skin4(vertexCount),
          poses(boneCount)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        std::uniform_real_distribution<float> weight(0.0f, 1.0f);
        // Both ends of this distribution are inclusive, hence boneCount - 1; boneCount must be at
        // least 1.
        std::uniform_int_distribution<int> bone(0, boneCount - 1);
        for (size_t i = 0; i < vertices.size() / 4; ++i)
            reinterpret_cast<float*>(vertices.data())[i] = value(random);
        // The bottom row stays as constructed, which keeps the poses affine.
        for (Matrix4x4f& m : poses)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    m.Get(row, column) = value(random);
        for (int v = 0; v < vertexCount; ++v)
        {
            skin1[v] = bone(random);
            for (int k = 0; k < 2; ++k)
            {
                skin2[v].weight[k] = weight(random);
                skin2[v].boneIndex[k] = bone(random);
            }
            for (int k = 0; k < 4; ++k)
            {
                skin4[v].weight[k] = weight(random);
                skin4[v].boneIndex[k] = bone(random);
            }
        }
    }
    const void* Skin(int bones) const
    {
        return bones == 1 ? (const void*)skin1.data() : bones == 2 ? (const void*)skin2.data() : (const void*)skin4.data();
    }
};

// The tolerance is relative above magnitude 1 and absolute below it: 5.8 may be off by 5.8e-5,
// while 0.1 may be off by 1e-5.
void ExpectClose(float expected, float actual)
{
    EXPECT_NEAR(expected, actual, 1e-5f * std::max(1.0f, std::fabs(expected)));
}
}

TEST(Skinning, VectorKernelsMatchTheScalarKernels)
{
    // 37 is no multiple of 2, 4 or 8, so a kernel that worked in groups would also have to handle
    // a remainder.
    const int n = 37;
    RandomMesh mesh(n, 5, 1234);
    // The extra source floats lie between -2 and 2, so copying them through would replace this
    // value visibly.
    const float guard = 123.5f;
    for (int bones : { 1, 2, 4 })
        for (int channels = 0; channels < 3; ++channels)
        {
            // Channels 0 skins normals and tangents, 1 normals alone and 2 positions alone.
            // Tangents without normals is covered in DeformationPaths.
            const bool normals = channels < 2, tangents = channels == 0;
            SCOPED_TRACE(testing::Message() << bones << " bones, normals " << normals << ", tangents " << tangents);
            std::vector<uint8_t> scalar(mesh.vertices.size()), vector(mesh.vertices.size());
            for (size_t i = 0; i < scalar.size() / 4; ++i)
                reinterpret_cast<float*>(scalar.data())[i] = reinterpret_cast<float*>(vector.data())[i] = guard;
            SkinMesh(MakeInfo(mesh.vertices, scalar, n, bones, mesh.Skin(bones), mesh.poses.data(), 5, normals, tangents));
            SkinMeshMathLib(MakeInfo(mesh.vertices, vector, n, bones, mesh.Skin(bones), mesh.poses.data(), 5, normals, tangents));
            for (int v = 0; v < n; ++v)
            {
                for (int k = 0; k < 3; ++k)
                {
                    ExpectClose(*(At(scalar, v, 0) + k), *(At(vector, v, 0) + k));
                    if (normals)
                        ExpectClose(*(At(scalar, v, kNormal) + k), *(At(vector, v, kNormal) + k));
                    if (tangents)
                        ExpectClose(*(At(scalar, v, kTangent) + k), *(At(vector, v, kTangent) + k));
                }
                if (tangents)
                {
                    // The tangent's w must pass through bit for bit, untouched by weights or
                    // poses, so it is compared exactly and with the source.
                    EXPECT_EQ(*At(mesh.vertices, v, kTangent + 12), *At(vector, v, kTangent + 12));
                    EXPECT_EQ(*At(mesh.vertices, v, kTangent + 12), *At(scalar, v, kTangent + 12));
                }
                // The floats after the tangent are no channel: never written.
                EXPECT_EQ(guard, *At(vector, v, kExtra));
                EXPECT_EQ(guard, *At(vector, v, kExtra + 4));
            }
        }
}

TEST(Skinning, TheLastVertexWritesExactlyItsStride)
{
    RandomMesh mesh(1, 2, 7);
    const int pad = 32;
    for (int count : { 0, 1 })
    {
        std::vector<uint8_t> out(kStride + 2 * pad, 0xAB);
        SkinMeshInfo info = MakeInfo(mesh.vertices, out, count, 4, mesh.Skin(4), mesh.poses.data(), 2, true, true);
        // Moves the target behind the first pad, leaving 32 marker bytes on each side of the
        // 48-byte vertex to expose a write that is too wide.
        info.outVertices = out.data() + pad;
        SkinMeshMathLib(info);
        for (int i = 0; i < pad; ++i)
        {
            EXPECT_EQ(0xAB, out[i]);
            EXPECT_EQ(0xAB, out[pad + kStride + i]);
        }
        // A written byte may happen to equal 0xAB and the extra floats are left alone, so one
        // vertex is asked for some change, not for 48 changed bytes.
        int changed = 0;
        for (int i = 0; i < kStride; ++i)
            changed += out[pad + i] != 0xAB;
        if (count == 0)
            EXPECT_EQ(0, changed);
        else
            EXPECT_GT(changed, 0);
    }
}

TEST(Skinning, TwoBonesBlendWithTheWeightsAsStored)
{
    std::vector<Matrix4x4f> poses = { Translation(4, 0, 0), Translation(0, 8, 0) };
    struct Case
    {
        float w0, w1;
        Vector3f expected;
    };
    // Bone 0 takes (1, 1, 1) to (5, 1, 1) and bone 1 takes it to (1, 9, 1). With 0.4 and 0.6, x is
    // 0.4 * 5 + 0.6 * 1 = 2.6 and y is 0.4 + 5.4 = 5.8. Weights 0.5 and 0.3 shrink z to 0.8, which
    // shows that they are neither normalised nor completed to one.
    const Case cases[] = { { 0.4f, 0.6f, Vector3f(2.6f, 5.8f, 1) }, { 0.5f, 0.3f, Vector3f(2.8f, 3.2f, 0.8f) } };
    for (const Case& c : cases)
        for (bool vectorKernel : { false, true })
        {
            std::vector<uint8_t> in(kStride, 0), out(kStride, 0);
            At(in, 0, 0)[0] = At(in, 0, 0)[1] = At(in, 0, 0)[2] = 1;
            BoneInfluence2 skin;
            skin.weight[0] = c.w0;
            skin.weight[1] = c.w1;
            skin.boneIndex[0] = 0;
            skin.boneIndex[1] = 1;
            SkinMeshInfo info = MakeInfo(in, out, 1, 2, &skin, poses.data(), 2, false, false);
            if (vectorKernel)
                SkinMeshMathLib(info);
            else
                SkinMesh(info);
            ExpectClose(c.expected.x, At(out, 0, 0)[0]);
            ExpectClose(c.expected.y, At(out, 0, 0)[1]);
            ExpectClose(c.expected.z, At(out, 0, 0)[2]);
        }
}

TEST(Skinning, DeformationPaths)
{
    RandomMesh mesh(4, 2, 99);
    // Random input cannot skin to this position: one bone gives at most 3 * 2 * 2 + 2 = 14 a
    // coordinate, and four weights of at most 1 give 56.
    const float guard = -77.0f;
    auto fresh = [&]() {
        std::vector<uint8_t> out(mesh.vertices.size());
        for (size_t i = 0; i < out.size() / 4; ++i)
            reinterpret_cast<float*>(out.data())[i] = guard;
        return out;
    };

    // Bones per vertex 3 deforms nothing.
    std::vector<uint8_t> out = fresh();
    SkinMeshInfo info = MakeInfo(mesh.vertices, out, 4, 3, mesh.Skin(4), mesh.poses.data(), 2, true, true);
    DeformSkinnedMesh(info);
    EXPECT_EQ(fresh(), out);

    // Tangents without normals: positions only; the tangents stay as they were.
    info = MakeInfo(mesh.vertices, out, 4, 4, mesh.Skin(4), mesh.poses.data(), 2, false, true);
    DeformSkinnedMesh(info);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NE(guard, At(out, v, 0)[0]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(guard, At(out, v, kTangent)[k]);
    }

    // No bones and no blend shapes with the single pose slot: a copy through its 3x3.
    SkinMeshInfo* copy = SkinMeshInfo::Allocate(0, 0);
    // With neither bones nor blend shapes, Allocate still provides one pose slot, which the copy
    // path reads.
    ASSERT_NE(nullptr, copy->cachedPose);
    // The translation of 100 must not show up in the result, since this path applies the 3x3 part
    // alone.
    Matrix4x4f scale = Translation(100, 100, 100);
    scale.Get(0, 0) = 2;
    scale.Get(1, 1) = 3;
    *copy->cachedPose = scale;
    // The buffer is replaced before its address is stored below; the other order would leave the
    // record with a stale pointer.
    out = fresh();
    copy->inVertices = mesh.vertices.data();
    copy->outVertices = out.data();
    copy->inStride = copy->outStride = kStride;
    copy->vertexCount = 4;
    DeformSkinnedMesh(*copy);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_FLOAT_EQ(2 * At(mesh.vertices, v, 0)[0], At(out, v, 0)[0]);
        EXPECT_FLOAT_EQ(3 * At(mesh.vertices, v, 0)[1], At(out, v, 0)[1]);
        EXPECT_FLOAT_EQ(At(mesh.vertices, v, 0)[2], At(out, v, 0)[2]);
        // The 36 bytes after the position are copied as they are: normals and tangents are not
        // scaled.
        EXPECT_EQ(0, std::memcmp(mesh.vertices.data() + v * kStride + 12, out.data() + v * kStride + 12, kStride - 12));
    }
    SkinMeshInfo::Deallocate(copy);
    SkinMeshInfo::Deallocate(nullptr);
}

TEST(Skinning, BlendShapesBeforeBonesOrAlone)
{
    std::vector<uint8_t> in(2 * kStride, 0);
    At(in, 1, 0)[0] = 1;
    BlendShapeData shapes;
    std::vector<Vector3f> deltas = { Vector3f(0, 0, 0), Vector3f(0, 2, 0) };
    BlendShape frame;
    SetBlendShapeVertices(deltas.data(), nullptr, nullptr, shapes.vertices, frame, 2);
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100);
    BlendShapeChannel channel;
    InitializeChannel("up", 0, 1, channel);
    shapes.channels.push_back(channel);

    // Weight 50 of a full weight of 100 applies half the delta (0, 2, 0), so vertex 1 goes from
    // (1, 0, 0) to (1, 1, 0); the bone then adds 5 to z. With boneCount 0 the bone step is left
    // out although a skin is set.
    for (int boneCount : { 0, 1 })
    {
        SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, 1);
        std::vector<uint8_t> out(2 * kStride, 0);
        std::vector<int> skin = { 0, 0 };
        // Allocate(0, 1) gives no pose slot, so there is nothing to write to without bones.
        if (boneCount > 0)
            info->cachedPose[0] = Translation(0, 0, 5);
        info->blendshapeWeights[0] = 50;
        info->blendshapeCount = 1;
        info->blendshapes = &shapes;
        info->boneCount = boneCount;
        info->bonesPerVertex = 1;
        info->compactSkin = skin.data();
        info->inVertices = in.data();
        info->outVertices = out.data();
        info->inStride = info->outStride = kStride;
        info->vertexCount = 2;
        DeformSkinnedMesh(*info);
        EXPECT_FLOAT_EQ(1, At(out, 1, 0)[0]);
        EXPECT_FLOAT_EQ(1, At(out, 1, 0)[1]);
        EXPECT_FLOAT_EQ(boneCount > 0 ? 5.0f : 0.0f, At(out, 1, 0)[2]);
        EXPECT_FLOAT_EQ(0, At(in, 1, 0)[1]); // the source is never written
        SkinMeshInfo::Deallocate(info);
    }
}

TEST(Skinning, TheJobEntryWritesTheMappedAddressAndReleases)
{
    RandomMesh mesh(3, 1, 5);
    std::vector<uint8_t> mapped(mesh.vertices.size(), 0);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(1, 0);
    info->cachedPose[0] = Translation(1, 0, 0);
    info->boneCount = 1;
    info->bonesPerVertex = 1;
    std::vector<int> skin(3, 0);
    info->compactSkin = skin.data();
    info->inVertices = mesh.vertices.data();
    info->inStride = info->outStride = kStride;
    info->vertexCount = 3;
    // outVertices is left unset: the job takes its target from jobData.vertexData.
    info->jobData.vertexData = mapped.data();
    // The job now owns the record, so it must not be read or deallocated here after the call.
    info->releaseAfterDeform = true;
    DeformSkinnedMeshJob(info); // frees the record
    for (int v = 0; v < 3; ++v)
        EXPECT_FLOAT_EQ(At(mesh.vertices, v, 0)[0] + 1, At(mapped, v, 0)[0]);
}

TEST(Skinning, RecordsAreOneAlignedBlock)
{
    SkinMeshInfo* info = SkinMeshInfo::Allocate(3, 2);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(info) % 64);
    ASSERT_NE(nullptr, info->cachedPose);
    ASSERT_NE(nullptr, info->blendshapeWeights);
    EXPECT_GT(reinterpret_cast<uint8_t*>(info->cachedPose), reinterpret_cast<uint8_t*>(info));
    EXPECT_LT(reinterpret_cast<uint8_t*>(info->cachedPose), reinterpret_cast<uint8_t*>(info) + sizeof(SkinMeshInfo) + 64);
    // Three poses of 64 bytes lie between the two arrays: the weights follow the poses directly.
    EXPECT_EQ(192, reinterpret_cast<uint8_t*>(info->blendshapeWeights) - reinterpret_cast<uint8_t*>(info->cachedPose));
    EXPECT_EQ(0, info->boneCount);
    EXPECT_EQ(nullptr, info->outVertices);
    EXPECT_TRUE(info->skinMatricesFence.IsEmpty());
    EXPECT_EQ(0.0f, info->blendshapeWeights[1]);
    SkinMeshInfo::Deallocate(info);

    info = SkinMeshInfo::Allocate(0, 2);
    EXPECT_EQ(nullptr, info->cachedPose);
    EXPECT_NE(nullptr, info->blendshapeWeights);
    SkinMeshInfo::Deallocate(info);

    info = SkinMeshInfo::Allocate(0, 0);
    EXPECT_NE(nullptr, info->cachedPose);
    EXPECT_EQ(nullptr, info->blendshapeWeights);
    SkinMeshInfo::Deallocate(info);
}

TEST(Skinning, SkinPoseAndSurfaceArea)
{
    std::vector<Matrix4x4f> poses = { Translation(1, 0, 0), Translation(0, 2, 0) };
    Matrix4x4f out;
    // One bone needs no blending, so the address of the pose itself comes back and out is not
    // used.
    EXPECT_EQ(&poses[1], CalculateSkinPose(out, 1, poses.data(), 1, nullptr, nullptr));
    // The entries not set here are relied on to be zero.
    BoneInfluence four;
    four.weight[0] = 0.25f;
    four.weight[1] = 0.75f;
    four.boneIndex[1] = 1;
    EXPECT_EQ(&out, CalculateSkinPose(out, 4, poses.data(), 0, nullptr, &four));
    // The matrices are blended element by element: 0.25 * 1 for x, 0.75 * 2 = 1.5 for y, and 0.25
    // + 0.75 = 1 on the diagonal.
    EXPECT_FLOAT_EQ(0.25f, out.Get(0, 3));
    EXPECT_FLOAT_EQ(1.5f, out.Get(1, 3));
    EXPECT_FLOAT_EQ(1.0f, out.Get(0, 0));
    EXPECT_EQ(nullptr, CalculateSkinPose(out, 3, poses.data(), 0, nullptr, &four));

    Matrix4x4f scale;
    scale.Get(0, 0) = scale.Get(1, 1) = scale.Get(2, 2) = 2;
    dynamic_array<Vector3f> vertices;
    vertices.push_back(Vector3f(0, 0, 0));
    vertices.push_back(Vector3f(1, 0, 0));
    vertices.push_back(Vector3f(0, 1, 0));
    dynamic_array<uint32_t> indices;
    // The last two indices form no whole triangle and are ignored. The first three give area 0.5,
    // which a scale of 2 multiplies by 4.
    for (uint32_t i : { 0u, 1u, 2u, 0u, 1u })
        indices.push_back(i);
    EXPECT_FLOAT_EQ(2.0f, CalculateSurfaceArea(scale, indices, vertices));
    // The vertices are transformed in place, so the array stays scaled after the call.
    EXPECT_FLOAT_EQ(2.0f, vertices[1].x);
    indices.resize_uninitialized(2);
    EXPECT_FLOAT_EQ(0.0f, CalculateSurfaceArea(Matrix4x4f(), indices, vertices));
    indices.push_back(7); // an index past the vertices: the triangle is skipped
    EXPECT_FLOAT_EQ(0.0f, CalculateSurfaceArea(Matrix4x4f(), indices, vertices));
}
