/*
 * Builds sparse blend shape data from dense per-vertex deltas and checks what is stored, found and
 * applied. AddChannel collects frames into a BlendShapeData, InfoFor wraps vertices, shapes and
 * weights in a SkinMeshInfo, and Apply runs ApplyBlendShapes on it into a fresh vertex array. The
 * tests go from the records of a single frame through channel lookup and frame weights to normals,
 * tangents and out-of-range data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Meshes/BlendShapes.h"

namespace
{
/// Position, normal, four-float tangent: 40 bytes.
struct Vertex
{
    Vector3f position;
    Vector3f normal;
    float tangent[4];
};
static_assert(sizeof(Vertex) == 40, "packed test vertex");

/// A channel of one-vertex frames; frame k moves vertex 0 by delta[k].
void AddChannel(BlendShapeData& data, const char* name, const std::vector<float>& fullWeights,
                const std::vector<Vector3f>& deltas, int vertexCount)
{
    BlendShapeChannel channel;
    // The present number of shapes is the index of this channel's first frame, so it must be taken
    // before the loop adds any.
    InitializeChannel(name, (int)data.shapes.size(), (int)fullWeights.size(), channel);
    for (size_t k = 0; k < fullWeights.size(); ++k)
    {
        std::vector<Vector3f> positions(vertexCount, Vector3f(0, 0, 0));
        positions[0] = deltas[k];
        BlendShape frame;
        SetBlendShapeVertices(positions.data(), nullptr, nullptr, data.vertices, frame, vertexCount);
        // Shapes and full weights grow in step: a frame's full weight has the same index as its
        // shape.
        data.shapes.push_back(frame);
        data.fullWeights.push_back(fullWeights[k]);
    }
    data.channels.push_back(channel);
}

// The record borrows the addresses of vertices, data and weights, so all three have to outlive it.
// Weights come by reference for that reason; a by-value parameter would be gone on return.
SkinMeshInfo InfoFor(const std::vector<Vertex>& vertices, const BlendShapeData& data, std::vector<float>& weights)
{
    SkinMeshInfo info;
    info.inVertices = vertices.data();
    info.inStride = sizeof(Vertex);
    info.outStride = sizeof(Vertex);
    info.vertexCount = (int)vertices.size();
    info.normalOffset = offsetof(Vertex, normal);
    info.tangentOffset = offsetof(Vertex, tangent);
    info.skinNormals = true;
    info.skinTangents = true;
    info.blendshapes = &data;
    info.blendshapeWeights = weights.data();
    info.blendshapeCount = (int)weights.size();
    return info;
}

// Here weights is a by-value parameter, so a braced list can be passed and lives until
// ApplyBlendShapes has returned. The output is a separate array, so unmoved vertices must be
// carried over from source as well.
std::vector<Vertex> Apply(const std::vector<Vertex>& source, const BlendShapeData& data, std::vector<float> weights)
{
    std::vector<Vertex> out(source.size());
    SkinMeshInfo info = InfoFor(source, data, weights);
    ApplyBlendShapes(info, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
}

TEST(BlendShapes, AFrameStoresOnlyTheVerticesItMoves)
{
    const int n = 40;
    std::vector<Vector3f> positions(n, Vector3f(0, 0, 0)), normals(n, Vector3f(0, 0, 0));
    positions[3] = Vector3f(1, 0, 0);
    positions[11] = Vector3f(0, 2, 0);
    positions[20] = Vector3f(0, 0, 3);
    positions[39] = Vector3f(4, 4, 4);
    normals[25] = Vector3f(0, 0.5f, 0); // moves only the normal
    positions[30] = Vector3f(0.000001f, 0, 0); // below the threshold: not stored

    dynamic_array<BlendShapeVertex> vertices;
    // Takes slot 0, so the frame's first record must be 1 and its records are appended instead of
    // replacing what is there.
    vertices.push_back(BlendShapeVertex()); // an earlier frame's record
    BlendShape frame;
    SetBlendShapeVertices(positions.data(), normals.data(), nullptr, vertices, frame, n);
    EXPECT_EQ(1u, frame.firstVertex);
    // Positions move vertices 3, 11, 20 and 39, and the normal alone brings in 25. Vertex 30 is
    // dropped.
    ASSERT_EQ(5u, frame.vertexCount);
    const uint32_t indices[] = { 3, 11, 20, 25, 39 };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(indices[k], vertices[1 + k].index);
    EXPECT_TRUE(frame.hasNormals);
    EXPECT_FALSE(frame.hasTangents);

    // Prefilled with 9, so that a zero read back must have been written by GetBlendShapeVertices.
    std::vector<Vector3f> outPositions(n, Vector3f(9, 9, 9)), outNormals(n, Vector3f(9, 9, 9));
    GetBlendShapeVertices(outPositions.data(), outNormals.data(), nullptr, vertices, frame, n);
    int zeros = 0;
    for (int i = 0; i < n; ++i)
    {
        ExpectNear(i == 30 ? Vector3f(0, 0, 0) : positions[i], outPositions[i]);
        ExpectNear(normals[i], outNormals[i]);
        if (SqrMagnitude(outPositions[i]) == 0 && SqrMagnitude(outNormals[i]) == 0)
            ++zeros;
    }
    // 40 vertices less the 5 stored ones, vertex 30 counting among the zeros.
    EXPECT_EQ(35, zeros);

    // All-zero normal deltas: no normals, and read back as zeros.
    std::vector<Vector3f> zeroNormals(n, Vector3f(0, 0, 0));
    BlendShape second;
    SetBlendShapeVertices(positions.data(), zeroNormals.data(), zeroNormals.data(), vertices, second, n);
    EXPECT_FALSE(second.hasNormals);
    EXPECT_FALSE(second.hasTangents);
    // Without its normal delta vertex 25 no longer moves, which leaves 3, 11, 20 and 39.
    EXPECT_EQ(4u, second.vertexCount);
    GetBlendShapeVertices(outPositions.data(), outNormals.data(), nullptr, vertices, second, n);
    for (int i = 0; i < n; ++i)
        ExpectNear(Vector3f(0, 0, 0), outNormals[i]);

    // UpdateFlags recomputes both from the records.
    vertices[second.firstVertex].tangent = Vector3f(0, 1, 0);
    // The record was edited directly, which leaves the frame's flags as they were until they are
    // recomputed.
    second.UpdateFlags(vertices);
    EXPECT_FALSE(second.hasNormals);
    EXPECT_TRUE(second.hasTangents);
}

TEST(BlendShapes, ChannelsAreNamedHashedAndFound)
{
    BlendShapeData data;
    AddChannel(data, "smile", { 100 }, { Vector3f(1, 0, 0) }, 1);
    AddChannel(data, "blink", { 100 }, { Vector3f(1, 0, 0) }, 1);
    EXPECT_EQ(0x323895DDu, data.channels[1].nameHash);
    EXPECT_EQ(1, GetChannelIndex(data, "blink"));
    // The lookup by name distinguishes upper and lower case.
    EXPECT_EQ(-1, GetChannelIndex(data, "Blink"));
    EXPECT_EQ(1, GetChannelIndex(data, 0x323895DDu));
    EXPECT_EQ(-1, GetChannelIndex(data, 0x12345678u));
    EXPECT_STREQ("smile", GetChannelName(data, 0));
    // With two channels the valid indices are 0 and 1. An index on either side gives an empty
    // string, not null, so the result can be used as text.
    EXPECT_STREQ("", GetChannelName(data, -1));
    EXPECT_STREQ("", GetChannelName(data, 2));

    BlendShapeChannel empty;
    InitializeChannel("", 3, 1, empty);
    EXPECT_EQ(0u, empty.nameHash);
    EXPECT_EQ(3, empty.frameIndex);

    ClearBlendShapes(data);
    EXPECT_TRUE(data.channels.empty());
    EXPECT_TRUE(data.vertices.empty());
    EXPECT_TRUE(data.shapes.empty());
    EXPECT_TRUE(data.fullWeights.empty());
}

TEST(BlendShapes, WeightsPickAndBlendTheBracketingFrames)
{
    BlendShapeData data;
    // Each frame moves vertex 0 along its own axis, so the components of the result show directly
    // how much each frame contributed.
    AddChannel(data, "c", { 20, 60, 100 }, { Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1) }, 2);
    std::vector<Vertex> source(2);
    source[1].position = Vector3f(7, 8, 9);

    struct Case
    {
        float weight;
        Vector3f expected;
    };
    // Weight 10 is 10 / 20 = 0.5 of frame 0. Weight 66 lies (66 - 60) / (100 - 60) = 0.15 of the
    // way from frame 1 to frame 2, which gives 0.85 and 0.15.
    const Case cases[] = {
        { 10, Vector3f(0.5f, 0, 0) },      // below the first frame: frame 0 scaled
        { 60, Vector3f(0, 1, 0) },         // frame 1 fully, frame 0 at 0 adds nothing
        { 66, Vector3f(0, 0.85f, 0.15f) }, // between frames 1 and 2
        { 150, Vector3f(0, 0, 1) },        // past the last: frame 2 fully
        { 0.0001f, Vector3f(0, 0, 0) },    // at the threshold: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        std::vector<Vertex> out = Apply(source, data, { c.weight });
        ExpectNear(c.expected, out[0].position);
        // Vertex 1 has zero deltas in all three frames and must come through unchanged at each
        // weight.
        ExpectNear(Vector3f(7, 8, 9), out[1].position);
    }

    // One frame at 100: half at 50, fully at 150.
    BlendShapeData single;
    AddChannel(single, "s", { 100 }, { Vector3f(2, 0, 0) }, 1);
    std::vector<Vertex> one(1);
    ExpectNear(Vector3f(1, 0, 0), Apply(one, single, { 50 })[0].position);
    // Held at the full delta of 2; scaling on past the full weight would give 3.
    ExpectNear(Vector3f(2, 0, 0), Apply(one, single, { 150 })[0].position);
}

TEST(BlendShapes, NormalsAndTangentsFollowTheFrameFlags)
{
    const int n = 2;
    std::vector<Vertex> source(n);
    for (Vertex& v : source)
        v.tangent[3] = -1;

    std::vector<Vector3f> positions(n, Vector3f(0, 0, 0)), normals(n, Vector3f(0, 0, 0)), tangents(n, Vector3f(0, 0, 0));
    positions[0] = Vector3f(1, 0, 0);
    tangents[0] = Vector3f(0, 0, 1);

    // Tangent deltas but no normal deltas: positions only.
    BlendShapeData data;
    BlendShapeChannel channel;
    InitializeChannel("t", 0, 1, channel);
    BlendShape frame;
    // The frame does carry tangent deltas; it is the lack of normal deltas that keeps them from
    // being applied.
    SetBlendShapeVertices(positions.data(), normals.data(), tangents.data(), data.vertices, frame, n);
    data.shapes.push_back(frame);
    data.fullWeights.push_back(100);
    data.channels.push_back(channel);
    std::vector<Vertex> out = Apply(source, data, { 100 });
    ExpectNear(Vector3f(1, 0, 0), out[0].position);
    EXPECT_EQ(0.0f, out[0].tangent[2]);
    EXPECT_EQ(-1.0f, out[0].tangent[3]);

    // With normal deltas too, the tangent moves and keeps its w.
    normals[0] = Vector3f(0, 1, 0);
    BlendShapeData both;
    BlendShape full;
    SetBlendShapeVertices(positions.data(), normals.data(), tangents.data(), both.vertices, full, n);
    both.shapes.push_back(full);
    both.fullWeights.push_back(100);
    // The channel can be reused, because in both sets its single frame is shape 0.
    both.channels.push_back(channel);
    // Half the full weight halves the unit deltas of normal and tangent alike.
    out = Apply(source, both, { 50 });
    ExpectNear(Vector3f(0, 0.5f, 0), out[0].normal);
    EXPECT_FLOAT_EQ(0.5f, out[0].tangent[2]);
    EXPECT_EQ(-1.0f, out[0].tangent[3]);
}

// Loaded data is not validated on load: a record pointing past the vertices is
// skipped, and weights beyond the channel count are never read.
TEST(BlendShapes, OutOfRangeRecordsAndExtraWeightsAreIgnored)
{
    BlendShapeData data;
    AddChannel(data, "a", { 100 }, { Vector3f(1, 0, 0) }, 1);
    BlendShapeVertex bad;
    bad.vertex = Vector3f(5, 5, 5);
    bad.index = 1000;
    data.vertices.push_back(bad);
    // The bad record was appended right behind the frame's own, so raising the count by one brings
    // it into the frame's range.
    data.shapes[0].vertexCount += 1;

    std::vector<Vertex> source(1);
    // InfoFor takes the count from the list, so the record announces three weights while the data
    // has one channel.
    std::vector<Vertex> out = Apply(source, data, { 100, 100, 100 });
    ExpectNear(Vector3f(1, 0, 0), out[0].position);

    std::vector<Vector3f> positions(1);
    // The output has room for one vertex, so index 1000 has to be skipped when reading back too.
    GetBlendShapeVertices(positions.data(), nullptr, nullptr, data.vertices, data.shapes[0], 1);
    ExpectNear(Vector3f(1, 0, 0), positions[0]);
}
