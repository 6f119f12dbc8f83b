// Reading and changing a mesh's geometry: vertex channels, indices and
// sub-meshes, skin and bounds. Every change makes the payload private first,
// sets the dirty bits of the next upload and tells the mesh's users.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/CalculateNormals.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/MessageIdentifier.h"

namespace
{
// Channel masks hold one bit per ShaderChannel value, so a set of channels can be joined, tested
// or removed with plain bit operations.
inline uint32_t ChannelBit(int channel)
{
    return 1u << channel;
}

// Starts from the default layout and replaces the entry of one channel. Callers pass it to Resize
// with only that channel's bit, so the default entries for the other channels just fill the table.
VertexChannelsLayout LayoutWith(ShaderChannel channel, ChannelFormatDimension format)
{
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[channel] = format;
    return layout;
}

// kSize is a compile-time constant, so the memcpy can become a few plain moves. Going through
// memcpy also means neither pointer has to be aligned for the element type.
template <size_t kSize>
void CopyStridedFixed(uint8_t* dst, unsigned stride, const uint8_t* src, size_t count)
{
    for (size_t i = 0; i < count; ++i, dst += stride, src += kSize)
        memcpy(dst, src, kSize);
}

/// Copies count packed elements of size bytes to dst, one every stride bytes;
/// the usual element sizes as fixed-size copies the compiler inlines, a
/// packed channel in one copy.
void CopyStrided(uint8_t* dst, unsigned stride, const uint8_t* src, size_t size, size_t count)
{
    // A channel pointer can be null, for instance when there is no vertex storage, so that case
    // copies nothing and is not an error.
    if (dst == nullptr || count == 0)
        return;
    // With stride equal to size there are no gaps between elements. Positions of 12 bytes alone in
    // a stream take this path; the same positions in a 24-byte vertex go through the 12-byte case
    // below.
    if (stride == size)
    {
        memcpy(dst, src, size * count);
        return;
    }
    switch (size)
    {
        case 4: return CopyStridedFixed<4>(dst, stride, src, count);
        case 8: return CopyStridedFixed<8>(dst, stride, src, count);
        case 12: return CopyStridedFixed<12>(dst, stride, src, count);
        case 16: return CopyStridedFixed<16>(dst, stride, src, count);
        default:
            for (size_t i = 0; i < count; ++i, dst += stride, src += size)
                memcpy(dst, src, size);
    }
}

// Swaps bytes 0 and 2 of each vertex colour in place and leaves green and alpha alone. It is its
// own inverse, so it serves both to swizzle and to unswizzle; kColorsSwizzled is the only record
// of which order the bytes are in. It expects a channel of byte colours, which callers ensure
// beforehand.
void SwapRedBlue(VertexData& data)
{
    uint8_t* p = data.GetChannelPointer(kShaderChannelColor);
    if (p == nullptr)
        return;
    const unsigned stride = data.GetChannelStride(kShaderChannelColor);
    for (uint32_t i = 0; i < data.GetVertexCount(); ++i, p += stride)
    {
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}
}

// ----------------------------------------------------------------------------
// Vertex layout

VertexStreamsLayout Mesh::CalculateStreamsLayout() const
{
    // Skin weights or blend shape channels select the fixed skinned split, whatever layout the
    // vertex data has now. SetBoneWeights relies on this when it calls UpdateVertexFormat.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
        return VertexLayouts::kVertexStreamsSkinnedHotColdSplit;
    VertexStreamsLayout layout = m_SharedData->m_VertexData.GetStreamsLayout();
    // Stream 0 takes whatever streams 1 to 3 do not claim, so a channel that is about to be added
    // already has a stream. If the other streams hold only 0x08, stream 0 gets 0xF7.
    layout.channelMasks[0] = 0xFFu & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

// channels is the complete set wanted afterwards, not an addition: a present channel that is
// missing from the mask is removed.
void Mesh::ResizeVertices(size_t vertexCount, uint32_t channels)
{
    ResizeVertices(vertexCount, channels, 0, VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout());
}

void Mesh::ResizeVertices(size_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                          const VertexChannelsLayout& layout)
{
    ResizeVertices(vertexCount, channels, reformatChannels, layout, CalculateStreamsLayout());
}

// The other forms end up here. reformatChannels names channels to be written anew in the format
// given by layout, even when they are already present; a present channel outside that mask is not
// passed to Resize as an addition.
void Mesh::ResizeVertices(size_t vertexCount, uint32_t channels, uint32_t reformatChannels,
                          const VertexChannelsLayout& layout, const VertexStreamsLayout& streams)
{
    const VertexData& current = m_SharedData->m_VertexData;
    const uint32_t present = current.GetChannelMask();
    // With present 0b011, channels 0b101 and nothing to reformat, add becomes 0b100 and remove
    // 0b010. A reformatted channel goes into add although it is present, which is how Resize
    // learns of the new format.
    const uint32_t add = (channels & ~present) | reformatChannels;
    const uint32_t remove = present & ~channels;
    // Leaving before GetWritableSharedData means a call that changes nothing does not give this
    // mesh its own copy of a shared payload. Only count and masks are compared, so a different
    // streams layout alone does not get past this line.
    if (vertexCount == current.GetVertexCount() && add == 0 && remove == 0)
        return;
    SharedMeshData& data = GetWritableSharedData();
    // The swizzle flag has meaning only for byte colours. When the colour channel is about to be
    // turned into another format, its bytes must be back in red, green, blue order first, or the
    // conversion would carry red and blue over exchanged.
    if ((present & add & ChannelBit(kShaderChannelColor)) != 0 &&
        layout.channels[kShaderChannelColor].format != kChannelFormatColor)
        UnswizzleVertexColors(true);
    data.m_VertexData.Resize(vertexCount, add, remove, streams, layout);
    // A skinned mesh keeps exactly one influence per vertex, so the skin follows the vertex count;
    // added vertices get a default BoneInfluence.
    if (!data.m_Skin.empty())
        data.m_Skin.resize_initialized(vertexCount, BoneInfluence());
    m_StateFlags |= kVerticesDirty;
}

// Works on the vertex data directly and sets no dirty bit and sends no message. SetChannelsDirty
// does both, once the caller has filled the channel. The same holds for CreateCustomFormatChannel
// and RemoveChannel.
void Mesh::CreateDefaultFormatChannel(ShaderChannel channel)
{
    GetWritableSharedData().m_VertexData.Resize(GetVertexData().GetVertexCount(), ChannelBit(channel), 0,
                                                CalculateStreamsLayout(), VertexLayouts::kVertexChannelsDefault);
}

void Mesh::CreateCustomFormatChannel(ShaderChannel channel, VertexChannelFormat format, int dimension)
{
    const VertexChannelsLayout layout = LayoutWith(channel, ChannelFormatDimension{(uint8_t)format, (uint8_t)dimension});
    GetWritableSharedData().m_VertexData.Resize(GetVertexData().GetVertexCount(), ChannelBit(channel), 0,
                                                CalculateStreamsLayout(), layout);
}

void Mesh::RemoveChannel(ShaderChannel channel)
{
    GetWritableSharedData().m_VertexData.Resize(GetVertexData().GetVertexCount(), 0, ChannelBit(channel),
                                                CalculateStreamsLayout(), VertexLayouts::kVertexChannelsDefault);
}

void Mesh::InitChannelsToDefaultValues(unsigned firstVertex, unsigned vertexCount, uint32_t channels)
{
    ClearVertexDataChannels(firstVertex, vertexCount, channels, GetWritableSharedData().m_VertexData);
}

// Drops what was derived from the geometry: the collision mesh and the cached bone bounds. Index
// changes come through here too, because collision data depends on the triangles as well as on the
// positions.
void Mesh::PositionsChanged()
{
    m_CollisionMesh.VertexDataHasChanged();
    m_CachedBonesAABB.clear_dealloc();
}

// The closing step for code that wrote channels or indices directly. The users are told even when
// channels is 0 and indices is false.
void Mesh::SetChannelsDirty(uint32_t channels, bool indices)
{
    if (channels != 0)
        m_StateFlags |= kVerticesDirty;
    if (indices)
        m_StateFlags |= kIndicesDirty;
    if ((channels & ChannelBit(kShaderChannelVertex)) != 0 || indices)
        PositionsChanged();
    NotifyObjectUsers(kDidModifyMesh);
}

// ----------------------------------------------------------------------------
// Vertex channels

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (count >= kMeshMaxVertexCount)
    {
        // The limit is what 16-bit indices reach (65535 vertices); the message
        // names the rounder figure games have always been told.
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    const uint32_t oldCount = GetVertexData().GetVertexCount();
    // Shrinking is allowed only while the stored indices still fit, and the null argument makes
    // ValidateVertexCount scan the mesh's own index buffer. With an index 99 in use, 50 positions
    // are refused. Growing cannot put an index out of range, so it skips the scan.
    if (count < oldCount && !ValidateVertexCount((unsigned)count, nullptr, 0))
    {
        ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced "
                          "by the triangles array.",
                          GetInstanceID());
        return;
    }
    SharedMeshData& data = GetWritableSharedData();
    const bool countChanged = count != oldCount;
    if (countChanged)
    {
        // The mask is taken before the resize, so it names the channels that already held data.
        // Positions are left out because the copy below overwrites them completely.
        const uint32_t others = data.m_VertexData.GetChannelMask() & ~ChannelBit(kShaderChannelVertex);
        ResizeVertices(count, data.m_VertexData.GetChannelMask() | ChannelBit(kShaderChannelVertex), 0,
                       VertexLayouts::kVertexChannelsDefault, CalculateStreamsLayout());
        // The added vertices have no values yet in the other channels. Going from 4 to 6 vertices
        // clears normals, uvs and so on for vertices 4 and 5 and leaves 0 to 3 as they were.
        if (oldCount != 0 && count > oldCount)
            ClearVertexDataChannels(oldCount, count - oldCount, others, data.m_VertexData);
    }
    // The copy below writes 12 bytes per vertex, so the channel has to be three floats. This
    // covers a mesh whose positions are stored in another format, and one with no position channel
    // when the count did not change.
    const ChannelInfo& position = data.m_VertexData.GetChannel(kShaderChannelVertex);
    if (position.format != kChannelFormatFloat || position.dimension != 3)
        data.m_VertexData.Resize(count, ChannelBit(kShaderChannelVertex), 0, CalculateStreamsLayout(),
                                 VertexLayouts::kVertexChannelsDefault);
    // Pointer and stride are read only now, because either resize above can move the storage and
    // change the layout.
    uint8_t* dst = data.m_VertexData.GetChannelPointer(kShaderChannelVertex);
    const unsigned stride = data.m_VertexData.GetChannelStride(kShaderChannelVertex);
    CopyStrided(dst, stride, reinterpret_cast<const uint8_t*>(positions), sizeof(Vector3f), count);
    m_StateFlags |= kVerticesDirty;
    PositionsChanged();
    NotifyObjectUsers(kDidModifyMesh);
    // Bounds are recalculated only when the number of vertices changes. After moving the same
    // number of vertices the old box stays, and the caller has to update it.
    if (countChanged)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

// Shared by the normal, tangent, uv and colour setters. An empty input removes the channel, a
// count other than the vertex count is reported and leaves the data as it was, and otherwise the
// channel is recreated in the given format and filled. T only types the pointer: the bytes read
// per vertex come from format, so values must hold count elements of that size.
template<class T>
void Mesh::SetChannel(ShaderChannel channel, ChannelFormatDimension format, const char* name, const T* values,
                      size_t count)
{
    SharedMeshData& data = GetWritableSharedData();
    VertexData& vertices = data.m_VertexData;
    if (values == nullptr || count == 0)
    {
        vertices.Resize(vertices.GetVertexCount(), 0, ChannelBit(channel), CalculateStreamsLayout(),
                        VertexLayouts::kVertexChannelsDefault);
        m_StateFlags |= kVerticesDirty;
        NotifyObjectUsers(kDidModifyMesh);
        return;
    }
    if (count != vertices.GetVertexCount())
    {
        char message[160];
        snprintf(message, sizeof(message),
                 "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                 name);
        ErrorString(message);
        return;
    }
    vertices.Resize(vertices.GetVertexCount(), ChannelBit(channel), 0, CalculateStreamsLayout(), LayoutWith(channel, format));
    // Fetched after Resize, which may have given the channel a new place and stride.
    uint8_t* dst = vertices.GetChannelPointer(channel);
    const unsigned stride = vertices.GetChannelStride(channel);
    // The size of one vertex's value, not of T. A two-component uv passed as const float* gives 2
    // * 4 = 8 bytes, so count stays a number of vertices.
    const size_t size = format.dimension * GetChannelFormatSize(format.format);
    CopyStrided(dst, stride, reinterpret_cast<const uint8_t*>(values), size, count);
    m_StateFlags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    SetChannel(kShaderChannelNormal, ChannelFormatDimension{kChannelFormatFloat, 3}, "normals", normals, count);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    SetChannel(kShaderChannelTangent, ChannelFormatDimension{kChannelFormatFloat, 4}, "tangents", tangents, count);
}

void Mesh::SetUv(int uvIndex, const Vector2f* uvs, size_t count)
{
    SetUv(uvIndex, reinterpret_cast<const float*>(uvs), 2, count);
}

// dimension is stored as given, so three-component uvs stay three floats. count is in vertices,
// and data must hold dimension * count floats. A uv index or dimension out of range is ignored
// without a message.
void Mesh::SetUv(int uvIndex, const float* data, size_t dimension, size_t count)
{
    static const char* const kNames[4] = {"uv", "uv2", "uv3", "uv4"};
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    SetChannel((ShaderChannel)(kShaderChannelTexCoord0 + uvIndex),
               ChannelFormatDimension{kChannelFormatFloat, (uint8_t)dimension}, kNames[uvIndex], data, count);
}

void Mesh::SetColors(const ColorRGBA32* colors, size_t count)
{
    // SetChannel returns nothing, so comparing count with the vertex count is how the code below
    // learns whether the colours were taken. After a refused array the old colours are still
    // there, and their flag must stay too.
    const size_t before = GetVertexData().GetVertexCount();
    SetChannel(kShaderChannelColor, ChannelFormatDimension{kChannelFormatColor, 4}, "colors", colors, count);
    if (colors == nullptr || count == 0)
        m_StateFlags &= ~kColorsSwizzled;
    else if (count == before)
    {
        // The new bytes arrive in red, green, blue, alpha order, so the flag left by the previous
        // colours is cleared first. On a device that wants the other order, (10, 20, 30, 40) is
        // then stored as (30, 20, 10, 40) and the flag set.
        m_StateFlags &= ~kColorsSwizzled;
        if (GetGraphicsCaps().needsToSwizzleVertexColors)
        {
            SwapRedBlue(m_SharedData->m_VertexData);
            m_StateFlags |= kColorsSwizzled;
        }
    }
}

// Float colours are stored as they come and not swizzled, so an accepted or removed channel just
// clears the flag. A refused array leaves both the data and the flag alone.
void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    const size_t before = GetVertexData().GetVertexCount();
    SetChannel(kShaderChannelColor, ChannelFormatDimension{kChannelFormatFloat, 4}, "colors", colors, count);
    if (colors == nullptr || count == 0 || count == before)
        m_StateFlags &= ~kColorsSwizzled;
}

// Describes out as a vertex buffer that has just this one channel, so CopyVertexDataChannels can
// convert from the stored format. out must have room for one value of format per vertex, tightly
// packed.
void Mesh::ExtractChannel(ShaderChannel channel, ChannelFormatDimension format, void* out) const
{
    VertexDataInfo dest;
    dest.SetAsSingleChannel(out, GetVertexData().GetVertexCount(), channel, format);
    CopyVertexDataChannels(GetVertexData().GetVertexCount(), ChannelBit(channel), GetVertexData(), dest);
}

void Mesh::ExtractVertexArray(Vector3f* out) const
{
    ExtractChannel(kShaderChannelVertex, ChannelFormatDimension{kChannelFormatFloat, 3}, out);
}

void Mesh::ExtractNormalArray(Vector3f* out) const
{
    ExtractChannel(kShaderChannelNormal, ChannelFormatDimension{kChannelFormatFloat, 3}, out);
}

void Mesh::ExtractTangentArray(Vector4f* out) const
{
    ExtractChannel(kShaderChannelTangent, ChannelFormatDimension{kChannelFormatFloat, 4}, out);
}

void Mesh::ExtractUvArray(int uvIndex, float* out, int dimension) const
{
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    ExtractChannel((ShaderChannel)(kShaderChannelTexCoord0 + uvIndex),
                   ChannelFormatDimension{kChannelFormatFloat, (uint8_t)dimension}, out);
}

void Mesh::ExtractColorArray(ColorRGBA32* out) const
{
    const VertexData& vertices = GetVertexData();
    const ChannelInfo& colour = vertices.GetChannel(kShaderChannelColor);
    // The general copy knows nothing of kColorsSwizzled, so only colours in other formats go
    // through it. Byte colours are read by hand below, where the order can be put right.
    if (colour.format != kChannelFormatColor)
    {
        ExtractChannel(kShaderChannelColor, ChannelFormatDimension{kChannelFormatColor, 4}, out);
        return;
    }
    const uint8_t* src = vertices.GetChannelPointer(kShaderChannelColor);
    // Without four-component byte colours there is nothing to read, and out keeps what the caller
    // had in it.
    if (src == nullptr || colour.dimension < 4)
        return;
    const unsigned stride = vertices.GetChannelStride(kShaderChannelColor);
    const bool swizzled = (m_StateFlags & kColorsSwizzled) != 0;
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i, src += stride)
        out[i] = swizzled ? ColorRGBA32(src[2], src[1], src[0], src[3]) : ColorRGBA32(src[0], src[1], src[2], src[3]);
}

void Mesh::ExtractColorArray(ColorRGBAf* out) const
{
    const VertexData& vertices = GetVertexData();
    const ChannelInfo& colour = vertices.GetChannel(kShaderChannelColor);
    if (colour.format != kChannelFormatColor)
    {
        ExtractChannel(kShaderChannelColor, ChannelFormatDimension{kChannelFormatFloat, 4}, out);
        return;
    }
    const uint8_t* src = vertices.GetChannelPointer(kShaderChannelColor);
    if (src == nullptr || colour.dimension < 4)
        return;
    const unsigned stride = vertices.GetChannelStride(kShaderChannelColor);
    const bool swizzled = (m_StateFlags & kColorsSwizzled) != 0;
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i, src += stride)
    {
        // The same swizzle handling as in the byte form: a swizzled mesh has red in byte 2 and
        // blue in byte 0. Dividing by 255 maps 0 to 0, 51 to 0.2 and 255 to 1.
        out[i].r = src[swizzled ? 2 : 0] / 255.0f;
        out[i].g = src[1] / 255.0f;
        out[i].b = src[swizzled ? 0 : 2] / 255.0f;
        out[i].a = src[3] / 255.0f;
    }
}

