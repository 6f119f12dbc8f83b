/*
 * Merges the vertices and triangles of several meshes into one target in two passes. The vertex
 * pass measures the usable inputs, settles one common channel layout, clears the target and writes
 * the inputs' vertices one after another. The index pass then adds each input's first vertex to
 * its triangle indices. Both passes skip inputs by the same test and step by the whole vertex
 * count of each input, so without explicit offsets they must get the same inputs in the same
 * order, vertices first. CombineMeshes filters its inputs and runs both; static batching calls
 * them one at a time.
 */
#include "Runtime/Meshes/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Serves both as the tolerance for classifying a transform and as the shortest length
// NormalizeOrZero still divides by.
const float kTransformEpsilon = 0.00001f;
const int kTexCoordChannelCount = 4;

// Declared ahead because CombineMeshes, which stands before the definition, calls it with a flag
// that the static batching entry does not pass.
void CombineIndices(const CombineInstances& inputs, Mesh& target, bool mergeSubMeshes, bool useVertexOffsets,
                    int indexFlags);

// The mask bit of a channel, which must be in 0 to 31 for the shift to be defined.
inline uint32_t Bit(int channel)
{
    return 1u << channel;
}

// instanceID stays 0 for a null input, where there is no object to point the log entry at.
void Warning(const std::string& message, int instanceID = 0)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

// Compared exactly, since only the untouched default of CombineInstance has to count as "no
// scale-offset"; a value that is nearly identity is simply applied.
bool IsIdentityScaleOffset(const Vector4f& so)
{
    return so.x == 1.0f && so.y == 1.0f && so.z == 0.0f && so.w == 0.0f;
}

// Relies on the texture coordinate channels having consecutive values.
int TexCoordChannel(int k)
{
    return kShaderChannelTexCoord0 + k;
}

/// The mesh a channel of the input comes from: the additional streams when they have it.
const Mesh& ChannelSource(const CombineInstance& input, int channel)
{
    if (input.additionalVertexStreams != nullptr && input.additionalVertexStreams->GetVertexData().HasChannel(
                                                        (ShaderChannel)channel))
        return *input.additionalVertexStreams;
    return *input.mesh;
}

// True when either the additional streams or the mesh itself has the channel, because
// ChannelSource falls back to the mesh.
bool SourceHas(const CombineInstance& input, int channel)
{
    return ChannelSource(input, channel).GetVertexData().HasChannel((ShaderChannel)channel);
}

// Taken from the mesh even for channels read from the additional streams; IsCombineInstanceUsable
// makes sure that both counts are equal.
uint32_t VertexCountOf(const CombineInstance& input)
{
    return input.mesh->GetVertexData().GetVertexCount();
}

// Weights without bind poses, or bind poses without weights, do not make the combined mesh
// skinned.
bool IsSkinned(const Mesh& mesh)
{
    return !mesh.GetSharedData().m_Skin.empty() && !mesh.GetSharedData().m_BindPose.empty();
}

/// Writes count values of T to a channel of data, from vertex first on.
template<class T>
void WriteChannel(VertexData& data, int channel, uint32_t first, const T* values, size_t count)
{
    // A channel the target does not have gives a null pointer, and the values are dropped.
    uint8_t* base = data.GetChannelPointer(channel);
    if (base == nullptr)
        return;
    const unsigned stride = data.GetChannelStride(channel);
    // Channels may be interleaved, so each value goes to its own stride step. Exactly sizeof(T)
    // bytes are written there, so T must match the channel's format in the target.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(base + (first + i) * stride, &values[i], sizeof(T));
}

/// The 3x3 part of the transform for directions, with the uniform scale taken out.
Matrix3x3f DirectionMatrix(const Matrix4x4f& transform, TransformType type)
{
    Matrix3x3f m(transform);
    if (type == kUniformScaleTransform)
    {
        // With a uniform scale of 2 the matrix turns (0, 1, 0) into (0, 2, 0); multiplying by 0.5
        // brings it back to unit length without a square root per vertex. A non-uniform scale
        // stays in the matrix, and the caller has to normalize.
        const float inverse = 1.0f / ComputeUniformScale(transform);
        m.Scale(Vector3f(inverse, inverse, inverse));
    }
    return m;
}

