/*
 * Stores blend-shape frames as sparse runs of records in one shared vertex array and adds them,
 * weighted, to vertex data. SetBlendShapeVertices appends a run and GetBlendShapeVertices expands
 * it again; a channel in turn names a run of frames, with the weight at which each is fully
 * reached. ApplyBlendShapes copies the source vertices, picks the one or two frames that suit each
 * active channel's weight, and hands them to ApplyBlendShape, which chooses the inner loop for the
 * vertex format.
 */
#include "Runtime/Meshes/BlendShapes.h"

#include <cstring>

#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"

namespace
{
bool IsMoving(const Vector3f* deltas, int i)
{
    // A null array counts as unmoved. Squared lengths are compared, so the limit is squared too.
    return deltas != nullptr && SqrMagnitude(deltas[i]) > kBlendShapeEpsilon * kBlendShapeEpsilon;
}
}

void SetBlendShapeVertices(const Vector3f* deltaVertices, const Vector3f* deltaNormals, const Vector3f* deltaTangents,
                           dynamic_array<BlendShapeVertex>& vertices, BlendShape& frame, int vertexCount)
{
    // The run begins at the current end of the shared array, so a frame's records have to be
    // appended in one go.
    frame.firstVertex = (uint32_t)vertices.size();
    vertices.reserve(vertices.size() + (size_t)(vertexCount > 0 ? vertexCount : 0));
    frame.hasNormals = false;
    frame.hasTangents = false;
    for (int i = 0; i < vertexCount; ++i)
    {
        const bool n = IsMoving(deltaNormals, i);
        const bool t = IsMoving(deltaTangents, i);
        const bool p = IsMoving(deltaVertices, i);
        frame.hasNormals |= n;
        frame.hasTangents |= t;
        // One moving delta is enough to keep the vertex, and then all three are stored: 1000
        // vertices of which 3 move give 3 records.
        if (!p && !n && !t)
            continue;
        BlendShapeVertex record;
        record.vertex = deltaVertices != nullptr ? deltaVertices[i] : Vector3f(0, 0, 0);
        record.normal = deltaNormals != nullptr ? deltaNormals[i] : Vector3f(0, 0, 0);
        record.tangent = deltaTangents != nullptr ? deltaTangents[i] : Vector3f(0, 0, 0);
        record.index = (uint32_t)i;
        vertices.push_back(record);
    }
    frame.vertexCount = (uint32_t)vertices.size() - frame.firstVertex;
}

void GetBlendShapeVertices(Vector3f* outVertices, Vector3f* outNormals, Vector3f* outTangents,
                           const dynamic_array<BlendShapeVertex>& vertices, const BlendShape& frame, int vertexCount)
{
    Vector3f* outputs[3] = { outVertices, outNormals, outTangents };
    // Records exist only for moved vertices, so the rest must be zeroed first; a run that lies
    // outside the array also leaves zeros.
    for (Vector3f* output : outputs)
        if (output != nullptr)
            for (int i = 0; i < vertexCount; ++i)
                output[i] = Vector3f(0, 0, 0);
    // Subtracting after the first test keeps the check from wrapping, as firstVertex + vertexCount
    // could in 32 bits.
    if (frame.firstVertex > vertices.size() || frame.vertexCount > vertices.size() - frame.firstVertex)
        return;
    for (uint32_t k = 0; k < frame.vertexCount; ++k)
    {
        const BlendShapeVertex& r = vertices[frame.firstVertex + k];
        if (r.index >= (uint32_t)vertexCount)
            continue;
        if (outVertices != nullptr)
            outVertices[r.index] = r.vertex;
        if (outNormals != nullptr && frame.hasNormals)
            outNormals[r.index] = r.normal;
        if (outTangents != nullptr && frame.hasTangents)
            outTangents[r.index] = r.tangent;
    }
}

void BlendShape::UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices)
{
    hasNormals = false;
    hasTangents = false;
    for (uint32_t k = 0; k < vertexCount && firstVertex + k < vertices.size(); ++k)
    {
        const BlendShapeVertex& r = vertices[firstVertex + k];
        hasNormals |= IsMoving(&r.normal, 0);
        hasTangents |= IsMoving(&r.tangent, 0);
    }
}

void InitializeChannel(const char* name, int frameIndex, int frameCount, BlendShapeChannel& channel)
{
    channel.name.assign(name, kMemDynamicArray);
    // The table is normally built at start-up; a channel named before that builds it here.
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    // Name and hash must change together, because animation curves find their channel by the hash.
    channel.nameHash = name != nullptr ? kinetra::processCRC32(name) : 0u;
    channel.frameIndex = frameIndex;
    channel.frameCount = frameCount;
}