// Brings the byte order in line with what the device wants. With convert false only the flag
// changes and the bytes stay as they are.
void Mesh::SwizzleVertexColorsIfNeeded(bool convert)
{
    const ChannelInfo& colour = GetVertexData().GetChannel(kShaderChannelColor);
    // Without byte colours there is no order to track. Clearing the flag keeps it from being
    // applied to byte colours added later.
    if (colour.format != kChannelFormatColor || !colour.IsValid())
    {
        m_StateFlags &= ~kColorsSwizzled;
        return;
    }
    const bool wanted = GetGraphicsCaps().needsToSwizzleVertexColors;
    // When flag and device agree, nothing is done. That makes repeated calls harmless, where a
    // second swap would undo the first.
    if (wanted == ((m_StateFlags & kColorsSwizzled) != 0))
        return;
    if (convert && colour.dimension >= 4)
        SwapRedBlue(GetWritableSharedData().m_VertexData);
    if (wanted)
        m_StateFlags |= kColorsSwizzled;
    else
        m_StateFlags &= ~kColorsSwizzled;
}

// Puts the colours back in red, green, blue order whatever the device wants. ResizeVertices needs
// this before it converts them to another format.
void Mesh::UnswizzleVertexColors(bool convert)
{
    if ((m_StateFlags & kColorsSwizzled) == 0)
        return;
    const ChannelInfo& colour = GetVertexData().GetChannel(kShaderChannelColor);
    if (convert && colour.format == kChannelFormatColor && colour.dimension >= 4)
        SwapRedBlue(GetWritableSharedData().m_VertexData);
    m_StateFlags &= ~kColorsSwizzled;
}