// A vector that the transform has collapsed to almost nothing becomes zero instead of being
// divided by a length near 0, which would give huge or non-finite components.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kTransformEpsilon ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Copies the positions to scratch and transforms them there, so the source mesh is never modified.
// The vertices begin at first in the target; scratch is reused from input to input to save
// allocations.
void WritePositions(const CombineInstance& input, bool useMatrices, uint32_t first, VertexData& out,
                    dynamic_array<Vector3f>& scratch)
{
    const Mesh& source = ChannelSource(input, kShaderChannelVertex);
    const uint32_t n = VertexCountOf(input);
    scratch.resize_uninitialized(n);
    source.ExtractVertexArray(scratch.data());
    if (useMatrices)
        TransformPoints3x4(input.transform, scratch.data(), scratch.data(), (int)n);
    WriteChannel(out, kShaderChannelVertex, first, scratch.data(), n);
}

// Fills the input's range of normals even when it has none, because another input may have brought
// the channel into the target and the resized vertices must not stay unwritten.
void WriteNormals(const CombineInstance& input, bool useMatrices, uint32_t first, VertexData& out,
                  dynamic_array<Vector3f>& scratch)
{
    const uint32_t n = VertexCountOf(input);
    scratch.resize_uninitialized(n);
    if (!SourceHas(input, kShaderChannelNormal))
    {
        std::fill(scratch.begin(), scratch.end(), Vector3f(0.0f, 1.0f, 0.0f));
    }
    else
    {
        ChannelSource(input, kShaderChannelNormal).ExtractNormalArray(scratch.data());
        if (useMatrices)
        {
            const TransformType type = ComputeTransformType(input.transform, kTransformEpsilon);
            if (type == kNonUniformScaleTransform)
            {
                // Under a non-uniform scale normals need the inverse transpose to stay
                // perpendicular to the surface. With scale (2, 1, 1), normal (1, 1, 0) becomes
                // (0.5, 1, 0), still at right angles to the surface direction (1, -1, 0), which
                // becomes (2, -1, 0). The result is not of unit length, hence the normalization.
                Matrix3x3f m(input.transform);
                m.InvertTranspose();
                for (Vector3f& normal : scratch)
                    normal = NormalizeOrZero(m.MultiplyVector3(normal));
            }
            else
            {
                const Matrix3x3f m = DirectionMatrix(input.transform, type);
                for (Vector3f& normal : scratch)
                    normal = m.MultiplyVector3(normal);
            }
        }
    }
    WriteChannel(out, kShaderChannelNormal, first, scratch.data(), n);
}

// Works like WriteNormals, but uses the plain matrix for every kind of transform: tangents lie in
// the surface and move with it, so no inverse transpose is needed.
void WriteTangents(const CombineInstance& input, bool useMatrices, uint32_t first, VertexData& out,
                   dynamic_array<Vector4f>& scratch)
{
    const uint32_t n = VertexCountOf(input);
    scratch.resize_uninitialized(n);
    if (!SourceHas(input, kShaderChannelTangent))
    {
        std::fill(scratch.begin(), scratch.end(), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    }
    else
    {
        ChannelSource(input, kShaderChannelTangent).ExtractTangentArray(scratch.data());
        if (useMatrices)
        {
            const TransformType type = ComputeTransformType(input.transform, kTransformEpsilon);
            const Matrix3x3f m = DirectionMatrix(input.transform, type);
            for (Vector4f& tangent : scratch)
            {
                Vector3f xyz = m.MultiplyVector3(Vector3f(tangent.x, tangent.y, tangent.z));
                if (type == kNonUniformScaleTransform)
                    xyz = NormalizeOrZero(xyz);
                // w is a sign by convention, not part of the direction, so it bypasses the matrix.
                tangent = Vector4f(xyz, tangent.w);
            }
        }
    }
    WriteChannel(out, kShaderChannelTangent, first, scratch.data(), n);
}

/// Texture coordinates k of one input, D floats a vertex, with the channel's scale-offset.
void WriteTexCoords(const CombineInstance& input, int k, int dimension, uint32_t first, VertexData& out)
{
    const int channel = TexCoordChannel(k);
    uint8_t* base = out.GetChannelPointer(channel);
    if (base == nullptr)
        return;
    const unsigned stride = out.GetChannelStride(channel);
    const uint32_t n = VertexCountOf(input);

    // The highest channel at or below k that the source has; channel 0 when none.
    int copy = 0;
    // An input lacking channel k supplies its nearest lower one: with channels 0 and 1 present, k
    // = 3 copies channel 1.
    for (int c = k; c >= 0; --c)
    {
        if (SourceHas(input, TexCoordChannel(c)))
        {
            copy = c;
            break;
        }
    }
    const int copyChannel = TexCoordChannel(copy);
    // Reached without any channel from k down to 0; the range is zeroed so that it holds defined
    // values.
    if (!SourceHas(input, copyChannel))
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memset(base + (first + i) * stride, 0, sizeof(float) * (size_t)dimension);
        return;
    }
    const VertexData& source = ChannelSource(input, copyChannel).GetVertexData();
    const ChannelInfo& info = source.GetChannel(copyChannel);
    if (info.format == kChannelFormatFloat)
    {
        const uint8_t* from = source.GetChannelPointer(copyChannel);
        const unsigned fromStride = source.GetChannelStride(copyChannel);
        // A source narrower than the target is padded: 2 floats going into 4 are copied and
        // followed by two zeros.
        const int copied = std::min<int>(info.dimension, dimension);
        for (uint32_t i = 0; i < n; ++i)
        {
            float* to = reinterpret_cast<float*>(base + (first + i) * stride);
            std::memcpy(to, from + (size_t)i * fromStride, sizeof(float) * (size_t)copied);
            for (int d = copied; d < dimension; ++d)
                to[d] = 0.0f;
        }
    }

    // Chosen by the target channel k, not by the channel copied from, so channel 0 copied into
    // channel 1 still gets the lightmap scale-offset. Channels 0 and 3 are never scaled.
    const Vector4f* scaleOffset = k == 1 ? &input.lightmapScaleOffset
                                  : k == 2 ? &input.realtimeLightmapScaleOffset
                                           : nullptr;
    // Applied in place to the copy in the target. Scale (0.5, 0.5) with offset (0.25, 0) takes (1,
    // 1) to (0.75, 0.5).
    if (dimension == 2 && scaleOffset != nullptr && !IsIdentityScaleOffset(*scaleOffset))
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            float* uv = reinterpret_cast<float*>(base + (first + i) * stride);
            uv[0] = uv[0] * scaleOffset->x + scaleOffset->z;
            uv[1] = uv[1] * scaleOffset->y + scaleOffset->w;
        }
    }
}

