/*
 * These tests pin down two vertex welding interfaces. WeldVertices takes strided channels with
 * tolerances, or a VertexData with an optional value per vertex, and reports its result in
 * keptVertices and remap without moving vertices. WeldVertexArray compacts positions, and bone
 * influences when given, in place and rewrites the 16-bit indices. The small helpers build inputs
 * and turn results into std::vector, and LogCapture counts the messages of the error paths.
 * Expected values are written out in full, so a change in grouping order shows up as well as a
 * change in what merges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexWeld.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// Copies into std::vector so that gtest can compare the whole list at once and print both sides on
// a mismatch.
template <typename T>
std::vector<T> WeldList(const dynamic_array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

// Interleaved vertices of position and normal, welded through the general form.
struct WeldMesh
{
    std::vector<float> vertices; // x, y, z, nx, ny, nz per vertex

    // Appends six floats, which is the 24-byte stride that Input declares. The normal defaults to
    // zero, so tests that weld by position alone can leave it out.
    void Add(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 0.0f)
    {
        vertices.insert(vertices.end(), {x, y, z, nx, ny, nz});
    }

    // The channels point straight into vertices, so the mesh must outlive the returned input, and
    // a later Add may reallocate the storage and leave the pointers dangling.
    WeldVerticesInput Input(float positionTolerance, float normalTolerance, bool withNormals = true) const
    {
        WeldVerticesInput input;
        input.vertexCount = vertices.size() / 6;
        WeldVerticesChannel channel;
        channel.format = kChannelFormatFloat;
        channel.dimension = 3;
        channel.data = reinterpret_cast<const uint8_t*>(vertices.data());
        channel.stride = 24;
        channel.tolerance = positionTolerance;
        input.channels.push_back(channel);
        if (withNormals)
        {
            // The same struct serves both entries: the normal starts 12 bytes in, behind three
            // position floats, and keeps the format, dimension and stride set for the position.
            channel.data += 12;
            channel.tolerance = normalTolerance;
            input.channels.push_back(channel);
        }
        return input;
    }
};

// keptVertices holds input indices, while remap holds slots in keptVertices. Vertex 2 equals
// vertex 0, so its remap entry is slot 0 and no third slot appears.
TEST(WeldVertices, ExactCopiesMergeIntoTheFirst)
{
    WeldMesh mesh;
    mesh.Add(0, 0, 0);
    mesh.Add(1, 0, 0);
    mesh.Add(0, 0, 0);
    WeldVerticesOutput out;
    WeldVertices(mesh.Input(0.0f, 0.0f, false), out);
    EXPECT_EQ(std::vector<uint32_t>({0, 1}), WeldList(out.keptVertices));
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 0}), WeldList(out.remap));
}

TEST(WeldVertices, OtherChannelsMustMatchWithinTheirTolerance)
{
    const struct
    {
        float normalX, positionTolerance, normalTolerance;
        std::vector<uint32_t> kept, remap;
    } cases[] = {
        {0.5f, 0.1f, 0.1f, {0, 1}, {0, 1}},        // normals farther apart than their tolerance
        {0.05f, 0.1f, 0.1f, {0}, {0, 0}},          // within it
        {0.0f, 0.0f, 0.0f, {0}, {0, 0}},           // tolerance 0 still merges exact copies
        {1e-6f, 0.0f, 0.0f, {0, 1}, {0, 1}},       // and nothing else
    };
    for (const auto& c : cases)
    {
        WeldMesh mesh;
        mesh.Add(3, 2, 1, 0, 1, 0);
        // Both vertices share the position, and the first normal has x = 0, so c.normalX is itself
        // the difference that the normal tolerance is held against.
        mesh.Add(3, 2, 1, c.normalX, 1, 0);
        WeldVerticesOutput out;
        WeldVertices(mesh.Input(c.positionTolerance, c.normalTolerance), out);
        EXPECT_EQ(c.kept, WeldList(out.keptVertices)) << c.normalX;
        EXPECT_EQ(c.remap, WeldList(out.remap)) << c.normalX;
    }
}

// Vertices 0 and 1 lie 0.01 apart, inside the tolerance of 0.05, and share slot 0. Vertex 2 is the
// second survivor, so its remap entry is 1, its slot, and not its input index 2.
TEST(WeldVertices, PositionsWithinTheToleranceMergeAndTheSmallerIndexIsKept)
{
    WeldMesh mesh;
    mesh.Add(0.01f, 0, 0); // a larger key than vertex 1, so it is met second
    mesh.Add(0, 0, 0);
    mesh.Add(5, 0, 0);
    WeldVerticesOutput out;
    WeldVertices(mesh.Input(0.05f, 0.0f), out);
    EXPECT_EQ(std::vector<uint32_t>({0, 2}), WeldList(out.keptVertices));
    EXPECT_EQ(std::vector<uint32_t>({0, 0, 1}), WeldList(out.remap));
}

// Keys (along the projection) order the vertices 1, 2, 0. Vertex 1 seeds group
// 0 and takes vertex 0 (normals 0.4 apart, tolerance 0.5) but not vertex 2
// (0.8 apart); vertex 2 then seeds group 1 and also takes vertex 0, which
// leaves group 0 while group 0 keeps 0 as its smallest index. Both groups
// record 0: output 0 is group 0 (vertex 1), output 1 is group 1 (vertices 2, 0).
TEST(WeldVertices, TheScanMovesAnAlreadyGroupedVertexIntoALaterGroup)
{
    WeldMesh mesh;
    mesh.Add(0.2f, 0, 0, 0.4f, 0, 0);
    mesh.Add(0.0f, 0, 0, 0.0f, 0, 0);
    mesh.Add(0.1f, 0, 0, 0.8f, 0, 0);
    WeldVerticesOutput out;
    WeldVertices(mesh.Input(1.0f, 0.5f), out);
    // The same input index can fill two slots, so a reader of keptVertices must not take its
    // entries for unique.
    EXPECT_EQ(std::vector<uint32_t>({0, 0}), WeldList(out.keptVertices));
    EXPECT_EQ(std::vector<uint32_t>({1, 0, 1}), WeldList(out.remap));
}

TEST(WeldVertices, ANonPositionFirstChannelLeavesTheOutputUntouched)
{
    WeldMesh mesh;
    mesh.Add(0, 0, 0);
    mesh.Add(0, 0, 0);
    WeldVerticesInput input = mesh.Input(0.0f, 0.0f, false);
    // Two components instead of three are enough to have the position channel rejected.
    input.channels[0].dimension = 2;
    WeldVerticesOutput out;
    // The marker value 77 proves that the early return neither clears nor extends an output that
    // already holds data.
    out.remap.push_back(77);
    LogCapture log;
    WeldVertices(input, out);
    EXPECT_EQ(1, log.Count("WeldVertices expects float3 positions as first channel"));
    EXPECT_EQ(std::vector<uint32_t>({77}), WeldList(out.remap));
    EXPECT_EQ(0u, out.keptVertices.size());

    // An input without channels ends in the same error, so the count since the capture began rises
    // from 1 to 2.
    WeldVertices(WeldVerticesInput(), out);
    EXPECT_EQ(2, log.Count("WeldVertices expects float3 positions as first channel"));
}

// The normals 0, 1 and 2 differ and the tolerance is 0, so as floats they would keep three
// vertices apart. In the half format the channel counts as matching, and the equal positions alone
// decide.
TEST(WeldVertices, HalfFloatChannelsLogAtEveryComparisonAndMatch)
{
    WeldMesh mesh;
    for (int i = 0; i < 3; ++i)
        mesh.Add(1, 1, 1, (float)i, 0, 0);
    WeldVerticesInput input = mesh.Input(0.0f, 0.0f);
    input.channels[1].format = kChannelFormatFloat16;
    WeldVerticesOutput out;
    LogCapture log;
    WeldVertices(input, out);
    EXPECT_EQ(2, log.Count("Unsupported channel type in WeldVertices")); // vertex 0 against 1 and 2
    EXPECT_EQ(std::vector<uint32_t>({0}), WeldList(out.keptVertices));
    EXPECT_EQ(std::vector<uint32_t>({0, 0, 0}), WeldList(out.remap));
}

TEST(WeldVertices, TheVertexDataFormKeepsApartWhatThePerVertexArraySeparates)
{
    VertexData data;
    // Only the position channel is added, so the three identical positions would merge into one
    // vertex unless the separate array holds them apart.
    data.Resize(3, 1u << kShaderChannelVertex, 0, VertexLayouts::kVertexStreamsDefault,
                VertexLayouts::kVertexChannelsDefault);
    for (int i = 0; i < 3; ++i)
    {
        const float p[3] = {2.0f, 0.0f, 1.0f};
        std::memcpy(data.GetChannelPointer(kShaderChannelVertex) + i * data.GetChannelStride(kShaderChannelVertex), p,
                    sizeof(p));
    }
    const struct
    {
        std::vector<uint32_t> perVertex, kept, remap;
    } cases[] = {
        {{}, {0}, {0, 0, 0}},
        {{5, 6, 5}, {0, 1}, {0, 1, 0}},
        {{5, 6}, {0}, {0, 0, 0}}, // not one value per vertex: ignored
    };
    for (const auto& c : cases)
    {
        dynamic_array<uint32_t> perVertex;
        for (uint32_t v : c.perVertex)
            perVertex.push_back(v);
        WeldVerticesOutput out;
        WeldVertices(data, perVertex, 0.001f, out);
        // The array lengths 0, 3 and 2 differ between the cases, so the printed size tells which
        // case failed.
        EXPECT_EQ(c.kept, WeldList(out.keptVertices)) << c.perVertex.size();
        EXPECT_EQ(c.remap, WeldList(out.remap)) << c.perVertex.size();
    }
}

dynamic_array<Vector3f> WeldPositions(std::initializer_list<Vector3f> values)
{
    dynamic_array<Vector3f> out;
    for (const Vector3f& v : values)
        out.push_back(v);
    return out;
}

dynamic_array<uint16_t> WeldIndices(std::initializer_list<int> values)
{
    dynamic_array<uint16_t> out;
    for (int v : values)
        out.push_back((uint16_t)v);
    return out;
}

// 0.0f and -0.0f compare equal though their bits differ, so vertex 2 joins vertex 0. With the
// remap {0, 1, 0, 1}, the old indices 3, 2, 1, 0 turn into 1, 0, 1, 0.
TEST(WeldVertexArray, SignedZerosMergeAndIndicesFollowTheRemap)
{
    dynamic_array<Vector3f> positions =
        WeldPositions({Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(-0.0f, 0, 0), Vector3f(1, 2, 3)});
    dynamic_array<uint16_t> indices = WeldIndices({3, 2, 1, 0});
    dynamic_array<uint16_t> remap;
    EXPECT_TRUE(WeldVertexArray(positions, indices, remap));
    ASSERT_EQ(2u, positions.size());
    EXPECT_EQ(Vector3f(1, 2, 3), positions[1]);
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 0, 1}), WeldList(remap));
    EXPECT_EQ(std::vector<uint16_t>({1, 0, 1, 0}), WeldList(indices));
}

// A NaN is unequal to itself, so two vertices with the same NaN position stay separate. The return
// value is false when nothing merged, yet the remap is still filled, here with the identity.
TEST(WeldVertexArray, NaNPositionsNeverMergeAndNoMergeChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    dynamic_array<Vector3f> positions = WeldPositions({Vector3f(nan, 0, 0), Vector3f(nan, 0, 0), Vector3f(1, 0, 0)});
    dynamic_array<uint16_t> indices = WeldIndices({2, 1, 0});
    dynamic_array<uint16_t> remap;
    EXPECT_FALSE(WeldVertexArray(positions, indices, remap));
    EXPECT_EQ(3u, positions.size());
    // EXPECT_EQ would fail on a NaN even if the position was left alone, hence the isnan test.
    EXPECT_TRUE(std::isnan(positions[1].x));
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2}), WeldList(remap));
    EXPECT_EQ(std::vector<uint16_t>({2, 1, 0}), WeldList(indices));

    dynamic_array<Vector3f> none;
    dynamic_array<uint16_t> noIndices;
    // remap still holds three entries from the call above, so this also shows that empty input
    // empties it.
    EXPECT_FALSE(WeldVertexArray(none, noIndices, remap));
    EXPECT_EQ(0u, remap.size());
}

// Weights may differ slightly: 5e-7 still merges and 2e-6 does not. Bone indices must be equal, so
// bone 4 against bone 3 keeps both vertices although the weights agree.
TEST(WeldVertexArray, InfluencesMustMatchToMerge)
{
    const struct
    {
        float secondWeight;
        int32_t secondBone;
        size_t kept;
    } cases[] = {{0.5f, 3, 1}, {0.5f + 2e-6f, 3, 2}, {0.5f + 5e-7f, 3, 1}, {0.5f, 4, 2}};
    for (const auto& c : cases)
    {
        dynamic_array<Vector3f> positions = WeldPositions({Vector3f(1, 1, 1), Vector3f(1, 1, 1)});
        dynamic_array<BoneInfluence> influences;
        BoneInfluence a;
        a.weight[0] = 0.5f;
        a.weight[1] = 0.5f;
        a.boneIndex[0] = 3;
        a.boneIndex[1] = 1;
        // Starting from a copy of a leaves the first weight and the first bone as the only
        // possible differences.
        BoneInfluence b = a;
        b.weight[0] = c.secondWeight;
        b.boneIndex[0] = c.secondBone;
        influences.push_back(a);
        influences.push_back(b);
        dynamic_array<uint16_t> indices = WeldIndices({0, 1});
        dynamic_array<uint16_t> remap;
        EXPECT_EQ(c.kept == 1, WeldVertexArray(positions, influences, indices, remap));
        EXPECT_EQ(c.kept, positions.size());
        EXPECT_EQ(c.kept, influences.size());
        EXPECT_EQ(c.kept == 1 ? std::vector<uint16_t>({0, 0}) : std::vector<uint16_t>({0, 1}), WeldList(indices));
    }
}

TEST(WeldVertexArray, KeptInfluencesAreCompactedWithTheirPositions)
{
    dynamic_array<Vector3f> positions = WeldPositions({Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(2, 0, 0)});
    dynamic_array<BoneInfluence> influences;
    for (int i = 0; i < 3; ++i)
    {
        BoneInfluence b;
        b.weight[0] = 1.0f;
        // Bone 9 marks the third vertex, so finding it in slot 1 later proves that the influences
        // moved down together with the positions.
        b.boneIndex[0] = i == 2 ? 9 : 0;
        influences.push_back(b);
    }
    dynamic_array<uint16_t> indices = WeldIndices({2, 1, 0});
    dynamic_array<uint16_t> remap;
    EXPECT_TRUE(WeldVertexArray(positions, influences, indices, remap));
    ASSERT_EQ(2u, influences.size());
    EXPECT_EQ(9, influences[1].boneIndex[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), positions[1]);
    EXPECT_EQ(std::vector<uint16_t>({1, 0, 0}), WeldList(indices));
}
}