// Finds the uv set to use when the requested one may be missing: the nearest present one at or
// below it. With uv sets 0 and 1, a request for set 3 gives set 1. Requests above set 3 start at
// 3, and -1 means that no set was found or a channel below the uvs was asked for.
int Mesh::GetPreferredTexCoordChannel(ShaderChannel requested) const
{
    if (requested < kShaderChannelTexCoord0)
        return -1;
    const int last = requested < kShaderChannelTexCoord3 ? requested : kShaderChannelTexCoord3;
    for (int c = last; c >= kShaderChannelTexCoord0; --c)
        if (GetVertexData().HasChannel((ShaderChannel)c))
            return c;
    return -1;
}

// ----------------------------------------------------------------------------
// Indices and sub-meshes

bool Mesh::ValidateVertexCount(unsigned vertexCount, const void* indices, unsigned indexCount) const
{
    const uint16_t* p;
    size_t count;
    // With null indices the mesh's whole index buffer is scanned, across its sub-meshes, and
    // indexCount is ignored. Otherwise indices must point to indexCount 16-bit values.
    if (indices == nullptr)
    {
        p = reinterpret_cast<const uint16_t*>(m_SharedData->m_IndexBuffer.data());
        count = m_SharedData->m_IndexBuffer.size() / 2;
    }
    else
    {
        p = static_cast<const uint16_t*>(indices);
        count = indexCount;
    }
    // An index equal to vertexCount is already out of range. No indices at all pass for any count,
    // 0 included.
    for (size_t i = 0; i < count; ++i)
        if (p[i] >= vertexCount)
            return false;
    return true;
}