const char* GetChannelName(const BlendShapeData& data, int index)
{
    if (index < 0 || (size_t)index >= data.channels.size())
        return "";
    return data.channels[index].name.c_str();
}

int GetChannelIndex(const BlendShapeData& data, const char* name)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (std::strcmp(data.channels[i].name.c_str(), name) == 0)
            return (int)i;
    return -1;
}

int GetChannelIndex(const BlendShapeData& data, uint32_t nameHash)
{
    for (size_t i = 0; i < data.channels.size(); ++i)
        if (data.channels[i].nameHash == nameHash)
            return (int)i;
    return -1;
}

void ApplyBlendShape(const BlendShape& frame, const dynamic_array<BlendShapeVertex>& vertices, float weight,
                     const SkinMeshInfo& info, uint8_t* destination)
{
    if (weight <= kBlendShapeWeightEpsilon)
        return;
    if (weight > 1.0f)
        weight = 1.0f;
    if (frame.firstVertex > vertices.size() || frame.vertexCount > vertices.size() - frame.firstVertex)
        return;
    const BlendShapeVertex* records = vertices.data() + frame.firstVertex;
    const int count = (int)frame.vertexCount;
    const bool normals = info.skinNormals && frame.hasNormals;
    // Tangents are applied only together with normals, which is why three instances of the
    // template are enough.
    const bool tangents = normals && info.skinTangents && frame.hasTangents;
    if (tangents)
        ApplyBlendShapeTmpl<true, true>(records, count, info.vertexCount, weight, info.normalOffset,
                                        info.tangentOffset, info.inStride, destination);
    else if (normals)
        ApplyBlendShapeTmpl<true, false>(records, count, info.vertexCount, weight, info.normalOffset,
                                         info.tangentOffset, info.inStride, destination);
    else
        ApplyBlendShapeTmpl<false, false>(records, count, info.vertexCount, weight, info.normalOffset,
                                          info.tangentOffset, info.inStride, destination);
}

void ApplyBlendShapes(const SkinMeshInfo& info, uint8_t* destination)
{
    // Deltas are added in place, so the destination has to hold the source vertices first; with no
    // blend shapes this copy is the whole result.
    if (info.vertexCount > 0)
        std::memcpy(destination, info.inVertices, (size_t)info.inStride * (size_t)info.vertexCount);
    if (info.blendshapes == nullptr || info.blendshapeWeights == nullptr)
        return;
    const BlendShapeData& data = *info.blendshapes;
    const int channelCount = (int)data.channels.size();
    const int count = info.blendshapeCount < channelCount ? info.blendshapeCount : channelCount;
    for (int c = 0; c < count; ++c)
    {
        const float w = info.blendshapeWeights[c];
        if (w <= kBlendShapeWeightEpsilon)
            continue;
        const BlendShapeChannel& channel = data.channels[c];
        const int f = channel.frameIndex;
        const int n = channel.frameCount;
        // Shapes and full weights share the same frame numbers, so the channel's run must fit in
        // both arrays; otherwise the channel is skipped.
        if (n <= 0 || f < 0 || (size_t)f + (size_t)n > data.shapes.size() || (size_t)f + (size_t)n > data.fullWeights.size())
            continue;
        const float* full = data.fullWeights.data();
        const float f0 = full[f];
        // Below the first frame's full weight that frame fades in from nothing: 25 of 100 applies
        // 0.25. A lone frame driven past its full weight, such as 150 of 100, is cut to 1 by
        // ApplyBlendShape.
        if (f0 > w || n == 1)
        {
            ApplyBlendShape(data.shapes[f], data.vertices, w / f0, info, destination);
            continue;
        }
        // Finds the neighbouring frames around w, relying on full weights that rise. With 25, 50,
        // 100 and w = 75, k ends at 1 and t is 0.5. Past the last frame k stays at n - 2: w = 120
        // gives t = 1.4, so the lower frame's -0.4 is skipped and the upper frame is cut to 1.
        int k = 0;
        while (k < n - 2 && !(w <= full[f + k + 1]))
            ++k;
        const int lo = f + k;
        const int hi = lo + 1;
        const float t = (w - full[lo]) / (full[hi] - full[lo]);
        ApplyBlendShape(data.shapes[lo], data.vertices, 1.0f - t, info, destination);
        ApplyBlendShape(data.shapes[hi], data.vertices, t, info, destination);
    }
}