// Inputs without colors get opaque white, which leaves a shader's color unchanged when multiplied
// in.
void WriteColors(const CombineInstance& input, uint32_t first, VertexData& out, dynamic_array<ColorRGBA32>& scratch)
{
    const uint32_t n = VertexCountOf(input);
    scratch.resize_uninitialized(n);
    if (!SourceHas(input, kShaderChannelColor))
        std::fill(scratch.begin(), scratch.end(), ColorRGBA32(255, 255, 255, 255));
    else
        ChannelSource(input, kShaderChannelColor).ExtractColorArray(scratch.data());
    WriteChannel(out, kShaderChannelColor, first, scratch.data(), n);
}

/// The number of indices the sub-mesh gives as a triangle list, or its index count when larger.
size_t SubMeshIndexCapacity(const Mesh& mesh, int subMeshIndex)
{
    const SubMesh& sub = mesh.GetSubMeshFast((unsigned)subMeshIndex);
    size_t triangles = sub.indexCount;
    // A strip of 10 indices gives 8 triangles, so 24 indices; fewer than 3 give none. The test
    // also keeps the unsigned subtraction from wrapping.
    if (sub.topology == kPrimitiveTriangleStrip)
        triangles = sub.indexCount >= 3 ? (size_t)(sub.indexCount - 2) * 3 : 0;
    else if (sub.topology == kPrimitiveQuads)
        triangles = (size_t)(sub.indexCount / 4) * 6;
    return std::max<size_t>(sub.indexCount, triangles);
}
}

// The one filter of both passes; changing what it accepts changes vertex ranges and index bases
// together. It does not look at script access, which only CombineMeshes checks.
bool IsCombineInstanceUsable(const CombineInstance& input)
{
    if (input.mesh == nullptr)
        return false;
    const VertexData& data = input.mesh->GetVertexData();
    if (data.GetDataPtr() == nullptr || data.GetVertexCount() == 0)
        return false;
    // The sign is tested first, so the cast to unsigned cannot change the value.
    if (input.subMeshIndex < 0 || (unsigned)input.subMeshIndex >= input.mesh->GetSubMeshCount())
        return false;
    return input.additionalVertexStreams == nullptr ||
           input.additionalVertexStreams->GetVertexData().GetVertexCount() == data.GetVertexCount();
}