bool Mesh::SetIndicesComplex(const void* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology,
                             int flags)
{
    // The checks that follow can still refuse the call. By then the payload is already private,
    // but its indices and sub-meshes are unchanged.
    UnshareMeshData();
    // Null is accepted when there is nothing to read: a count of 0, which empties the sub-mesh, or
    // kDontAssignIndices, which only reserves the room.
    if (indices == nullptr && count != 0 && (flags & kDontAssignIndices) == 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    if ((flags & kDontAssignIndices) == 0)
    {
        const uint32_t vertexCount = GetVertexData().GetVertexCount();
        bool inRange = true;
        for (unsigned i = 0; i < count && inRange; ++i)
        {
            // The full 32-bit value is tested here because SetIndexData narrows it to 16 bits
            // without looking. Index 70000 would otherwise be stored as 4464 and might pass for a
            // valid vertex.
            const uint32_t index = (flags & k16BitIndices) ? static_cast<const uint16_t*>(indices)[i]
                                                           : static_cast<const uint32_t*>(indices)[i];
            inRange = index < vertexCount;
        }
        if (!inRange)
        {
            char message[200];
            snprintf(message, sizeof(message),
                     "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, "
                     "VertexCount: %d",
                     (int)count, (int)vertexCount);
            ErrorStringObject(message, GetInstanceID());
            return false;
        }
    }
    SetIndexData((int)submesh, (int)count, indices, topology, flags);
    // This has to follow SetIndexData, since the vertex range is found by scanning the stored
    // indices. kDontCalculateBounds is looked at only on this path.
    if ((flags & kDontCalculateVertexRange) == 0)
    {
        UpdateSubMeshVertexRange((int)submesh);
        if ((flags & kDontCalculateBounds) == 0)
        {
            RecalculateSubmeshBoundsInternal(submesh);
            NotifyBoundsChanged();
        }
    }
    else
    {
        // Without a scan the sub-mesh claims the whole vertex range and the whole mesh's box,
        // which covers whatever indices in range are put there later.
        SubMesh& s = m_SharedData->m_SubMeshes[submesh];
        s.firstVertex = 0;
        s.vertexCount = GetVertexData().GetVertexCount();
        s.localAABB = m_LocalAABB;
    }
    m_StateFlags |= kIndicesDirty;
    PositionsChanged();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

bool Mesh::SetIndices(const uint32_t* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology)
{
    return SetIndicesComplex(indices, count, submesh, topology, kRebuildCollisionTriangles);
}

bool Mesh::SetIndices(const uint16_t* indices, unsigned count, unsigned submesh, GfxPrimitiveType topology)
{
    return SetIndicesComplex(indices, count, submesh, topology, kRebuildCollisionTriangles | k16BitIndices);
}

// Replaces one sub-mesh's part of the index buffer that the sub-meshes share. The parts lie back
// to back in sub-mesh order, so a change of size moves the bytes behind it and shifts the later
// start offsets. It checks no arguments; SetIndicesComplex does that first.
void Mesh::SetIndexData(int submesh, int count, const void* indices, GfxPrimitiveType topology, int flags)
{
    SharedMeshData& data = GetWritableSharedData();
    dynamic_array<uint8_t>& buffer = data.m_IndexBuffer;
    SubMesh& s = data.m_SubMeshes[submesh];
    // The recorded range is clamped to the bytes that exist, so the moves below stay inside the
    // buffer. With 12 bytes in the buffer, a range starting at 6 with 6 indices counts as 6 old
    // bytes, not 12.
    const size_t first = s.firstByte < buffer.size() ? s.firstByte : buffer.size();
    const size_t oldBytes = std::min<size_t>((size_t)s.indexCount * 2, buffer.size() - first);
    const size_t newBytes = (size_t)count * 2;
    const size_t oldSize = buffer.size();
    if (newBytes < oldBytes)
    {
        // The surplus at the start of the range goes; later bytes move down.
        const size_t cut = oldBytes - newBytes;
        // With first 0, 12 old bytes, 6 new ones and a buffer of 24, cut is 6 and bytes 6 to 23
        // move to the front. The move must come before the resize, which drops the last 6 bytes.
        memmove(buffer.data() + first, buffer.data() + first + cut, oldSize - first - cut);
        buffer.resize_uninitialized(oldSize - cut);
    }
    else if (newBytes > oldBytes)
    {
        const size_t grow = newBytes - oldBytes;
        // Here the buffer is enlarged first to make room for the move. With first 0, 6 old bytes,
        // 12 new ones and a buffer of 18, bytes 6 to 17 move to 12 to 23.
        buffer.resize_initialized(oldSize + grow, 0);
        const size_t end = first + oldBytes;
        memmove(buffer.data() + end + grow, buffer.data() + end, oldSize - end);
        // The gap still holds bytes of the following sub-mesh after the move. Zeroing it means
        // that with kDontAssignIndices the added indices refer to vertex 0 and not to leftovers.
        memset(buffer.data() + end, 0, grow);
    }
    s.firstByte = (uint32_t)first;
    s.indexCount = (uint32_t)count;
    s.topology = topology;
    // Each start follows from the sub-mesh before it, at two bytes per index: one that starts at 0
    // with 6 indices puts the next at 12. The loop has to go upwards, because it reads the offset
    // just written.
    for (size_t i = (size_t)submesh + 1; i < data.m_SubMeshes.size(); ++i)
        data.m_SubMeshes[i].firstByte = data.m_SubMeshes[i - 1].firstByte + 2 * data.m_SubMeshes[i - 1].indexCount;
    if ((flags & kDontAssignIndices) != 0 || count == 0)
        return;
    // Taken after the resizing, which can move the buffer.
    uint16_t* dst = reinterpret_cast<uint16_t*>(buffer.data() + first);
    if (flags & k16BitIndices)
        memcpy(dst, indices, newBytes);
    else
        for (int i = 0; i < count; ++i)
            dst[i] = (uint16_t)static_cast<const uint32_t*>(indices)[i];
}

void Mesh::UpdateSubMeshVertexRange(int submesh)
{
    SharedMeshData& data = GetWritableSharedData();
    SubMesh& s = data.m_SubMeshes[submesh];
    const uint16_t* indices = GetSubMeshBuffer16(submesh);
    const size_t available = indices != nullptr ? (data.m_IndexBuffer.size() - s.firstByte) / 2 : 0;
    // indexCount may claim more than the buffer holds, so only the indices present are scanned.
    // The functions below that read a sub-mesh's indices clamp in the same way.
    const size_t count = std::min<size_t>(s.indexCount, available);
    if (count == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = 0;
        return;
    }
    // lo and hi start at opposite ends of the 16-bit range, so the first index sets both. Indices
    // 7, 4, 9 give firstVertex 4 and vertexCount 6; unused vertices in between are counted too.
    uint32_t lo = 65535, hi = 0;
    for (size_t i = 0; i < count; ++i)
    {
        lo = std::min<uint32_t>(lo, indices[i]);
        hi = std::max<uint32_t>(hi, indices[i]);
    }
    s.firstVertex = lo;
    s.vertexCount = hi - lo + 1;
}

// Appends the sub-mesh as a triangle list, with strips and quads converted, and keeps what out
// already holds. It returns 0 on success, 1 for a bad sub-mesh index and 2 for a topology without
// triangles. It reports nothing itself; AppendTriangles turns the status into a message.
int Mesh::AppendTrianglesInternal(dynamic_array<uint32_t>& out, unsigned submesh) const
{
    if (submesh >= GetSubMeshCount())
        return 1;
    const SubMesh& s = GetSubMeshFast(submesh);
    const uint16_t* indices = GetSubMeshBuffer16((int)submesh);
    const size_t available = indices != nullptr ? (m_SharedData->m_IndexBuffer.size() - s.firstByte) / 2 : 0;
    const int count = (int)std::min<size_t>(s.indexCount, available);
    switch (s.topology)
    {
        case kPrimitiveTriangles:
            for (int i = 0; i < count; ++i)
                out.push_back(indices[i]);
            return 0;
        case kPrimitiveTriangleStrip:
            Destripify(indices, count, out);
            return 0;
        case kPrimitiveQuads:
            QuadsToTriangles(indices, count, out);
            return 0;
        default:
            return 2;
    }
}

void Mesh::AppendTriangles(dynamic_array<uint32_t>& out, unsigned submesh) const
{
    const int status = AppendTrianglesInternal(out, submesh);
    if (status == 1)
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
    else if (status == 2)
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out, unsigned submesh) const
{
    out.clear();
    AppendTriangles(out, submesh);
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    // A sub-mesh of lines or points logs an error and adds nothing, and the loop goes on with the
    // rest.
    for (unsigned s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s);
}

// Gives the indices as stored, in the sub-mesh's own topology. Unlike GetTriangles it does not
// expand strips or quads, and it accepts lines and points.
void Mesh::GetIndices(dynamic_array<uint32_t>& out, unsigned submesh) const
{
    out.clear();
    if (submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& s = GetSubMeshFast(submesh);
    const uint16_t* indices = GetSubMeshBuffer16((int)submesh);
    const size_t available = indices != nullptr ? (m_SharedData->m_IndexBuffer.size() - s.firstByte) / 2 : 0;
    const size_t count = std::min<size_t>(s.indexCount, available);
    for (size_t i = 0; i < count; ++i)
        out.push_back(indices[i]);
}

// triangle counts through the list of the whole mesh, after strips and quads are converted. That
// list is built anew on each call, so a loop over many triangles does better to call GetTriangles
// once. When it returns false, out3 is not written.
bool Mesh::ExtractTriangle(unsigned triangle, uint32_t* out3) const
{
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    GetTriangles(triangles);
    if (triangle >= triangles.size() / 3)
        return false;
    // Triangle 2 is read from elements 6 to 8.
    memcpy(out3, triangles.data() + 3 * (size_t)triangle, 3 * sizeof(uint32_t));
    return true;
}

void Mesh::SetSubMeshCount(unsigned count, bool recalculateBounds)
{
    SharedMeshData& data = GetWritableSharedData();
    const size_t current = data.m_SubMeshes.size();
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
        return;
    }
    if (count < current)
    {
        // Because the parts lie in sub-mesh order, everything from the start of the first removed
        // sub-mesh onwards belongs to removed ones. The offset must be read before the sub-mesh
        // array is cut.
        const size_t cut = data.m_SubMeshes[count].firstByte;
        data.m_IndexBuffer.resize_initialized(cut, 0);
        data.m_SubMeshes.resize_uninitialized(count);
        return;
    }
    if (count == current)
        return;
    while (data.m_SubMeshes.size() < count)
    {
        SubMesh s;
        // A new sub-mesh starts at the end of the index buffer, which keeps the parts back to back
        // as SetIndexData expects.
        s.firstByte = (uint32_t)data.m_IndexBuffer.size();
        data.m_SubMeshes.push_back(s);
    }
    // Reached only when sub-meshes were added; the earlier returns ignore recalculateBounds.
    if (recalculateBounds)
    {
        RecalculateBoundsInternal();
        NotifyBoundsChanged();
    }
}

// Works from the index counts alone and never reads an index, so degenerate triangles in a strip
// are counted too. Quads count as two triangles each: 8 indices give 4.
unsigned Mesh::GetPrimitiveCount() const
{
    unsigned total = 0;
    for (const SubMesh& s : m_SharedData->m_SubMeshes)
    {
        const unsigned n = s.indexCount;
        switch (s.topology)
        {
            case kPrimitiveTriangles: total += n / 3; break;
            // A strip of n indices has n - 2 triangles, so 5 give 3. The count is unsigned, and
            // without the test a strip of one index would wrap to a huge number.
            case kPrimitiveTriangleStrip: total += n < 2 ? 0 : n - 2; break;
            case kPrimitiveQuads: total += (n / 4) * 2; break;
            case kPrimitiveLines: total += n / 2; break;
            case kPrimitiveLineStrip: total += n == 0 ? 0 : n - 1; break;
            case kPrimitivePoints: total += n; break;
            default: break;
        }
    }
    return total;
}

// Counts triangle lists and strips only. Strips are counted from their actual indices, so the
// result can differ from GetPrimitiveCount, which goes by length.
unsigned Mesh::CalculateTriangleCount() const
{
    unsigned total = 0;
    for (unsigned i = 0; i < GetSubMeshCount(); ++i)
    {
        const SubMesh& s = GetSubMeshFast(i);
        if (s.topology == kPrimitiveTriangles)
            total += s.indexCount / 3;
        else if (s.topology == kPrimitiveTriangleStrip)
        {
            const uint16_t* indices = GetSubMeshBuffer16((int)i);
            const size_t available = indices != nullptr ? (m_SharedData->m_IndexBuffer.size() - s.firstByte) / 2 : 0;
            total += (unsigned)CountTrianglesInStrip(indices, (int)std::min<size_t>(s.indexCount, available));
        }
    }
    return total;
}

unsigned Mesh::GetTopologyMask() const
{
    unsigned mask = 0;
    // Bit n stands for the topology with enum value n, so sub-meshes with the same topology share
    // a bit. A mesh without sub-meshes gives 0.
    for (const SubMesh& s : m_SharedData->m_SubMeshes)
        mask |= 1u << s.topology;
    return mask;
}

bool Mesh::HasTopology(GfxPrimitiveType topology) const
{
    return (GetTopologyMask() & (1u << topology)) != 0;
}

// ----------------------------------------------------------------------------
// Skinning and bounds

void Mesh::SetBindposes(const Matrix4x4f* poses, int count)
{
    SharedMeshData& data = GetWritableSharedData();
    if (count <= 0)
        data.m_BindPose.clear_dealloc();
    else
        data.m_BindPose.assign(poses, poses + count);
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, int count)
{
    SharedMeshData& data = GetWritableSharedData();
    // The cached skinning data was made with the old weights. It is dropped before the count is
    // checked, so a refused array clears it as well, while the weights themselves stay.
    ClearSkinCache();
    if (count == 0)
        data.m_Skin.clear_dealloc();
    else if (count == (int)data.m_VertexData.GetVertexCount())
    {
        data.m_Skin.assign(weights, weights + count);
        NotifyObjectUsers(kDidModifyMesh);
    }
    else
    {
        ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          GetInstanceID());
        return false;
    }
    // Gaining or losing the skin changes what CalculateStreamsLayout returns, so the vertex format
    // is brought up to date once the new weights are in place.
    UpdateVertexFormat();
    return true;
}

// Sets the box of the whole mesh only; the sub-mesh boxes keep their values. The sub-mesh form
// below does the reverse and ignores an index out of range.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::SetBounds(unsigned submesh, const AABB& bounds)
{
    if (submesh >= GetSubMeshCount())
        return;
    GetWritableSharedData().m_SubMeshes[submesh].localAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::SwapBlendShapeData(const BlendShapeData& shapes)
{
    // The parts are copied in and shapes is left unchanged. From here on m_Shapes.channels takes
    // part in the choice made by CalculateStreamsLayout.
    UnshareMeshData();
    m_Shapes.vertices.assign(shapes.vertices.begin(), shapes.vertices.end());
    m_Shapes.shapes.assign(shapes.shapes.begin(), shapes.shapes.end());
    m_Shapes.channels = shapes.channels;
    m_Shapes.fullWeights.assign(shapes.fullWeights.begin(), shapes.fullWeights.end());
    NotifyObjectUsers(kDidModifyMesh);
}

// ----------------------------------------------------------------------------
// Whole-mesh operations and raw streams

void Mesh::RecalculateNormals()
{
    SharedMeshData& data = GetWritableSharedData();
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    if (vertexCount != 0)
    {
        const uint32_t wanted = ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelNormal);
        // CalculateNormals gets bare pointers and strides, with no format. Positions or normals
        // stored as anything but three floats are therefore converted first; a missing channel
        // needs no reformat bit, since wanted already adds it.
        uint32_t reformat = 0;
        for (int c : {kShaderChannelVertex, kShaderChannelNormal})
        {
            const ChannelInfo& info = data.m_VertexData.GetChannel(c);
            if (info.IsValid() && (info.format != kChannelFormatFloat || info.dimension != 3))
                reformat |= ChannelBit(c);
        }
        ResizeVertices(vertexCount, data.m_VertexData.GetChannelMask() | wanted, reformat,
                       VertexLayouts::kVertexChannelsDefault);
        // The triangles of the whole mesh go into one list, so a vertex used by two sub-meshes
        // gets its normal from the triangles of both.
        dynamic_array<uint32_t> triangles(kMemTempAlloc);
        GetTriangles(triangles);
        // Read again after the resize, so that the pointers below belong to the new storage.
        VertexData& vertices = m_SharedData->m_VertexData;
        CalculateNormals(vertices.GetChannelPointer(kShaderChannelVertex),
                         vertices.GetChannelStride(kShaderChannelVertex), triangles.data(), (int)vertexCount,
                         (int)(triangles.size() / 3), vertices.GetChannelPointer(kShaderChannelNormal),
                         vertices.GetChannelStride(kShaderChannelNormal));
    }
    m_StateFlags |= kVerticesDirty;
    NotifyObjectUsers(kDidModifyMesh);
}

namespace
{
// A vector too short to have a direction becomes zero, which avoids dividing by a length near 0.
// (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : Vector3f(0, 0, 0);
}
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // This must be noted before GetWritableSharedData, which gives this mesh a payload of its own
    // and makes the two pointers differ. If they were the same, the private copy already has the
    // source's indices, sub-meshes and skin.
    const bool shared = m_SharedData == source.m_SharedData;
    SharedMeshData& data = GetWritableSharedData();
    const VertexData& from = source.GetVertexData();
    const uint32_t count = from.GetVertexCount();
    VertexData& to = data.m_VertexData;
    // Takes on the source's count, channels and layout, and removes channels that only this mesh
    // had.
    to.Resize(count, from.GetChannelMask(), to.GetChannelMask() & ~from.GetChannelMask(), from.GetStreamsLayout(),
              from.GetChannelsLayout());
    if (to.GetDataPtr() != nullptr && from.GetDataPtr() != nullptr)
    {
        // Copies the source's channels unchanged first. Positions, normals and tangents are then
        // overwritten with transformed values where their format allows it; in another format they
        // stay as copied.
        CopyVertexDataChannels(count, from.GetChannelMask(), from, to);
        const ChannelInfo& position = from.GetChannel(kShaderChannelVertex);
        if (position.format == kChannelFormatFloat && position.dimension >= 3)
            TransformPoints3x4(matrix, (const Vector3f*)from.GetChannelPointer(kShaderChannelVertex),
                               from.GetChannelStride(kShaderChannelVertex),
                               (Vector3f*)to.GetChannelPointer(kShaderChannelVertex),
                               to.GetChannelStride(kShaderChannelVertex), (int)count);
        const Matrix3x3f linear(matrix);
        const ChannelInfo& normal = from.GetChannel(kShaderChannelNormal);
        if (normal.format == kChannelFormatFloat && normal.dimension >= 3)
        {
            Matrix3x3f inverseTranspose = linear;
            // Normals need the inverse transpose to stay perpendicular under uneven scale. With x
            // scaled by 2, normal (1, 1, 0) becomes (0.5, 1, 0), and the surface direction (1, -1,
            // 0) becomes (2, -1, 0): their dot product is still 0. Using the plain matrix would
            // tilt the normal.
            inverseTranspose.InvertTranspose();
            uint8_t* p = to.GetChannelPointer(kShaderChannelNormal);
            for (uint32_t i = 0; i < count; ++i, p += to.GetChannelStride(kShaderChannelNormal))
            {
                Vector3f n;
                memcpy(&n, p, sizeof(n));
                n = NormalizedOrZero(inverseTranspose.MultiplyVector3(n));
                memcpy(p, &n, sizeof(n));
            }
        }
        const ChannelInfo& tangent = from.GetChannel(kShaderChannelTangent);
        if (tangent.format == kChannelFormatFloat && tangent.dimension == 4)
        {
            uint8_t* p = to.GetChannelPointer(kShaderChannelTangent);
            for (uint32_t i = 0; i < count; ++i, p += to.GetChannelStride(kShaderChannelTangent))
            {
                // Tangents lie in the surface, so they take the plain linear part. Only the first
                // three components are read and written; the fourth keeps the value copied from
                // the source.
                Vector3f t;
                memcpy(&t, p, sizeof(t));
                t = NormalizedOrZero(linear.MultiplyVector3(t));
                memcpy(p, &t, sizeof(t));
            }
        }
    }
    if (!shared)
    {
        data.m_IndexBuffer.assign(source.m_SharedData->m_IndexBuffer.begin(), source.m_SharedData->m_IndexBuffer.end());
        data.m_SubMeshes.assign(source.m_SharedData->m_SubMeshes.begin(), source.m_SharedData->m_SubMeshes.end());
        data.m_Skin.assign(source.m_SharedData->m_Skin.begin(), source.m_SharedData->m_Skin.end());
    }
    // The colour bytes were copied in the order the source stores them, so the flag that describes
    // this order has to come from the source too.
    m_StateFlags = (uint8_t)((m_StateFlags & ~kColorsSwizzled) | (source.m_StateFlags & kColorsSwizzled));
    m_LocalAABB = source.m_LocalAABB;
    m_StateFlags |= kIndicesDirty;
    if (from.GetChannelMask() != 0)
        m_StateFlags |= kVerticesDirty;
    PositionsChanged();
    NotifyObjectUsers(kDidModifyMesh);
    ClearSkinCache();
}

