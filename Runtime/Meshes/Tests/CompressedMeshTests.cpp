/*
 * Packs meshes into a CompressedMesh and unpacks them again, either directly or through streamed
 * and type-tree serialization, then compares the result with the source. The fixture builds a
 * plain mesh with positions and indices, or a rich one with normals, tangents, colours, two UV
 * sets, skin and two sub-meshes. Packing is lossy, so positions and colours are compared within
 * the step of the compression level, while counts and indices must match exactly. Further tests
 * spoil packed data by hand and expect Decompress to refuse it and leave the target mesh as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshTransfer.h"
#include "Runtime/Meshes/Tests/MeshTreeRead.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// T is the item type that is unpacked; the result is widened to uint32_t so that it compares with
// the expected lists whatever T is.
template <typename T>
std::vector<uint32_t> Unpacked(const PackedIntVector& v)
{
    std::vector<T> out(v.m_NumItems);
    // An empty vector may have a null data pointer, so it is not handed on.
    if (!out.empty())
        v.UnpackInts(out.data());
    return std::vector<uint32_t>(out.begin(), out.end());
}

class CompressedMeshTest : public GameObjectTest
{
protected:
    Mesh* NewMesh() { return NewObject<Mesh>(ClassTraits_Mesh::kClassID); }

    // A triangle list over count vertices with positions on a spiral.
    Mesh* NewPlainMesh(size_t count)
    {
        Mesh* mesh = NewMesh();
        std::vector<Vector3f> positions(count);
        // x and y lie on the unit circle and z rises from 0 to just below 1, so the three axes
        // have different ranges.
        for (size_t i = 0; i < count; ++i)
            positions[i] = Vector3f(std::cos((float)i), std::sin((float)i), (float)i / (float)count);
        mesh->SetVertices(positions.data(), count);
        std::vector<uint16_t> indices;
        // Each vertex starts a triangle with the next two, so 500 vertices give 498 triangles. One
        // or two vertices give none, and i + 2 < count avoids the unsigned wrap of count - 2. The
        // indices are 16-bit, which limits count to 65536.
        for (size_t i = 0; i + 2 < count; ++i)
            indices.insert(indices.end(), {(uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2)});
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        return mesh;
    }

    // The full test mesh: normals, tangents, colours (a gradient), two UV
    // sets, skin and two sub-meshes.
    Mesh* NewRichMesh(size_t count, uint32_t seed)
    {
        // The seed makes the mesh repeatable from run to run.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        Mesh* mesh = NewPlainMesh(count);
        std::vector<Vector3f> normals(count);
        std::vector<Vector4f> tangents(count);
        std::vector<ColorRGBA32> colours(count);
        std::vector<Vector2f> uv0(count), uv1(count);
        std::vector<BoneInfluence> skin(count);
        for (size_t i = 0; i < count; ++i)
        {
            Vector3f n(unit(random), unit(random), unit(random));
            n = n / Magnitude(n);
            normals[i] = n;
            // (n.y, -n.x, 0) is perpendicular to n, since the dot product cancels to zero. The w
            // sign alternates so that both signs are stored.
            tangents[i] = Vector4f(n.y, -n.x, 0.0f, (i & 1) ? 1.0f : -1.0f);
            // The tangent is brought to unit length unless the normal is almost parallel to z.
            // There the length is close to zero and the division would blow up, so the short
            // tangent stays.
            const float length = std::sqrt(n.x * n.x + n.y * n.y);
            if (length > 1e-3f)
                tangents[i] = Vector4f(n.y / length, -n.x / length, 0.0f, tangents[i].w);
            // Red is random and green a ramp, for example 255 * 250 / 500 = 127 at the middle of
            // 500 vertices. Blue and alpha are constant.
            colours[i] = ColorRGBA32((uint8_t)(random() & 0xFF), (uint8_t)(255 * i / count), 17, 255);
            uv0[i] = Vector2f(unit(random), unit(random));
            uv1[i] = Vector2f(4.0f * unit(random), 0.5f);
            // Each third vertex has no third weight, so vertices with two and with three
            // influences follow each other in the packed weights. Dividing by the sum makes the
            // weights add up to 1.
            float a = std::fabs(unit(random)), b = std::fabs(unit(random)), c = (i % 3 == 0) ? 0.0f : 0.2f;
            const float sum = a + b + c;
            skin[i].weight[0] = a / sum;
            skin[i].weight[1] = b / sum;
            skin[i].weight[2] = c / sum;
            skin[i].boneIndex[0] = (int32_t)(i % 5);
            skin[i].boneIndex[1] = (int32_t)(i % 7);
            skin[i].boneIndex[2] = c != 0.0f ? 2 : 0;
        }
        mesh->SetNormals(normals.data(), count);
        mesh->SetTangents(tangents.data(), count);
        mesh->SetColors(colours.data(), count);
        mesh->SetUv(0, uv0.data(), count);
        mesh->SetUv(1, uv1.data(), count);
        mesh->SetBoneWeights(skin.data(), (int)count);
        dynamic_array<uint32_t> all;
        mesh->GetTriangles(all, 0);
        // Divided by 6 and multiplied by 3, so that the split falls between triangles: 1494
        // indices give 747 and 747, and 9 give 3 and 6.
        const size_t half = (all.size() / 6) * 3;
        // The indices were copied into all beforehand, so rewriting sub-mesh 0 does not change the
        // source for sub-mesh 1.
        mesh->SetSubMeshCount(2);
        mesh->SetIndices(all.data(), (unsigned)half, 0, kPrimitiveTriangles);
        mesh->SetIndices(all.data() + half, (unsigned)(all.size() - half), 1, kPrimitiveTriangles);
        return mesh;
    }

    static CompressedMesh Compressed(const Mesh& mesh, int level)
    {
        CompressedMesh c;
        c.Compress(mesh, CompressedMesh::GetQuality((uint8_t)level));
        return c;
    }

    // The raw vertex bytes, for tests that demand an exact match or an untouched target; no
    // tolerance applies here.
    static std::vector<uint8_t> VertexBytes(const Mesh& mesh)
    {
        const VertexData& v = mesh.GetVertexData();
        return std::vector<uint8_t>(v.GetDataPtr(), v.GetDataPtr() + v.GetDataSize());
    }

    static std::vector<uint8_t> IndexBytes(const Mesh& mesh)
    {
        const dynamic_array<uint8_t>& b = mesh.GetSharedData().m_IndexBuffer;
        return std::vector<uint8_t>(b.begin(), b.end());
    }

    void ReadWithTree(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Mesh& mesh,
                      TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        ReadMeshWithTree(tree, bytes, mesh, flags);
    }

    // Counts, sub-meshes and indices equal; positions, normals and colours
    // within the quantisation of the level.
    void ExpectWithinQuantisation(Mesh& source, Mesh& read, int level)
    {
        const CompressedMeshQuality& q = CompressedMesh::GetQuality((uint8_t)level);
        const size_t n = source.GetVertexData().GetVertexCount();
        // n sizes the arrays below, so a different count must end the comparison here. A failed
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(n, read.GetVertexData().GetVertexCount());
        EXPECT_EQ(source.GetVertexData().GetChannelMask(), read.GetVertexData().GetChannelMask());
        ASSERT_EQ(source.GetSubMeshCount(), read.GetSubMeshCount());
        for (unsigned s = 0; s < source.GetSubMeshCount(); ++s)
        {
            EXPECT_EQ(source.GetSubMeshFast(s).firstByte, read.GetSubMeshFast(s).firstByte);
            EXPECT_EQ(source.GetSubMeshFast(s).indexCount, read.GetSubMeshFast(s).indexCount);
        }
        EXPECT_EQ(IndexBytes(source), IndexBytes(read));
        std::vector<Vector3f> a(n), b(n);
        source.ExtractVertexArray(a.data());
        read.ExtractVertexArray(b.data());
        // One range over x, y and z together, so the axis with the widest spread sets the
        // tolerance for the other two. The mesh needs at least one vertex.
        float lo = a[0].x, hi = a[0].x;
        for (const Vector3f& p : a)
            for (float c : {p.x, p.y, p.z})
                lo = std::min(lo, c), hi = std::max(hi, c);
        // With b bits the range is divided into 2^b - 1 steps: a range of 2 at 10 bits gives 2 /
        // 1023, about 0.002. A whole step is allowed, not half of one, which leaves room for float
        // rounding.
        const float step = (hi - lo) / (float)((1u << q.positionBits) - 1);
        float worst = 0.0f;
        for (size_t i = 0; i < n; ++i)
            worst = std::max({worst, std::fabs(a[i].x - b[i].x), std::fabs(a[i].y - b[i].y), std::fabs(a[i].z - b[i].z)});
        EXPECT_LE(worst, step) << "level " << level;
        // Normals are checked for unit length alone; their direction is not compared with the
        // source.
        read.ExtractNormalArray(b.data());
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(1.0f, Magnitude(b[i]), 1e-5f) << i;
        std::vector<ColorRGBA32> ca(n), cb(n);
        source.ExtractColorArray(ca.data());
        read.ExtractColorArray(cb.data());
        // The colour step in 8-bit units plus one for rounding: 4 bits give 255 / 15 + 1 = 18, and
        // 8 bits give 2. Red and green are compared because they are the components that vary.
        const int levels = (int)(255.0f / (float)((1u << q.colorBits) - 1)) + 1;
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_LE(std::abs(ca[i].r - cb[i].r), levels) << i;
            EXPECT_LE(std::abs(ca[i].g - cb[i].g), levels) << i;
        }
        ASSERT_EQ(n, read.GetSharedData().m_Skin.size());
        for (size_t i = 0; i < n; ++i)
        {
            const BoneInfluence& s = read.GetSharedData().m_Skin[i];
            // Weights are quantised, so the individual values differ from the source, but they
            // must still add up to 1.
            EXPECT_NEAR(1.0f, s.weight[0] + s.weight[1] + s.weight[2] + s.weight[3], 1e-5f) << i;
            EXPECT_EQ(source.GetSharedData().m_Skin[i].boneIndex[0], s.boneIndex[0]) << i;
        }
    }
};

TEST(CompressedMeshQualityTest, RowsOfTheLevels)
{
    // Level 7 expects the numbers of level 3, since levels beyond the last row are held to it.
    const struct
    {
        int level, positions, normals, uvs, colours;
    } rows[] = {{0, -1, -1, -1, -1}, {1, 20, 8, 16, 8}, {2, 16, 8, 10, 6}, {3, 10, 6, 8, 4}, {7, 10, 6, 8, 4}};
    for (const auto& r : rows)
    {
        const CompressedMeshQuality& q = CompressedMesh::GetQuality((uint8_t)r.level);
        EXPECT_EQ(r.positions, q.positionBits) << r.level;
        EXPECT_EQ(r.normals, q.normalBits) << r.level;
        EXPECT_EQ(r.uvs, q.uvBits) << r.level;
        EXPECT_EQ(r.colours, q.colorBits) << r.level;
    }
    // Compares addresses: a level far out of range must return the very same row, not an equal
    // copy.
    EXPECT_EQ(&CompressedMesh::GetQuality(3), &CompressedMesh::GetQuality(200));
}

TEST_F(CompressedMeshTest, BoneWeightsAreStoredIn31stsAndDecoded)
{
    // The expected weights are truncated to 31sts and the last one takes the rest: 0.6 * 31 = 18.6
    // is stored as 18, 0.3 * 31 = 9.3 as 9, and the third gets 31 - 18 - 9 = 4. Storing stops once
    // the sum reaches 31. With four equal weights 7, 7 and 7 are stored and the fourth follows as
    // 31 - 21 = 10, so there are four bone indices for three stored weights.
    const struct
    {
        float w[4];
        std::vector<uint32_t> stored;
        size_t boneIndices;
        float decoded[4];
    } cases[] = {
        {{0.5f, 0.5f, 0, 0}, {15, 16}, 2, {15.0f / 31, 16.0f / 31, 0, 0}},
        {{0.6f, 0.3f, 0.1f, 0}, {18, 9, 4}, 3, {18.0f / 31, 9.0f / 31, 4.0f / 31, 0}},
        {{0.25f, 0.25f, 0.25f, 0.25f}, {7, 7, 7}, 4, {7.0f / 31, 7.0f / 31, 7.0f / 31, 10.0f / 31}},
        {{1.0f, 0, 0, 0}, {31}, 1, {1.0f, 0, 0, 0}},
        // Out of range and NaN weights are held to [0, 1].
        {{-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), 0}, {0, 31}, 2, {0, 1.0f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        Mesh* mesh = NewPlainMesh(1);
        BoneInfluence b;
        for (int i = 0; i < 4; ++i)
        {
            b.weight[i] = c.w[i];
            // Indices 4 to 7 are distinct and not zero, so a swapped slot or one left at its
            // default shows up.
            b.boneIndex[i] = 4 + i;
        }
        ASSERT_TRUE(mesh->SetBoneWeights(&b, 1));
        const CompressedMesh compressed = Compressed(*mesh, 2);
        EXPECT_EQ(c.stored, Unpacked<uint32_t>(compressed.m_Weights)) << c.w[0];
        EXPECT_EQ(c.boneIndices, compressed.m_BoneIndices.m_NumItems) << c.w[0];

        Mesh* read = NewMesh();
        ASSERT_TRUE(compressed.Decompress(*read));
        ASSERT_EQ(1u, read->GetSharedData().m_Skin.size());
        const BoneInfluence& got = read->GetSharedData().m_Skin[0];
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(c.decoded[i], got.weight[i]) << c.w[0] << " slot " << i;
            // Slots without a stored bone index must decode as 0, not as the index the source had
            // there.
            EXPECT_EQ(i < (int)c.boneIndices ? 4 + i : 0, got.boneIndex[i]) << c.w[0] << " slot " << i;
        }
    }
}

TEST_F(CompressedMeshTest, AMeshWithoutSkinKeepsTheSkinItHad)
{
    const CompressedMesh compressed = Compressed(*NewPlainMesh(3), 1);
    EXPECT_EQ(0u, compressed.m_Weights.m_NumItems);
    EXPECT_EQ(0u, compressed.m_BoneIndices.m_NumItems);
    Mesh* target = NewPlainMesh(3);
    // Just the middle vertex gets a bone and weight, as a mark to recognise after decoding.
    BoneInfluence skin[3];
    skin[1].boneIndex[0] = 9;
    skin[1].weight[0] = 1.0f;
    target->SetBoneWeights(skin, 3);
    // The data holds no weights, which must be taken as nothing to say about the skin and not as
    // an order to clear it.
    ASSERT_TRUE(compressed.Decompress(*target));
    ASSERT_EQ(3u, target->GetSharedData().m_Skin.size());
    EXPECT_EQ(9, target->GetSharedData().m_Skin[1].boneIndex[0]);
}

TEST_F(CompressedMeshTest, UVInfoTellsTheDimensionsOfThePresentChannels)
{
    const size_t n = 4;
    std::vector<float> uvs(4 * n);
    // One run of floats from 0 to 1.5 serves all cases, read as two, three or four floats per
    // vertex.
    for (size_t i = 0; i < uvs.size(); ++i)
        uvs[i] = 0.1f * (float)i;
    // Each channel has four bits in the expected value, and in these cases they hold the dimension
    // plus 3. Channels 0 and 1 with two floats give 5 in the two lowest digits, 0x55; channel 3
    // with four floats gives 7 in the fourth digit, 0x7000.
    const struct
    {
        std::vector<std::pair<int, int> > channels; // (channel, dimension)
        uint32_t uvInfo;
    } cases[] = {{{{0, 2}, {1, 2}}, 0x55u}, {{{3, 4}}, 0x7000u}, {{{2, 3}}, 0x600u}};
    for (const auto& c : cases)
    {
        Mesh* mesh = NewPlainMesh(n);
        for (const auto& channel : c.channels)
            mesh->SetUv(channel.first, uvs.data(), channel.second, n);
        const CompressedMesh compressed = Compressed(*mesh, 1);
        EXPECT_EQ(c.uvInfo, compressed.m_UVInfo);
        Mesh* read = NewMesh();
        ASSERT_TRUE(compressed.Decompress(*read));
        for (const auto& channel : c.channels)
        {
            const ChannelInfo& info = read->GetVertexData().GetChannel(kShaderChannelTexCoord0 + channel.first);
            EXPECT_EQ(channel.second, info.dimension) << std::hex << c.uvInfo;
            std::vector<float> back((size_t)channel.second * n);
            read->ExtractUvArray(channel.first, back.data(), channel.second);
            for (size_t i = 0; i < back.size(); ++i)
                EXPECT_NEAR(uvs[i], back[i], 1e-4f) << std::hex << c.uvInfo;
        }
    }
}

TEST_F(CompressedMeshTest, DataWrittenBeforeUVInfoDecodesIntoTheFirstTwoChannels)
{
    const size_t n = 5;
    Mesh* mesh = NewPlainMesh(n);
    std::vector<Vector2f> a(n), b(n);
    for (size_t i = 0; i < n; ++i)
    {
        a[i] = Vector2f(0.1f * i, 0.2f);
        b[i] = Vector2f(0.5f, -0.1f * i);
    }
    mesh->SetUv(0, a.data(), n);
    mesh->SetUv(1, b.data(), n);
    CompressedMesh compressed = Compressed(*mesh, 1);
    // With the field at zero the number of UV items has to decide: 4n items are two channels of
    // two floats for n vertices.
    compressed.m_UVInfo = 0;
    Mesh* read = NewMesh();
    ASSERT_TRUE(compressed.Decompress(*read));
    std::vector<Vector2f> back(n);
    // Channel 1 is the one worth reading, since it comes from the second half of the packed items.
    read->ExtractUvArray(1, &back[0].x, 2);
    for (size_t i = 0; i < n; ++i)
        EXPECT_NEAR(b[i].y, back[i].y, 1e-4f);

    // Only 2n items: channel 0 alone.
    CompressedMesh one = Compressed(*NewPlainMesh(n), 1);
    // Packs n pairs of floats, 8 bytes apart, into a mesh that has no UVs of its own.
    one.m_UV.PackFloats(&a[0].x, 2, 8, (int)n, 16, true);
    Mesh* single = NewMesh();
    ASSERT_TRUE(one.Decompress(*single));
    EXPECT_EQ(2, single->GetVertexData().GetChannel(kShaderChannelTexCoord0).dimension);
    EXPECT_FALSE(single->GetVertexData().HasChannel(kShaderChannelTexCoord1));
}

TEST_F(CompressedMeshTest, ColoursOutsideTheUnitRangeDecodeAsFloats)
{
    // One component outside 0 to 1 in the first colour is enough to turn the whole channel to
    // floats. The second colour stays in range throughout and shows that its neighbours are not
    // disturbed.
    const struct
    {
        float value;
        uint8_t format;
    } cases[] = {{0.5f, kChannelFormatColor}, {1.5f, kChannelFormatFloat}, {-0.25f, kChannelFormatFloat}};
    for (const auto& c : cases)
    {
        Mesh* mesh = NewPlainMesh(2);
        const ColorRGBAf colours[2] = {ColorRGBAf(c.value, 0.0f, 1.0f, 1.0f), ColorRGBAf(0.0f, 1.0f, 0.5f, 0.0f)};
        mesh->SetColors(colours, 2);
        const CompressedMesh compressed = Compressed(*mesh, 1);
        Mesh* read = NewMesh();
        ASSERT_TRUE(compressed.Decompress(*read));
        EXPECT_EQ(c.format, read->GetVertexData().GetChannel(kShaderChannelColor).format) << c.value;
        ColorRGBAf back[2];
        read->ExtractColorArray(back);
        EXPECT_NEAR(c.value, back[0].r, 0.01f) << c.value;
        EXPECT_NEAR(0.5f, back[1].b, 0.01f) << c.value;
    }
}

TEST_F(CompressedMeshTest, NormalsOutsideTheUnitCircleAreNormalisedInThePlane)
{
    CompressedMesh compressed = Compressed(*NewPlainMesh(3), 1);
    // The squares of the first pair add up to 1.62, more than a unit normal allows, so it is
    // divided by its length to give sqrt(0.5) twice and z = 0. The second pair is the pole with z
    // = 1. The third has 0.36 + 0.64 = 1 and lies on the rim.
    const float pairs[6] = {0.9f, 0.9f, 0.0f, 0.0f, -0.6f, 0.8f};
    compressed.m_Normals.PackFloats(pairs, 2, 8, 3, 20, false);
    const uint32_t signs[3] = {0, 1, 1};
    compressed.m_NormalSigns.PackInts(signs, 3);
    Mesh* read = NewMesh();
    ASSERT_TRUE(compressed.Decompress(*read));
    Vector3f normals[3];
    read->ExtractNormalArray(normals);
    EXPECT_NEAR(std::sqrt(0.5f), normals[0].x, 1e-5f);
    EXPECT_NEAR(std::sqrt(0.5f), normals[0].y, 1e-5f);
    EXPECT_EQ(0.0f, normals[0].z);
    // The comparison above treats -0 and 0 as equal, so the sign bit is the only trace of the sign
    // item here.
    EXPECT_TRUE(std::signbit(normals[0].z)); // sign item 0
    EXPECT_NEAR(1.0f, normals[1].z, 1e-5f);
    // The tolerance is wider because z is a square root: near the rim an error of 1e-6 in x * x +
    // y * y becomes 1e-3 in z.
    EXPECT_NEAR(0.0f, normals[2].z, 1e-3f);
}

TEST_F(CompressedMeshTest, InconsistentDataIsRefusedAndChangesNothing)
{
    // Six vertices with each kind of channel filled, so that every case below has real data to
    // spoil.
    Mesh* source = NewRichMesh(6, 3);
    const CompressedMesh valid = Compressed(*source, 2);
    // Each case breaks one relation between the streams. For example, 10 vertex items are not a
    // multiple of three, and two UV sets of two floats for 6 vertices need 24 items, so 20 are too
    // few. The lambdas capture nothing and therefore convert to plain function pointers.
    const struct
    {
        const char* what;
        void (*spoil)(CompressedMesh&);
    } cases[] = {
        {"10 vertex items", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 10; }},
        {"normals of another count", [](CompressedMesh& c) { c.m_Normals.m_NumItems -= 2; }},
        {"normal signs of another count", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems -= 1; }},
        {"tangent signs of another count", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems = 6; }},
        {"colours of another count", [](CompressedMesh& c) { c.m_FloatColors.m_NumItems = 4; }},
        {"a weight set too few", [](CompressedMesh& c) { c.m_Weights.m_NumItems -= 1; }},
        {"a bone index too few", [](CompressedMesh& c) { c.m_BoneIndices.m_NumItems -= 1; }},
        {"a bone index too many", [](CompressedMesh& c) { c.m_BoneIndices.m_NumItems += 1; }},
        {"too few texture coordinates", [](CompressedMesh& c) { c.m_UV.m_NumItems = 20; }},
        {"a channel without texture coordinates", [](CompressedMesh& c) { c.m_UVInfo |= 0x6000u; }},
        {"more items than bytes", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 3000000000u; }},
        {"a bit size above 32", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 33; }},
        {"zero-bit indices of no bytes", [](CompressedMesh& c) { c.m_Triangles.m_BitSize = 0; c.m_Triangles.m_Data.clear(); }},
    };
    for (const auto& c : cases)
    {
        // A fresh copy, so that the damage of one case does not carry over into the next.
        CompressedMesh spoilt = valid;
        c.spoil(spoilt);
        // Four vertices against the six in the data: a decode that stopped halfway would show in
        // the count as well as in the bytes.
        Mesh* target = NewPlainMesh(4);
        const std::vector<uint8_t> vertices = VertexBytes(*target), indices = IndexBytes(*target);
        // Created anew for each case, so the count of 1 belongs to this Decompress alone.
        LogCapture log;
        EXPECT_FALSE(spoilt.Decompress(*target)) << c.what;
        EXPECT_EQ(1, log.Count("Corrupt compressed mesh")) << c.what;
        EXPECT_EQ(4u, target->GetVertexData().GetVertexCount()) << c.what;
        EXPECT_EQ(vertices, VertexBytes(*target)) << c.what;
        EXPECT_EQ(indices, IndexBytes(*target)) << c.what;
        EXPECT_TRUE(target->GetSharedData().m_Skin.empty()) << c.what;
    }
    // The unspoilt data must still decode, which shows that the refusals come from the damage. It
    // also leaves target with six vertices for the last check.
    Mesh* target = NewMesh();
    EXPECT_TRUE(valid.Decompress(*target));

    // Positions alone, one vertex fewer than the indices reach.
    CompressedMesh short_ = Compressed(*NewPlainMesh(4), 1);
    // 9 items make three whole vertices, so the count in itself is valid; the data is refused
    // because the indices go up to 3.
    short_.m_Vertices.m_NumItems = 9;
    LogCapture log;
    EXPECT_FALSE(short_.Decompress(*target));
    EXPECT_EQ(1, log.Count("Corrupt compressed mesh"));
    // Still the six vertices of the valid decode above.
    EXPECT_EQ(6u, target->GetVertexData().GetVertexCount());
}

TEST_F(CompressedMeshTest, AnIndexListOfOnlyZerosKeepsItsCount)
{
    Mesh* mesh = NewPlainMesh(3);
    const uint16_t zeros[6] = {0, 0, 0, 0, 0, 0};
    mesh->SetIndices(zeros, 6, 0, kPrimitiveTriangles);
    const CompressedMesh compressed = Compressed(*mesh, 1);
    // Equal values leave nothing to tell the indices apart, so the item count has to preserve the
    // length of the list.
    EXPECT_EQ(6u, compressed.m_Triangles.m_NumItems);
    Mesh* read = NewMesh();
    ASSERT_TRUE(compressed.Decompress(*read));
    EXPECT_EQ(IndexBytes(*mesh), IndexBytes(*read));
}

TEST_F(CompressedMeshTest, StreamsOfEveryLevelAndByteOrderGiveTheGeometryBack)
{
    // Starts at 1, because level 0 has no bit sizes to compress with.
    for (int level = 1; level <= 3; ++level)
    {
        Mesh* source = NewRichMesh(500, 10 + level);
        source->SetMeshCompression((uint8_t)level);
        dynamic_array<uint8_t> native = WriteStreamed(*source);
        Mesh* read = NewMesh();
        // The number of bytes read equals the size written, so the reader consumed the whole
        // stream.
        EXPECT_EQ(native.size(), ReadStreamed(native, *read));
        ExpectWithinQuantisation(*source, *read, level);

        dynamic_array<uint8_t> swapped = WriteStreamed<true>(*source);
        Mesh* readSwapped = NewMesh();
        EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *readSwapped));
        ExpectWithinQuantisation(*source, *readSwapped, level);
        // Both streams hold the same packed values, so although the values are quantised the two
        // decoded meshes must agree to the byte.
        EXPECT_EQ(VertexBytes(*read), VertexBytes(*readSwapped));

        TypeTree tree;
        // The tree describes the layout that was written, and the reader matches fields against it
        // by name instead of relying on a fixed order.
        GenerateTypeTree(*source, &tree);
        Mesh* safe = NewMesh();
        ReadWithTree(tree, native, *safe);
        ExpectWithinQuantisation(*source, *safe, level);
        Mesh* safeSwapped = NewMesh();
        ReadWithTree(tree, swapped, *safeSwapped, kSwapByteOrder);
        EXPECT_EQ(VertexBytes(*read), VertexBytes(*safeSwapped));
    }
}

TEST_F(CompressedMeshTest, ATreeWithoutTheCompressedFieldKeepsTheGeometry)
{
    Mesh* source = NewRichMesh(20, 5);
    source->SetMeshCompression(2);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    // Renaming the field leaves the layout of the bytes intact, so the other fields are still
    // found; just the compressed geometry no longer matches a name.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (strcmp(child.Name(), "m_CompressedMesh") == 0)
            tree.AssignNameString(child, "m_Other");
    Mesh* target = NewPlainMesh(7);
    const std::vector<uint8_t> vertices = VertexBytes(*target);
    ReadWithTree(tree, bytes, *target);
    // The level does come from the stream, which shows that the read took place, while the seven
    // vertices of the target remain.
    EXPECT_EQ(2, target->GetMeshCompression());
    EXPECT_EQ(7u, target->GetVertexData().GetVertexCount());
    EXPECT_EQ(vertices, VertexBytes(*target));
}

TEST_F(CompressedMeshTest, AnInMemoryCopyOfALevel3MeshIsExact)
{
    Mesh* source = NewRichMesh(50, 9);
    // Level 3 has the coarsest steps, so if the geometry were compressed on this path the byte
    // comparisons below would be the likeliest to fail.
    source->SetMeshCompression(3);
    // The same flag is given to the write and the read, so both sides agree on the layout.
    dynamic_array<uint8_t> bytes = WriteStreamed(*source, kSkipObjectLinks);
    Mesh* copy = NewMesh();
    ReadStreamed(bytes, *copy, kSkipObjectLinks);
    EXPECT_EQ(VertexBytes(*source), VertexBytes(*copy));
    EXPECT_EQ(IndexBytes(*source), IndexBytes(*copy));
    EXPECT_EQ(source->GetSharedData().m_Skin.size(), copy->GetSharedData().m_Skin.size());
}
}
