/*
 * Fills the vertex and index buffers of a canvas from its geometry instructions and then disposes
 * of the job's memory. UIGeometryJob waits for the preparing job, walks the valid instructions in
 * order and places each one at running vertex and index positions, so the instruction order fixes
 * the buffer layout. WriteVertices transforms and tints the vertices, and WriteIndices rebases the
 * indices onto the sub-batch. Mesh references, the instruction array, the shared block and the job
 * data are released at the end, even when there is no buffer to write to.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/UI/UIJobs.h"

namespace
{
/// Where one source channel lies: its first value and the step to the next.
struct SourceChannel
{
    const uint8_t* data;
    size_t stride;
};

// Adds up the stream's start, the channel's offset within a vertex and the skipped vertices: with
// stream offset 0, channel offset 12, stride 48 and firstVertex 10, data starts at byte 492. An
// absent channel yields null data, which makes WriteVertices use its default value.
SourceChannel LocateChannel(const VertexDataInfo& vertices, int channel, uint32_t firstVertex)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (info.dimension == 0 || vertices.GetDataPtr() == nullptr)
        return SourceChannel{nullptr, 0};
    const StreamInfo& stream = vertices.GetStream(info.stream);
    return SourceChannel{vertices.GetDataPtr() + stream.offset + info.offset + (size_t)firstVertex * stream.stride,
                         stream.stride};
}

uint8_t ColorToByte(float value)
{
    // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 becomes 128.
    return (uint8_t)(int)(value * 255.0f + 0.5f);
}

float ByteToChannel(uint8_t byte, bool linear)
{
    const float value = byte / 255.0f;
    return linear ? GammaToLinearSpace(value) : value;
}

// Applies only the upper 3x3 part, since directions must not pick up the translation.
void Transform3x3(const Matrix4x4f& m, float k, const float in[3], float out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = (m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2]) * k;
}

/// The vertex loop for one colour space and byte order.
template<bool kLinear, bool kSwizzle>
void WriteVertices(const UI::TransformGeometryInstruction& t, const VertexDataInfo& vertices, uint8_t* out)
{
    const SourceChannel position = LocateChannel(vertices, kShaderChannelVertex, t.firstVertex);
    const SourceChannel normal = LocateChannel(vertices, kShaderChannelNormal, t.firstVertex);
    const SourceChannel color = LocateChannel(vertices, kShaderChannelColor, t.firstVertex);
    const SourceChannel uv0 = LocateChannel(vertices, kShaderChannelTexCoord0, t.firstVertex);
    const SourceChannel uv1 = LocateChannel(vertices, kShaderChannelTexCoord1, t.firstVertex);
    const SourceChannel tangent = LocateChannel(vertices, kShaderChannelTangent, t.firstVertex);

    const Matrix4x4f& m = t.transform;
    const float axisLength = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
    // The length of the first matrix column is taken as the scale. Under a uniform scale of 2, k
    // is 0.5 and normals and tangents keep their length; a collapsed axis uses 1 to avoid dividing
    // by almost zero.
    const float k = axisLength > 1e-6f ? 1.0f / axisLength : 1.0f;
    // Channel positions in the source colour's bytes: red, green, blue, alpha.
    const int red = kSwizzle ? 2 : 0, blue = kSwizzle ? 0 : 2;

    // Each output vertex holds position at byte 0, normal at 12, colour at 24, two UV pairs at 28
    // and tangent at 44, ending at byte 60. These offsets must agree with kUIVertexStride and the
    // vertex declaration.
    for (uint32_t i = 0; i < t.vertexCount; ++i, out += UI::kUIVertexStride)
    {
        float p[3] = {0, 0, 0};
        if (position.data != nullptr)
            std::memcpy(p, position.data + i * position.stride, sizeof(p));
        float* outPosition = (float*)out;
        for (int row = 0; row < 3; ++row)
            outPosition[row] = m.Get(row, 0) * p[0] + m.Get(row, 1) * p[1] + m.Get(row, 2) * p[2] + m.Get(row, 3);

        float n[3] = {0, 0, -1};
        if (normal.data != nullptr)
            std::memcpy(n, normal.data + i * normal.stride, sizeof(n));
        Transform3x3(m, k, n, (float*)(out + 12));

        uint8_t source[4] = {255, 255, 255, 255};
        if (color.data != nullptr)
            std::memcpy(source, color.data + i * color.stride, 4);
        uint8_t* outColor = out + 24;
        outColor[red] = ColorToByte(ByteToChannel(source[red], kLinear) * t.color[0]);
        outColor[1] = ColorToByte(ByteToChannel(source[1], kLinear) * t.color[1]);
        outColor[blue] = ColorToByte(ByteToChannel(source[blue], kLinear) * t.color[2]);
        // Alpha is coverage rather than a colour, so it skips the gamma conversion.
        outColor[3] = ColorToByte(source[3] / 255.0f * t.color[3]);

        float uv[4] = {0, 0, 0, 0};
        if (uv0.data != nullptr)
            std::memcpy(uv, uv0.data + i * uv0.stride, 8);
        if (uv1.data != nullptr)
            std::memcpy(uv + 2, uv1.data + i * uv1.stride, 8);
        std::memcpy(out + 28, uv, sizeof(uv));

        float tan[4] = {1, 0, 0, -1};
        if (tangent.data != nullptr)
            std::memcpy(tan, tangent.data + i * tangent.stride, sizeof(tan));
        float* outTangent = (float*)(out + 44);
        Transform3x3(m, k, tan, outTangent);
        // The fourth component is a sign and not part of the direction, so it is neither rotated
        // nor scaled.
        outTangent[3] = tan[3];
    }
}

/// Copies t's indices rebased onto its sub-batch. Indices outside the
/// element's own vertices would draw other elements' vertices: such an
/// element gets degenerate triangles on its first vertex instead.
void WriteIndices(const UI::TransformGeometryInstruction& t, const SharedMeshData& mesh, uint32_t v, uint16_t* out)
{
    // Wraps modulo 65536 on purpose. With v = 100, firstVertex = 10 and base 60 the offset is 30,
    // so index 12 becomes 42; with v = 0, firstVertex = 40 and base 0 it is 65496, and index 45
    // wraps to 5.
    const uint16_t offset = (uint16_t)(v - t.firstVertex - t.subBatchBaseVertex);
    const size_t available = mesh.m_IndexBuffer.size();
    const bool inBuffer = (size_t)t.firstIndexByte + (size_t)t.indexCount * 2 <= available;
    bool inRange = inBuffer;
    // When the range does not fit, the pointer stays at the buffer's start and the loop below does
    // not read through it.
    const uint8_t* bytes = mesh.m_IndexBuffer.data() + (inBuffer ? t.firstIndexByte : 0);
    for (uint32_t j = 0; inRange && j < t.indexCount; ++j)
    {
        uint16_t index;
        std::memcpy(&index, bytes + 2 * j, 2);
        inRange = index >= t.firstVertex && index < t.firstVertex + t.vertexCount;
    }
    if (!inRange)
    {
        // The full index count is still written, so the elements that follow keep their places in
        // the index buffer.
        const uint16_t first = (uint16_t)(v - t.subBatchBaseVertex);
        for (uint32_t j = 0; j < t.indexCount; ++j)
            out[j] = first;
        return;
    }
    for (uint32_t j = 0; j < t.indexCount; ++j)
    {
        uint16_t index;
        std::memcpy(&index, bytes + 2 * j, 2);
        out[j] = (uint16_t)(index + offset);
    }
}
}

void UI::UIGeometryJob(UIGeometryJobData* data)
{
    // The preparing job must be finished before anything is read through shared.
    if (!data->prepareFence.IsEmpty())
        CompleteFenceInternal(data->prepareFence);
    BatchJobSharedData* shared = data->shared;
    TransformGeometryInstruction* instructions = shared->geometryInstructions;
    const uint32_t count = instructions != nullptr ? shared->renderableCount : 0;

    if (data->vertexData != nullptr && data->indexData != nullptr)
    {
        uint8_t* vertexOut = (uint8_t*)data->vertexData;
        uint16_t* indexOut = (uint16_t*)data->indexData;
        uint32_t v = 0, x = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const TransformGeometryInstruction& t = instructions[i];
            // Invalid instructions take up no space: v and x stay as they are.
            if (!t.isValid)
                continue;
            const VertexDataInfo& vertices = t.meshData->m_VertexData;
            uint8_t* out = vertexOut + (size_t)v * kUIVertexStride;
            // An element without positions, or reaching past the mesh's vertices, still occupies
            // its space as zeroed vertices, so v advances the same way and later elements are not
            // shifted.
            if (!vertices.HasChannel(kShaderChannelVertex) ||
                (size_t)(t.firstVertex + t.vertexCount) > (size_t)vertices.GetVertexCount())
                std::memset(out, 0, (size_t)t.vertexCount * kUIVertexStride);
            else if (data->isLinear)
                data->swizzleVertexColors ? WriteVertices<true, true>(t, vertices, out)
                                          : WriteVertices<true, false>(t, vertices, out);
            else
                data->swizzleVertexColors ? WriteVertices<false, true>(t, vertices, out)
                                          : WriteVertices<false, false>(t, vertices, out);
            WriteIndices(t, *t.meshData, v, indexOut + x);
            v += t.vertexCount;
            x += t.indexCount;
        }
    }

    // A separate loop, so that the references are dropped even if the buffers were null. It must
    // follow the writing loop, which reads the meshes.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (instructions[i].isValid && instructions[i].meshData != nullptr)
            instructions[i].meshData->Release();
    }
    if (instructions != nullptr)
        ORVEL_FREE(kMemTempJobAlloc, instructions);
    ORVEL_FREE(kMemTempJobAlloc, shared);
    // Freed last, because the pointers to the other blocks were reached through it; the caller
    // must not use data once the job has run.
    ORVEL_FREE(kMemTempJobAlloc, data);
}