// Like SetChannelsDirty, but the channels are taken from the stream's own mask. A stream without
// channels marks nothing dirty, yet the users are still told.
void Mesh::StreamChanged(int stream)
{
    const uint32_t channels = GetVertexData().GetStream(stream).channelMask;
    if (channels != 0)
        m_StateFlags |= kVerticesDirty;
    if (channels & ChannelBit(kShaderChannelVertex))
        PositionsChanged();
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SetVertexData(const void* data, size_t elementSize, size_t count, size_t destOffset, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
    {
        ErrorStringObject("Invalid stream index in SetVertexData", GetInstanceID());
        return;
    }
    const VertexData& vertices = GetVertexData();
    const unsigned stride = vertices.GetStream(stream).stride;
    // Elements are whole vertices of this stream in their stored layout and are copied without
    // conversion, so their size must match the stride exactly.
    if (elementSize != stride)
    {
        char message[160];
        snprintf(message, sizeof(message), "Array in SetVertexData() has wrong element size. Got %zu but expected %d.",
                 elementSize, (int)stride);
        ErrorString(message);
        return;
    }
    if (destOffset > vertices.GetVertexCount())
    {
        ErrorStringObject("Invalid destOffset in SetVertexDataRange()", GetInstanceID());
        return;
    }
    // Written as a subtraction because destOffset + count could overflow; the check above keeps
    // the difference from going below 0. With 100 vertices and offset 90, a count of 11 exceeds
    // the 10 left and is refused.
    if (count > vertices.GetVertexCount() - destOffset)
    {
        ErrorStringObject("Invalid count in SetVertexDataRange()", GetInstanceID());
        return;
    }
    VertexData& writable = GetWritableSharedData().m_VertexData;
    // destOffset counts vertices, so it is scaled by the stride: with a stride of 32, offset 3
    // starts 96 bytes into the stream. The stream's offset is read from the writable payload,
    // since the pointer it is added to belongs there.
    if (writable.GetDataPtr() != nullptr && count != 0)
        memcpy(writable.GetDataPtr() + writable.GetStream(stream).offset + destOffset * stride, data, count * stride);
    StreamChanged(stream);
}

void Mesh::GetVertexData(void* out, size_t elementSize, size_t count, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
    {
        ErrorStringObject("Invalid stream index in SetVertexData", GetInstanceID());
        return;
    }
    const VertexData& vertices = GetVertexData();
    const unsigned stride = vertices.GetStream(stream).stride;
    char message[160];
    if (elementSize != stride)
    {
        snprintf(message, sizeof(message), "Array in GetVertexData() has wrong element size. Got %zu but expected %d.",
                 elementSize, (int)stride);
        ErrorString(message);
        return;
    }
    // There is no offset here, so the whole stream is copied and count must equal the vertex
    // count. out must hold count * stride bytes.
    if (count != vertices.GetVertexCount())
    {
        snprintf(message, sizeof(message), "Array in GetVertexData() has wrong size. Got %zu but expected %zu.", count,
                 (size_t)vertices.GetVertexCount());
        ErrorString(message);
        return;
    }
    if (vertices.GetDataPtr() != nullptr && count != 0)
        memcpy(out, vertices.GetDataPtr() + vertices.GetStream(stream).offset, count * stride);
    StreamChanged(stream);
}