void CombineMeshes(const CombineInstances& inputs, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.CanAccessFromScript())
    {
        ErrorStringObject(Format("Cannot combine into mesh that does not allow access: %s", target.GetName()),
                          target.GetInstanceID());
        return;
    }
    // Only accepted inputs reach the passes, so sub-meshes are numbered without gaps: if input 1
    // of 0, 1, 2 is null, input 2 becomes sub-mesh 1.
    CombineInstances accepted;
    accepted.reserve(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const CombineInstance& input = inputs[i];
        Mesh* mesh = input.mesh;
        if (mesh == nullptr)
        {
            Warning(Format("Combine mesh instance %zu is null.", i));
            continue;
        }
        // The vertex pass clears the target before it reads the inputs, so a target that is also
        // an input would lose its data. The whole combine stops here, with nothing written yet.
        if (mesh == &target)
        {
            ErrorStringObject(
                Format("Cannot combine into a mesh that is also in the CombineInstances input: %s", target.GetName()),
                target.GetInstanceID());
            return;
        }
        if (input.subMeshIndex < 0 || (unsigned)input.subMeshIndex >= mesh->GetSubMeshCount())
        {
            Warning(Format("Submesh index %d is invalid for mesh %s.", input.subMeshIndex, mesh->GetName()),
                    mesh->GetInstanceID());
            continue;
        }
        if (!mesh->CanAccessFromScript())
        {
            Warning(Format("Cannot combine mesh that does not allow access: %s", mesh->GetName()),
                    mesh->GetInstanceID());
            continue;
        }
        // Empty meshes add nothing and are passed over without a warning.
        if (mesh->GetVertexData().GetVertexCount() == 0)
            continue;
        // After the checks above, what is left to fail is a missing vertex data pointer or
        // additional streams with a different vertex count.
        if (!IsCombineInstanceUsable(input))
        {
            Warning(Format("Cannot combine mesh: %s", mesh->GetName()), mesh->GetInstanceID());
            continue;
        }
        accepted.push_back(input);
    }
    // A refusal has already been logged and has left the target as it was.
    if (!CombineMeshVerticesForStaticBatching(accepted, target.GetName(), target, useMatrices))
        return;
    // The bounds of the whole mesh and of every sub-mesh come once, after the indices.
    CombineIndices(accepted, target, mergeSubMeshes, false, Mesh::kDontCalculateBounds);
    target.RecalculateBounds();
    target.UpdateVertexFormat();
}

