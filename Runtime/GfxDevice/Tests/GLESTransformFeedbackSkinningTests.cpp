/*
 * Runs skinning on a real GL context and compares the results with matrices blended on the CPU. A
 * pose buffer takes the bones and picks a method to store them; SkinOnGPU then queues a request,
 * and the request marked as last runs the queue. Tests steer the choice of method by rewriting the
 * global caps before the pose buffer is updated, since the choice is made from them at that point.
 * Results are read by mapping the destination buffer. Buffers and pose buffers belong to the
 * fixture, which lets go of them before the device.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/LlvmpipeDevice.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/TransformFeedbackSkinningGLES.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Skinning through transform feedback on the GL core device over Mesa's
// software rasteriser: the storage method a bone count gets, the generated
// shader and its cache, the queue, and skinned vertices read back from the
// destination buffer against the same blend worked out here.

namespace
{
using namespace TransformFeedbackSkinning;

// Channel bits of the mask given to SkinOnGPU, VertexShaderText and ShaderKey; all three together
// make 0x83.
const uint32_t kPosition = 0x01, kNormal = 0x02, kTangent = 0x80;

// A vertex as the CPU side sees it. Its channels are copied one by one into the GL buffers, so
// this layout need not match any stream.
struct Vertex
{
    Vector3f position, normal;
    float tangent[4];
};

/// Bone matrices that turn, scale and move: bone b turns about an axis of its own.
std::vector<Matrix4x4f> Bones(int count)
{
    std::vector<Matrix4x4f> bones((size_t)count);
    for (int b = 0; b < count; ++b)
    {
        // The y part is 1 before scaling, so the length is never zero and the division below holds
        // for any bone.
        Vector3f axis(0.3f + 0.1f * (float)b, 1.0f, -0.2f * (float)(b % 3));
        axis = axis / Magnitude(axis);
        // Bone 0 already turns by 0.25, so no bone is the identity and a matrix that was not
        // applied shows up in the result.
        const float angle = 0.25f * (float)(b + 1);
        const Quaternionf turn(axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2), axis.z * std::sin(angle / 2), std::cos(angle / 2));
        // The scale differs between axes, so skinned normals and tangents do not keep their length
        // and the normalising step is tested too.
        bones[(size_t)b].SetTRS(Vector3f(0.5f * (float)b, -0.25f * (float)b, 1.0f), turn, Vector3f(1.0f + 0.05f * (float)b, 1.0f, 0.9f));
    }
    return bones;
}

/// One vertex's influences in the layout of its bones-per-vertex form.
struct Influence
{
    // Forms with fewer bones read the leading entries: two bones a vertex use weight[0..1] and
    // index[0..1].
    float weight[4];
    int32_t index[4];
};

// Packs the influences as the skinning code reads them. One bone a vertex is a lone 4-byte index;
// otherwise the weights come first and the indices follow, 8 bytes per bone, so 16 bytes for two
// bones and 32 for four.
std::vector<uint8_t> InfluenceBytes(const std::vector<Influence>& influences, int bonesPerVertex)
{
    std::vector<uint8_t> bytes;
    for (const Influence& i : influences)
    {
        const uint8_t* w = reinterpret_cast<const uint8_t*>(i.weight);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(i.index);
        if (bonesPerVertex == 1)
            bytes.insert(bytes.end(), b, b + 4);
        else
        {
            bytes.insert(bytes.end(), w, w + 4 * bonesPerVertex);
            bytes.insert(bytes.end(), b, b + 4 * bonesPerVertex);
        }
    }
    return bytes;
}

/// The blend the generated shader computes, on the CPU.
Vertex Reference(const Vertex& v, const Influence& influence, int bonesPerVertex, const std::vector<Matrix4x4f>& bones)
{
    float m[16] = {};
    // One bone counts in full, and whatever the weight array holds is ignored, as that form sends
    // no weights.
    if (bonesPerVertex == 1)
        std::memcpy(m, bones[(size_t)influence.index[0]].GetPtr(), sizeof(m));
    else
        for (int k = 0; k < bonesPerVertex; ++k)
        {
            // Bone 0 is added whatever its weight, later bones only with a weight above zero,
            // matching the conditions in the generated shader.
            if (k > 0 && !(influence.weight[k] > 0.0f))
                continue;
            const float* bone = bones[(size_t)influence.index[k]].GetPtr();
            // Weights are not brought back to a sum of 1. With two bones at 0.55 and 0.25 the
            // result carries a total of 0.8, and the device must arrive at the same.
            for (int e = 0; e < 16; ++e)
                m[e] += bone[e] * influence.weight[k];
        }
    Matrix4x4f blend;
    std::memcpy(blend.GetPtr(), m, sizeof(m));
    // Copying the vertex first carries tangent[3] over; the steps below replace just the other
    // components.
    Vertex out = v;
    out.position = blend.MultiplyPoint3(v.position);
    // The blend itself turns the normal, not its inverse transpose, and the length is restored
    // afterwards. The tangent is treated alike.
    Vector3f n = blend.MultiplyVector3(v.normal);
    out.normal = n / Magnitude(n);
    Vector3f t = blend.MultiplyVector3(Vector3f(v.tangent[0], v.tangent[1], v.tangent[2]));
    t = t / Magnitude(t);
    out.tangent[0] = t.x, out.tangent[1] = t.y, out.tangent[2] = t.z;
    return out;
}

// Owns the device, the buffers and the pose buffers of a test. On a machine without a surfaceless
// display or without transform feedback the tests are skipped, not failed.
class GLESTransformFeedbackSkinningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        ASSERT_TRUE(StartLlvmpipeDevice(m_Device));
        if (GetGraphicsCaps().gles.maxTransformFeedbackBuffers < 1)
            GTEST_SKIP() << "no transform feedback";
    }
    void TearDown() override
    {
        // Buffers are deleted through the device, so this comes first. When SetUp skipped early
        // the list is empty and the device is not touched.
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        m_Buffers.clear();
        m_Poses.clear();
        // TearDown also runs after a skip or a failed start in SetUp, when there may be no device.
        if (m_Device != nullptr)
        {
            SetGfxDevice(nullptr);
            SetRealGfxDevice(nullptr);
            m_Device.reset();
        }
        // The caps are global and the tests write to them, so they go back to defaults for
        // whichever test runs next.
        gGraphicsCaps = GraphicsCaps();
    }

    /// The caps that send a bone count to each method: the uniforms take few
    /// bones, then the uniform buffer when allowed, then the texture.
    void SteerTo(TFMethod::Kind kind)
    {
        GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
        // The caps the device reported stay as they are; the small bone counts used here fit its
        // uniforms.
        if (kind == TFMethod::kUniform)
            return;
        caps.maxVertexUniforms = 64; // (16 - 10) / 3 = 2: no multiple of 8 but 0
        // For the texture kind this turns uniform buffers off, which leaves the texture as the one
        // method that can take the bones.
        caps.useUniformBufferBones = kind == TFMethod::kUniformBuffer;
    }

    // Mode 0 is used for inputs and mode 3 for skinning destinations. Null data gives a buffer of
    // that size with nothing copied in. The fixture keeps the pointer and deletes it in TearDown.
    GfxBuffer* Buffer(int mode, const void* data, size_t size)
    {
        GfxBuffer* buffer = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(buffer, (GfxBufferMode)mode, (GfxBufferLabel)0, size, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Each pose buffer is its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    TransformFeedbackSkinPoseBuffer& Poses()
    {
        m_Poses.emplace_back(new TransformFeedbackSkinPoseBuffer());
        return *m_Poses.back();
    }
    // Copies a whole buffer back from GL. If mapping fails the bytes stay zero, which the
    // comparisons in the tests would then show as a mismatch.
    std::vector<uint8_t> Read(GfxBuffer* buffer)
    {
        DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
        std::vector<uint8_t> bytes((size_t)buffer->GetBufferSize());
        const void* mapped = data->Map(0, (int)bytes.size(), GL_MAP_READ_BIT);
        if (mapped != nullptr)
            std::memcpy(bytes.data(), mapped, bytes.size());
        data->Unmap();
        return bytes;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<std::unique_ptr<TransformFeedbackSkinPoseBuffer> > m_Poses;
};
} // namespace

TEST_F(GLESTransformFeedbackSkinningTest, BoneCountsGoToTheMethodThatTakesThem)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The three caps the table overrides are saved here and put back after the loop.
    const int uniforms = caps.gles.maxVertexUniforms;
    const bool uniformBuffers = caps.gles.useUniformBufferBones;
    const int blockSize = caps.gles.maxUniformBlockSize;
    // The counts are multiples of 8, so GetBoneCount returns them unrounded. A bone takes three
    // vec4 rows, 48 bytes: 336 * 48 = 16128 fits a block of 16384, while 344 * 48 = 16512 does
    // not.
    const struct
    {
        const char* what;
        int vertexUniforms;
        bool useUniformBuffer;
        int blockSize;
        int count;
        TFMethod::Kind kind;
    } cases[] = {
        // (1024 / 4 - 10) / 3 = 82: the uniforms take up to 80, not 88.
        {"80 in uniforms", 1024, true, 16384, 80, TFMethod::kUniform},
        {"88 in a uniform buffer", 1024, true, 16384, 88, TFMethod::kUniformBuffer},
        {"88 in a texture without uniform-buffer bones", 1024, false, 16384, 88, TFMethod::kTexture},
        {"a block of 16384 bytes holds 341 bones", 64, true, 16384, 336, TFMethod::kUniformBuffer},
        {"but not 344", 64, true, 16384, 344, TFMethod::kTexture},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before Update, which picks the method from the caps as they are at that moment. A
        // new pose buffer per case keeps the previous method out of the choice.
        caps.gles.maxVertexUniforms = c.vertexUniforms;
        caps.gles.useUniformBufferBones = c.useUniformBuffer;
        caps.gles.maxUniformBlockSize = c.blockSize;
        TransformFeedbackSkinPoseBuffer& poses = Poses();
        const std::vector<Matrix4x4f> bones = Bones(c.count);
        poses.Update(bones.data(), c.count);
        ASSERT_NE(poses.GetMethod(), nullptr);
        EXPECT_EQ(poses.GetMethod()->GetKind(), c.kind);
        EXPECT_EQ(poses.GetBoneCount(), c.count);
    }
    caps.gles.maxVertexUniforms = uniforms;
    caps.gles.useUniformBufferBones = uniformBuffers;
    caps.gles.maxUniformBlockSize = blockSize;
    EXPECT_EQ(m_Device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLESTransformFeedbackSkinningTest, ThirteenMatricesMakeSixteenBonesOfWhichThreeStayUnwritten)
{
    TransformFeedbackSkinPoseBuffer& poses = Poses();
    const std::vector<Matrix4x4f> bones = Bones(13);
    poses.Update(bones.data(), 13);
    // Bone counts are rounded up to a multiple of 8, so 13 is stored as 16.
    EXPECT_EQ(poses.GetBoneCount(), 16);
    ASSERT_NE(poses.GetMethod(), nullptr);
    ASSERT_EQ(poses.GetMethod()->GetKind(), TFMethod::kUniform);
    // The cast relies on the kind asserted just above. Each bone is three rows of four floats, so
    // 16 bones make 192 floats.
    const std::vector<float>& rows = static_cast<UniformTFMethod*>(poses.GetMethod())->GetBones();
    ASSERT_EQ(rows.size(), 16u * 12u);
    // Bone 12's third row, then nothing.
    EXPECT_EQ(rows[12 * 12 + 8], bones[12].Get(2, 0));
    // Index 155 is the last float of bone 12 and holds its z translation.
    EXPECT_EQ(rows[12 * 12 + 11], bones[12].Get(2, 3));
    // Floats 156 to 191 belong to the three added bones and must stay zero.
    for (size_t i = 13 * 12; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], 0.0f) << i;
}

TEST_F(GLESTransformFeedbackSkinningTest, AUniformBufferIsDroppedForATextureWhenTheCountLeavesIt)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.maxVertexUniforms = 64;
    caps.gles.useUniformBufferBones = true;
    caps.gles.maxUniformBlockSize = 16384;
    TransformFeedbackSkinPoseBuffer& poses = Poses();
    // Enough matrices for the largest update; the smaller ones read just the first 32 and 40.
    const std::vector<Matrix4x4f> bones = Bones(400);
    poses.Update(bones.data(), 32);
    ASSERT_EQ(poses.GetMethod()->GetKind(), TFMethod::kUniformBuffer);
    // Used for identity only: as long as the count fits the block, an update must reuse this
    // object and not make a new one.
    const TFMethod* kept = poses.GetMethod();
    poses.Update(bones.data(), 40);
    EXPECT_EQ(poses.GetMethod(), kept) << "40 bones still fit the block";
    poses.Update(bones.data(), 400);
    EXPECT_EQ(poses.GetMethod()->GetKind(), TFMethod::kTexture) << "400 bones of 48 bytes pass 16384";
}

TEST_F(GLESTransformFeedbackSkinningTest, TheTextureRingTakesItsFirstTextureAgainOnTheFourthUpload)
{
    SteerTo(TFMethod::kTexture);
    TransformFeedbackSkinPoseBuffer& poses = Poses();
    const std::vector<Matrix4x4f> bones = Bones(16);
    poses.Update(bones.data(), 16);
    ASSERT_EQ(poses.GetMethod()->GetKind(), TFMethod::kTexture);
    // Valid because the kind was asserted to be the texture one.
    TextureTFMethod& ring = *static_cast<TextureTFMethod*>(poses.GetMethod());
    const uint32_t first = ring.GetTexture(0);
    EXPECT_EQ(ring.GetRingIndex(), 0);
    // A texture has one row per stored bone, hence a height of 16.
    EXPECT_EQ(ring.GetAllocatedHeight(0), 16u);
    // Every update moves the ring on by one, so after the first one at 0 the index goes 1, 2, 0.
    // The bind and the finish in between play the part of a draw using the pose.
    for (int upload = 1; upload <= 3; ++upload)
    {
        ring.BindForRendering(0);
        ring.DoneRendering();
        poses.Update(bones.data(), 16);
    }
    EXPECT_EQ(ring.GetRingIndex(), 0) << "three uploads later the ring is back at its start";
    EXPECT_EQ(ring.GetTexture(0), first) << "the first texture, same height, is written again";
    EXPECT_EQ(ring.GetAllocatedHeight(1), 16u);
    EXPECT_EQ(ring.GetAllocatedHeight(2), 16u);
    EXPECT_EQ(m_Device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLESTransformFeedbackSkinningTest, TheGeneratedShaderFollowsBonesPerVertexChannelsAndMethod)
{
    const std::string one = VertexShaderText(16, 1, kPosition, TFMethod::kUniform);
    // Searching backwards from position 0 can match at the very start alone, so this tests how the
    // text begins.
    EXPECT_EQ(one.rfind("#version 300 es\n\nconst int max_bone_count = 16;\n", 0), 0u);
    EXPECT_NE(one.find("layout(location=4) in int in_boneIndices;\n"), std::string::npos);
    EXPECT_NE(one.find(" mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n"), std::string::npos);
    EXPECT_EQ(one.find("in_boneWeights"), std::string::npos) << "one bone a vertex reads no weights";
    EXPECT_EQ(one.find("in_normal"), std::string::npos);
    EXPECT_NE(one.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos);

    const std::string four = VertexShaderText(24, 4, kPosition | kNormal | kTangent, TFMethod::kTexture);
    // These pieces pin the attribute locations and the texture form of the bones. The last one
    // shows that the tangent's w is passed on from the input.
    for (const char* piece : {"layout(location=2) in vec3 in_normal;\n", "layout(location=3) in vec4 in_tangent;\n",
                              "layout(location=4) in ivec4 in_boneIndices;\n", "layout(location=5) in vec4  in_boneWeights;\n",
                              "uniform highp sampler2D bones;\n", "\tif(in_boneWeights[3] > 0.0)\n", "out vec4 out_tangent;\n",
                              "in_tangent.w);\n"})
        EXPECT_NE(four.find(piece), std::string::npos) << piece;
    const std::string block = VertexShaderText(24, 2, kPosition | kNormal, TFMethod::kUniformBuffer);
    EXPECT_NE(block.find("uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"), std::string::npos);
    // With two bones a vertex the text must stop at weight 1; a third term would read past the
    // vec2.
    EXPECT_EQ(block.find("in_boneWeights[2]"), std::string::npos);

    // Each part of the key tells combinations apart; bone counts 128 apart too.
    EXPECT_NE(ShaderKey(8, 2, 0x83, 0), ShaderKey(136, 2, 0x83, 0));
    EXPECT_NE(ShaderKey(8, 2, 0x83, 0), ShaderKey(8, 4, 0x83, 0));
    EXPECT_NE(ShaderKey(8, 2, 0x83, 0), ShaderKey(8, 2, 0x03, 0));
    EXPECT_NE(ShaderKey(8, 2, 0x83, 0), ShaderKey(8, 2, 0x83, 2));
}

// Vertices skinned on the device equal the blend worked out on the CPU for
// every method and form of influences, with and without normals and tangents.
TEST_F(GLESTransformFeedbackSkinningTest, SkinnedVerticesMatchTheBlendOnTheCPU)
{
    // 12 matrices are stored as 16 bones, so each method also carries four that no vertex refers
    // to.
    const std::vector<Matrix4x4f> bones = Bones(12);
    std::vector<Vertex> vertices;
    std::vector<Influence> influences;
    for (int i = 0; i < 40; ++i)
    {
        Vertex v;
        v.position = Vector3f(0.1f * (float)i, std::sin(0.3f * (float)i), -0.5f + 0.02f * (float)i);
        v.normal = Vector3f(std::cos(0.2f * (float)i), 0.5f, std::sin(0.2f * (float)i));
        v.normal = v.normal / Magnitude(v.normal);
        v.tangent[0] = 0.0f, v.tangent[1] = std::cos(0.1f * (float)i), v.tangent[2] = std::sin(0.1f * (float)i);
        v.tangent[3] = i % 2 ? 1.0f : -1.0f;
        vertices.push_back(v);
        // The four weights sum to 1, and the last is 0, which takes the branch that leaves a bone
        // out. Vertex 13 gets bones 1, 6 and 7: 13 % 12, 18 % 12 and 91 % 12.
        Influence influence = {{0.55f, 0.25f, 0.2f, 0.0f}, {i % 12, (i + 5) % 12, (i * 7) % 12, 3}};
        // Every fourth vertex hangs on a single bone, so the plain case is covered within the
        // weighted forms as well.
        if (i % 4 == 0)
            influence = {{1.0f, 0.0f, 0.0f, 0.0f}, {(i / 4) % 12, 0, 0, 0}};
        influences.push_back(influence);
    }
    // Nine combinations in which each method meets each bones-per-vertex form once and each of the
    // three masks once.
    const struct
    {
        TFMethod::Kind kind;
        int bonesPerVertex;
        uint32_t mask;
    } cases[] = {
        {TFMethod::kUniform, 1, kPosition | kNormal | kTangent}, {TFMethod::kUniform, 2, kPosition | kNormal},
        {TFMethod::kUniform, 4, kPosition}, {TFMethod::kUniformBuffer, 1, kPosition | kNormal},
        {TFMethod::kUniformBuffer, 2, kPosition}, {TFMethod::kUniformBuffer, 4, kPosition | kNormal | kTangent},
        {TFMethod::kTexture, 1, kPosition}, {TFMethod::kTexture, 2, kPosition | kNormal | kTangent},
        {TFMethod::kTexture, 4, kPosition | kNormal},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "method " << c.kind << ", " << c.bonesPerVertex << " bones a vertex, mask " << c.mask);
        // SteerTo rewrites these caps, so the copy is put back at the end of the case. A failed
        // assertion leaves early, and then TearDown resets them.
        const GraphicsCapsGLES saved = GetGraphicsCaps().gles;
        SteerTo(c.kind);
        const bool normals = (c.mask & kNormal) != 0, tangents = (c.mask & kTangent) != 0;
        // Position alone gives 12 bytes, with normals 24, with tangents as well 40.
        const size_t stride = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0);
        std::vector<uint8_t> source;
        // Interleaves the chosen channels without gaps, in the order position, normal, tangent.
        // The output is read back in the same order.
        for (const Vertex& v : vertices)
        {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&v.position);
            source.insert(source.end(), p, p + 12);
            if (normals)
                source.insert(source.end(), reinterpret_cast<const uint8_t*>(&v.normal), reinterpret_cast<const uint8_t*>(&v.normal) + 12);
            if (tangents)
                source.insert(source.end(), reinterpret_cast<const uint8_t*>(v.tangent), reinterpret_cast<const uint8_t*>(v.tangent) + 16);
        }
        const std::vector<uint8_t> weights = InfluenceBytes(influences, c.bonesPerVertex);
        GfxBuffer* input = Buffer(0, source.data(), source.size());
        GfxBuffer* influenceBuffer = Buffer(0, weights.data(), weights.size());
        // As large as the input, because skinning writes the same channels for the same number of
        // vertices.
        GfxBuffer* output = Buffer(3, nullptr, source.size());
        TransformFeedbackSkinPoseBuffer& poses = Poses();
        // Picks the method and stores the bones, so it has to come after SteerTo and before
        // SkinOnGPU.
        m_Device->UpdateSkinPoseBuffer(&poses, bones.data(), (int)bones.size());
        ASSERT_NE(poses.GetMethod(), nullptr);
        // Without this check a case could pass on another method than the one it names.
        ASSERT_EQ(poses.GetMethod()->GetKind(), c.kind);
        const VertexStreamSource stream = {input, (uint32_t)stride, 0};
        // The final true marks the last request, which runs the queue at once, so the output can
        // be read right after.
        m_Device->SkinOnGPU(stream, influenceBuffer, &poses, output, (int)vertices.size(), c.bonesPerVertex, c.mask, true);
        ASSERT_EQ(m_Device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);

        const std::vector<uint8_t> skinned = Read(output);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            const Vertex expected = Reference(vertices[i], influences[i], c.bonesPerVertex, bones);
            // Ten floats are 40 bytes, the largest stride, so the copy below always fits.
            float got[10] = {};
            std::memcpy(got, skinned.data() + i * stride, stride);
            // Lists the expected floats in stream order. Without normals the tangent would begin
            // at float 3, with them at float 6.
            const float want[10] = {expected.position.x, expected.position.y, expected.position.z,
                                    normals ? expected.normal.x : expected.tangent[0], normals ? expected.normal.y : expected.tangent[1],
                                    normals ? expected.normal.z : expected.tangent[2], normals ? expected.tangent[0] : expected.tangent[3],
                                    expected.tangent[1], expected.tangent[2], expected.tangent[3]};
            // Compares the floats the stride covers: 3, 6 or 10. Entries of want beyond that are
            // never looked at.
            for (size_t k = 0; k < stride / 4; ++k)
                ASSERT_NEAR(got[k], want[k], 2e-5f) << "vertex " << i << ", float " << k;
        }
        GetGraphicsCaps().gles = saved;
    }
}

TEST_F(GLESTransformFeedbackSkinningTest, RequestsWaitForTheLastOneAndShareTheirProgram)
{
    // Empties the shader cache so that the count of 1 further down comes from this test's requests
    // alone.
    CleanupTransformFeedbackShaders();
    const std::vector<Matrix4x4f> bones = Bones(2);
    const Vector3f positions[2] = {Vector3f(1, 2, 3), Vector3f(-1, 0, 2)};
    // The first vertex takes bone 1 and the second bone 0. The crossed order makes ignored or
    // misread indices visible.
    const Influence one[2] = {{{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    const std::vector<uint8_t> weights = InfluenceBytes(std::vector<Influence>(one, one + 2), 1);
    GfxBuffer* input = Buffer(0, positions, sizeof(positions));
    GfxBuffer* influenceBuffer = Buffer(0, weights.data(), weights.size());
    GfxBuffer* first = Buffer(3, nullptr, sizeof(positions));
    GfxBuffer* second = Buffer(3, nullptr, sizeof(positions));
    // The buffer was made without data, so its contents are not known; a snapshot is what the
    // later check can compare with.
    const std::vector<uint8_t> before = Read(first);
    // Two pose buffers make two separate requests, while their equal bone counts let them share a
    // program.
    TransformFeedbackSkinPoseBuffer& a = Poses();
    TransformFeedbackSkinPoseBuffer& b = Poses();
    m_Device->UpdateSkinPoseBuffer(&a, bones.data(), 2);
    m_Device->UpdateSkinPoseBuffer(&b, bones.data(), 2);
    const VertexStreamSource stream = {input, 12, 0};

    // With false as the last argument the request is queued and nothing is drawn.
    m_Device->SkinOnGPU(stream, influenceBuffer, &a, first, 2, 1, kPosition, false);
    EXPECT_EQ(QueuedCount(), 1u);
    EXPECT_EQ(Read(first), before) << "nothing runs before the last request";
    m_Device->SkinOnGPU(stream, influenceBuffer, &b, second, 2, 1, kPosition, true);
    EXPECT_EQ(QueuedCount(), 0u);
    EXPECT_EQ(CachedShaderCount(), 1u) << "one bone count, form, mask and method: one program";
    // The last request must have run the earlier one as well, so both destinations are checked.
    for (GfxBuffer* written : {first, second})
    {
        const std::vector<uint8_t> bytes = Read(written);
        Vector3f p[2];
        std::memcpy(p, bytes.data(), sizeof(p));
        EXPECT_NEAR(p[0].x, bones[1].MultiplyPoint3(positions[0]).x, 1e-5f);
        EXPECT_NEAR(p[1].z, bones[0].MultiplyPoint3(positions[1]).z, 1e-5f);
    }
    // The key is built with 8, not 2, because two bones are stored as eight.
    const TFShader* shader = FindShader(ShaderKey(8, 1, kPosition, TFMethod::kUniform));
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(shader->program, 0u);

    // A request whose pose buffer goes away before the last one is dropped.
    {
        // Lives only inside this block. Its destructor has to take the waiting request out of the
        // queue, or a later run would use a dead pose buffer.
        TransformFeedbackSkinPoseBuffer gone;
        m_Device->UpdateSkinPoseBuffer(&gone, bones.data(), 2);
        m_Device->SkinOnGPU(stream, influenceBuffer, &gone, first, 2, 1, kPosition, false);
        EXPECT_EQ(QueuedCount(), 1u);
    }
    EXPECT_EQ(QueuedCount(), 0u);

    CleanupTransformFeedbackShaders();
    EXPECT_EQ(CachedShaderCount(), 0u);
    EXPECT_EQ(m_Device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
}

// A bone count no method takes: the pose buffer stores nothing and requests
// with it are dropped, the destination left as it was; the caps tell the
// renderers the largest count they may hand the device.
TEST_F(GLESTransformFeedbackSkinningTest, ABoneCountNoMethodTakesStoresNothingAndSkinsNothing)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.maxGPUSkinningBones, MaxSupportedBoneCount(caps));
    // Rounding down to a multiple of 8 can cost up to 7 bones against the texture height, which
    // holds one bone per row.
    EXPECT_GE(caps.maxGPUSkinningBones, caps.maxTextureSize - 7);
    EXPECT_FALSE(caps.hasGPUSkinning) << "the GL core device does not offer it by itself";

    // Leaves the texture as the only method: 64 uniforms give room for (16 - 10) / 3 = 2 bones,
    // which rounds down to none, and the texture ends at 16 rows.
    caps.gles.maxVertexUniforms = 64;
    caps.gles.useUniformBufferBones = false;
    caps.maxTextureSize = 16;
    EXPECT_EQ(MaxSupportedBoneCount(caps), 16);
    EXPECT_TRUE(IsBoneCountSupported(16));
    EXPECT_FALSE(IsBoneCountSupported(17)) << "17 bones are stored as 24";

    const std::vector<Matrix4x4f> bones = Bones(17);
    const Vector3f position(1, 2, 3);
    // Refers to bone 16, the seventeenth, which only the refused upload contains.
    const Influence influence = {{1, 0, 0, 0}, {16, 0, 0, 0}};
    const std::vector<uint8_t> weights = InfluenceBytes(std::vector<Influence>(1, influence), 1);
    GfxBuffer* input = Buffer(0, &position, sizeof(position));
    GfxBuffer* influenceBuffer = Buffer(0, weights.data(), weights.size());
    // A recognisable value, so that any write to the destination would show.
    const Vector3f untouched(7, 7, 7);
    GfxBuffer* output = Buffer(3, &untouched, sizeof(untouched));
    TransformFeedbackSkinPoseBuffer& poses = Poses();
    // A valid upload goes first, so that the refused one has a method to clear and cannot pass
    // merely because none was ever set.
    m_Device->UpdateSkinPoseBuffer(&poses, bones.data(), 16);
    ASSERT_NE(poses.GetMethod(), nullptr);
    m_Device->UpdateSkinPoseBuffer(&poses, bones.data(), 17);
    EXPECT_EQ(poses.GetMethod(), nullptr);
    const VertexStreamSource stream = {input, 12, 0};
    // Marked as the last request, so the queue would run here; the request must have been dropped,
    // not left waiting.
    m_Device->SkinOnGPU(stream, influenceBuffer, &poses, output, 1, 1, kPosition, true);
    EXPECT_EQ(QueuedCount(), 0u);
    const std::vector<uint8_t> bytes = Read(output);
    Vector3f p;
    std::memcpy(&p, bytes.data(), sizeof(p));
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(m_Device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);
}