// Runs over the inputs twice: once to measure, once to write. Without any usable input the target
// ends up cleared with no vertices, and the result is still true.
bool CombineMeshVerticesForStaticBatching(const CombineInstances& inputs, const std::string& name, Mesh& target,
                                          bool useMatrices)
{
    // Vertex count, channels, texture-coordinate dimensions and skinning of the usable inputs.
    size_t vertexCount = 0;
    // Positions are always present; other channels join as soon as one input has them, and inputs
    // without them get default values.
    uint32_t mask = Bit(kShaderChannelVertex);
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    int largest[kTexCoordChannelCount] = {0, 0, 0, 0};
    bool skinned = false;
    size_t bindPoseCount = 0;
    const Mesh* first = nullptr;
    for (const CombineInstance& input : inputs)
    {
        if (!IsCombineInstanceUsable(input))
            continue;
        if (first == nullptr)
            first = input.mesh;
        vertexCount += VertexCountOf(input);
        mask |= input.mesh->GetVertexData().GetChannelMask();
        if (input.additionalVertexStreams != nullptr)
            mask |= input.additionalVertexStreams->GetVertexData().GetChannelMask();
        int dimensions[kTexCoordChannelCount] = {0, 0, 0, 0};
        for (int k = 0; k < kTexCoordChannelCount; ++k)
        {
            const int channel = TexCoordChannel(k);
            if (SourceHas(input, channel))
                dimensions[k] = ChannelSource(input, channel).GetVertexData().GetChannel(channel).dimension;
        }
        // A scale-offset on an input without that channel needs a place for its result, so the
        // channel is requested here and WriteTexCoords later fills it with a scaled copy of a
        // lower one.
        if (dimensions[0] != 0)
        {
            if (dimensions[1] == 0 && !IsIdentityScaleOffset(input.lightmapScaleOffset))
            {
                mask |= Bit(kShaderChannelTexCoord1);
                dimensions[1] = dimensions[0];
            }
            if (dimensions[2] == 0 && !IsIdentityScaleOffset(input.realtimeLightmapScaleOffset))
            {
                mask |= Bit(kShaderChannelTexCoord2);
                dimensions[2] = dimensions[0];
            }
        }
        for (int k = 0; k < kTexCoordChannelCount; ++k)
            largest[k] = std::max(largest[k], dimensions[k]);
        if (IsSkinned(*input.mesh))
            skinned = true;
        bindPoseCount += input.mesh->GetSharedData().m_BindPose.size();
    }
    // At the limit of 65535 vertices the highest index is 65534, so 0xFFFF never names a merged
    // vertex.
    if (vertexCount > kMaxCombinedVertexCount)
    {
        ErrorStringObject(Format("Cannot combine meshes into %s: %zu vertices are more than the %zu that 16-bit "
                                 "indices can address.",
                                 target.GetName(), vertexCount, kMaxCombinedVertexCount),
                          target.GetInstanceID());
        return false;
    }
    for (int k = 0; k < kTexCoordChannelCount; ++k)
    {
        if (largest[k] != 0)
            layout.channels[TexCoordChannel(k)].dimension = (uint8_t)largest[k];
    }
    // Makes each channel at least as wide as the one before it, so a copy from a lower channel
    // fits whole: if channel 0 has 4 floats and channel 1 has 2, channel 1 grows to 4.
    for (int k = 1; k < kTexCoordChannelCount; ++k)
    {
        ChannelFormatDimension& channel = layout.channels[TexCoordChannel(k)];
        channel.dimension = std::max(channel.dimension, layout.channels[TexCoordChannel(k - 1)].dimension);
    }

    // The first change to the target; every refusal must come before it.
    target.Clear(true);
    target.ResizeVertices(vertexCount, mask, mask, layout);
    target.SetName(name.c_str());
    SharedMeshData& data = target.GetWritableSharedData();
    VertexData& out = data.m_VertexData;
    // One skinned input is enough to give every combined vertex an influence. Bind poses and bone
    // name hashes are sized alike and stay parallel.
    if (skinned)
    {
        data.m_Skin.resize_initialized(vertexCount, BoneInfluence());
        data.m_BindPose.resize_initialized(bindPoseCount, Matrix4x4f());
        target.GetBoneNameHashes().resize_initialized(bindPoseCount, 0u);
    }

    dynamic_array<Vector3f> vectors(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    // Read back from the resized target, so the writers below run just for channels it really has.
    const uint32_t channels = out.GetChannelMask();
    uint32_t firstVertex = 0;
    size_t firstBindPose = 0;
    for (const CombineInstance& input : inputs)
    {
        if (!IsCombineInstanceUsable(input))
            continue;
        WritePositions(input, useMatrices, firstVertex, out, vectors);
        if (channels & Bit(kShaderChannelNormal))
            WriteNormals(input, useMatrices, firstVertex, out, vectors);
        if (channels & Bit(kShaderChannelTangent))
            WriteTangents(input, useMatrices, firstVertex, out, tangents);
        for (int k = 0; k < kTexCoordChannelCount; ++k)
        {
            if (channels & Bit(TexCoordChannel(k)))
                WriteTexCoords(input, k, out.GetChannel(TexCoordChannel(k)).dimension, firstVertex, out);
        }
        if (channels & Bit(kShaderChannelColor))
            WriteColors(input, firstVertex, out, colors);

        if (skinned)
        {
            const MeshSkinningData& skin = input.mesh->GetSharedData();
            const uint32_t n = VertexCountOf(input);
            for (uint32_t i = 0; i < n; ++i)
            {
                BoneInfluence influence;
                if (!skin.m_Skin.empty())
                {
                    influence = skin.m_Skin[i];
                    // Bone indices are relative to the input's own bind poses and must move with
                    // them: after an input with 3 bind poses, bone 1 of the next becomes bone 4.
                    // Vertices of an input without weights keep a default influence.
                    for (int b = 0; b < 4; ++b)
                        influence.boneIndex[b] += (int32_t)firstBindPose;
                }
                data.m_Skin[firstVertex + i] = influence;
            }
            const size_t poses = skin.m_BindPose.size();
            const dynamic_array<uint32_t>& hashes = input.mesh->GetBoneNameHashes();
            for (size_t p = 0; p < poses; ++p)
            {
                data.m_BindPose[firstBindPose + p] = skin.m_BindPose[p];
                // Hashes that do not pair up one to one with the bind poses are replaced by 0
                // rather than read out of step.
                target.GetBoneNameHashes()[firstBindPose + p] = hashes.size() == poses ? hashes[p] : 0u;
            }
            firstBindPose += poses;
        }
        firstVertex += VertexCountOf(input);
    }
    if (channels & Bit(kShaderChannelColor))
        target.SwizzleVertexColorsIfNeeded(true);
    // The combined mesh has one root bone, so the first usable input decides, whether it is
    // skinned itself or not.
    if (skinned && first != nullptr)
        target.SetRootBoneNameHash(first->GetRootBoneNameHash());
    target.SetChannelsDirty(channels, false);
    return true;
}

// input.mesh must not be null, and out needs room for the sub-mesh as a triangle list, which
// SubMeshIndexCapacity gives. An invalid sub-mesh returns 0 and leaves vertexBase alone.
size_t ExtractMeshIndices(dynamic_array<uint32_t>& scratch, const CombineInstance& input, bool useVertexOffset,
                          uint32_t& vertexBase, uint16_t* out)
{
    scratch.clear();
    const Mesh& mesh = *input.mesh;
    if (input.subMeshIndex < 0 || (unsigned)input.subMeshIndex >= mesh.GetSubMeshCount())
        return 0;
    const uint32_t base = useVertexOffset ? input.vertexOffset : vertexBase;
    // Grows by the whole mesh, not just the sub-mesh, because the vertex pass copies all vertices.
    // With meshes of 100 and 50 vertices the bases are 0 and 100, so index 7 of the second becomes
    // 107.
    vertexBase += mesh.GetVertexData().GetVertexCount();
    mesh.GetTriangles(scratch, (unsigned)input.subMeshIndex);
    const size_t count = scratch.size();
    // Scale (-1, 1, 1) has determinant -1 and flips the facing of triangles. Reading 0 1 2 3 4 5
    // backwards gives 5 4 3 and 2 1 0: the same triangles, each wound the other way.
    if (Matrix3x3f(input.transform).GetDeterminant() >= 0.0f)
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = (uint16_t)(scratch[i] + base);
    }
    else
    {
        // A mirroring transform: the reversed order turns every triangle's winding back.
        for (size_t i = 0; i < count; ++i)
            out[i] = (uint16_t)(scratch[count - 1 - i] + base);
    }
    return count;
}

namespace
{
/// The index pass; indexFlags go to every SetIndicesComplex call (16-bit indices always).
void CombineIndices(const CombineInstances& inputs, Mesh& target, bool mergeSubMeshes, bool useVertexOffsets,
                    int indexFlags)
{
    size_t capacity = 0;
    for (const CombineInstance& input : inputs)
    {
        if (!IsCombineInstanceUsable(input))
            continue;
        const size_t count = SubMeshIndexCapacity(*input.mesh, input.subMeshIndex);
        // Merging collects all triangles in the buffer before one upload, so the sizes add up;
        // otherwise the buffer is refilled for each input and the largest is enough.
        capacity = mergeSubMeshes ? capacity + count : std::max(capacity, count);
    }
    dynamic_array<uint16_t> buffer(kMemTempAlloc);
    // The extra element keeps the buffer non-empty, so data() has an element to point at even
    // without usable inputs.
    buffer.resize_uninitialized(capacity + 1);
    dynamic_array<uint32_t> scratch(kMemTempAlloc);
    uint32_t vertexBase = 0;
    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1);
        size_t total = 0;
        for (const CombineInstance& input : inputs)
        {
            if (IsCombineInstanceUsable(input))
                total += ExtractMeshIndices(scratch, input, useVertexOffsets, vertexBase, buffer.data() + total);
        }
        target.SetIndicesComplex(buffer.data(), (unsigned)total, 0, kPrimitiveTriangles,
                                 indexFlags | Mesh::k16BitIndices);
        return;
    }
    // An unusable input keeps its empty sub-mesh, so sub-mesh i always belongs to inputs[i].
    target.SetSubMeshCount((unsigned)inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        if (!IsCombineInstanceUsable(inputs[i]))
            continue;
        const size_t count = ExtractMeshIndices(scratch, inputs[i], useVertexOffsets, vertexBase, buffer.data());
        target.SetIndicesComplex(buffer.data(), (unsigned)count, (unsigned)i, kPrimitiveTriangles,
                                 indexFlags | Mesh::k16BitIndices);
    }
}
}

// With useVertexOffsets each input's vertexOffset must already hold its first vertex in target;
// otherwise the bases are counted up in input order. Unlike CombineMeshes, this passes no
// kDontCalculateBounds.
void CombineMeshIndicesForStaticBatching(const CombineInstances& inputs, Mesh& target, bool mergeSubMeshes,
                                         bool useVertexOffsets)
{
    CombineIndices(inputs, target, mergeSubMeshes, useVertexOffsets, 0);
}
