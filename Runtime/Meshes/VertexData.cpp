/*
 * Lays out, allocates, converts and serializes vertex buffers made of up to four interleaved
 * streams. UpdateStreams is the center: from channel masks and formats it computes strides,
 * offsets and the total size, but touches no memory, so the calling methods allocate afterwards
 * and move the old contents over with CopyChannels. VertexDataInfo describes a buffer, while
 * VertexData also owns one and frees it in its destructor. New buffers start zeroed, which is what
 * channels without a source rely on. Loading validates the stored layout before it allocates
 * anything.
 */
#include "Runtime/Meshes/VertexData.h"

#include <cstring>
#include <cstdio>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/TextureFormats/Half.h"

// Bytes per component, indexed by the format value. A color counts as single bytes, so it needs
// dimension 4 to fill four bytes.
const uint8_t kVertexChannelFormatSizes[kChannelFormatCount] = {4, 2, 1, 1};

const char* const kShaderChannelNames[kShaderChannelCount] = {
    "vertex", "normal", "color", "texcoord", "texcoord1", "texcoord2", "texcoord3", "tangent"};

namespace VertexLayouts
{
const VertexStreamsLayout kVertexStreamsDefault = {{0xFF, 0, 0, 0}};
// Bit c stands for channel c in the order of kShaderChannelNames: 0x83 puts vertex, normal and
// tangent into stream 0, and 0x7C puts color and the four texcoords into stream 1.
const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit = {{0x83, 0x7C, 0, 0}};
const VertexChannelsLayout kVertexChannelsDefault = {{
    {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 3},
    {kChannelFormatColor, 4},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 4},
}};
}

namespace
{
// Extra zeroed bytes behind the data. They are not part of m_DataSize, so each allocation has to
// add them.
const size_t kVertexDataPadding = 16;
const size_t kVertexDataAlignment = 32;

void LogVertexError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
}

inline uint32_t StreamChannelBit(int channel)
{
    return 1u << channel;
}

// Converts one component; false when the pair of formats has no rule.
typedef void (*ConvertComponent)(const uint8_t* src, uint8_t* dst);

void HalfToFloat(const uint8_t* src, uint8_t* dst)
{
    uint16_t bits;
    // Channel data may be unaligned for its type, so values go through memcpy rather than a cast
    // pointer.
    memcpy(&bits, src, 2);
    const float value = half::ToFloat(bits);
    memcpy(dst, &value, 4);
}

void ColorToFloat(const uint8_t* src, uint8_t* dst)
{
    const float value = (float)src[0] / 255.0f;
    memcpy(dst, &value, 4);
}

void ByteToFloat(const uint8_t* src, uint8_t* dst)
{
    // 127 maps to 1 and -127 to -1. The value is not clamped, so -128 comes out slightly below -1.
    const float value = (float)(int8_t)src[0] * (1.0f / 127.0f);
    memcpy(dst, &value, 4);
}

// Clamps to 0..1 and rounds half up: 0.5 gives 127.5 + 0.5 = 128.
void FloatToColor(const uint8_t* src, uint8_t* dst)
{
    float value;
    memcpy(&value, src, 4);
    const float v = value > 0.0f ? value : 0.0f; // a NaN gives 0
    dst[0] = v > 1.0f ? 255 : (uint8_t)(v * 255.0f + 0.5f);
}

// Clamps to -1..1, scales by 127 and rounds half up. The integer cast truncates toward zero, so
// negative values need a bias to behave like a floor: -1 gives -126.5, then about -127.5, and ends
// as -127.
void FloatToByte(const uint8_t* src, uint8_t* dst)
{
    float value;
    memcpy(&value, src, 4);
    const float v = value > -1.0f ? value : -1.0f; // a NaN gives -1.0
    const float x = v > 1.0f ? 127.5f : v * 127.0f + 0.5f;
    // The bias toward negative infinity is added in double precision: in single
    // precision -63.0 - 0.99999994 rounds to -64.0, which would turn -0.5 into
    // -64 instead of the -63 that rounding half up gives.
    const double biased = x < 0.0f ? (double)x + (double)-0.99999994f : (double)x;
    dst[0] = (uint8_t)(int8_t)(int)biased;
}

// Rules exist only to and from float: nothing converts into half floats, and color and byte do not
// convert into each other. Equal formats also give null, so the caller has to handle them first.
ConvertComponent FindConversion(uint8_t from, uint8_t to)
{
    if (to == kChannelFormatFloat)
    {
        if (from == kChannelFormatFloat16)
            return &HalfToFloat;
        if (from == kChannelFormatColor)
            return &ColorToFloat;
        if (from == kChannelFormatByte)
            return &ByteToFloat;
    }
    else if (from == kChannelFormatFloat)
    {
        if (to == kChannelFormatColor)
            return &FloatToColor;
        if (to == kChannelFormatByte)
            return &FloatToByte;
    }
    return nullptr;
}

// Fills one component that the source lacks, with 1 written in the scale of the format (255 or
// 127). Half floats need no case, because no conversion leads to them and CopyChannels gets here
// only after finding one.
void WritePad(uint8_t format, bool one, uint8_t* dst)
{
    switch (format)
    {
        case kChannelFormatFloat:
        {
            const float value = one ? 1.0f : 0.0f;
            memcpy(dst, &value, 4);
            break;
        }
        case kChannelFormatColor:
            dst[0] = one ? 255 : 0;
            break;
        case kChannelFormatByte:
            dst[0] = one ? 127 : 0;
            break;
        default:
            break;
    }
}

// A size known at compile time lets memcpy become a few plain moves instead of a call per vertex.
// kBytes must be a multiple of 4 for the words array to hold it.
template<size_t kBytes>
void CopyFixed(size_t count, const uint8_t* src, unsigned srcStride, uint8_t* dst, unsigned dstStride)
{
    for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride)
    {
        uint32_t words[kBytes / 4];
        memcpy(words, src, kBytes);
        memcpy(dst, words, kBytes);
    }
}

// Copies raw bytes when no conversion is needed. A smaller destination drops the trailing
// components, and a larger one gets zeros in the added ones.
void CopySameFormat(size_t count, const uint8_t* src, unsigned srcStride, unsigned srcSize, uint8_t* dst,
                    unsigned dstStride, unsigned dstSize)
{
    // Nothing to copy: an empty mesh may have no storage on either side.
    if (count == 0)
        return;
    if (dstSize == srcSize && srcStride == srcSize && dstStride == dstSize)
    {
        // Both sides tightly packed: one block.
        memcpy(dst, src, count * dstSize);
        return;
    }
    if (dstSize <= srcSize)
    {
        switch (dstSize)
        {
            case 4:
                CopyFixed<4>(count, src, srcStride, dst, dstStride);
                return;
            case 8:
                CopyFixed<8>(count, src, srcStride, dst, dstStride);
                return;
            case 12:
                CopyFixed<12>(count, src, srcStride, dst, dstStride);
                return;
            default:
                for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride)
                    memcpy(dst, src, dstSize);
                return;
        }
    }
    // The destination is wider. A source size of 0, from an absent channel, copies nothing and
    // clears the whole element.
    for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride)
    {
        memcpy(dst, src, srcSize);
        memset(dst + srcSize, 0, dstSize - srcSize);
    }
}

/// Copies the channels of mask for count vertices between two layouts; allocates nothing.
void CopyChannels(size_t count, uint32_t mask, const StreamInfo* srcStreams, const ChannelInfo* srcChannels,
                  const uint8_t* srcData, const StreamInfo* dstStreams, const ChannelInfo* dstChannels,
                  uint8_t* dstData)
{
    // The loop can stop once a channel's bit exceeds the mask, since no higher channel can be set
    // in it.
    for (int c = 0; c < kShaderChannelCount && StreamChannelBit(c) <= mask; ++c)
    {
        if ((mask & StreamChannelBit(c)) == 0)
            continue;
        const ChannelInfo& from = srcChannels[c];
        const ChannelInfo& to = dstChannels[c];
        const StreamInfo& srcStream = srcStreams[from.stream & 3];
        const StreamInfo& dstStream = dstStreams[to.stream & 3];
        const unsigned srcStride = srcStream.stride;
        const unsigned dstStride = dstStream.stride;
        // An absent source channel reads as dimension 0 from stream 0: the
        // destination gets zeros or its pad values.
        if (srcStride == 0 || to.dimension == 0)
            continue;
        const uint8_t* src = srcData + srcStream.offset + from.offset;
        uint8_t* dst = dstData + dstStream.offset + to.offset;
        const unsigned srcComponent = GetChannelFormatSize(from.format);
        const unsigned dstComponent = GetChannelFormatSize(to.format);
        if (from.format == to.format)
        {
            CopySameFormat(count, src, srcStride, from.dimension * srcComponent, dst, dstStride,
                           to.dimension * dstComponent);
            continue;
        }
        const ConvertComponent convert = FindConversion(from.format, to.format);
        if (convert == nullptr)
        {
            LogVertexError("Unsupported conversion of vertex formats");
            // An unsupported pair loses only this channel: its destination bytes stay as they
            // were, and the remaining channels are still copied.
            continue;
        }
        const unsigned n = from.dimension < to.dimension ? from.dimension : to.dimension;
        for (size_t i = 0; i < count; ++i, src += srcStride, dst += dstStride)
        {
            for (unsigned k = 0; k < n; ++k)
                convert(src + k * srcComponent, dst + k * dstComponent);
            // A position widened from three to four components gets 1 as its fourth, the usual w
            // of a point; other added components get 0.
            for (unsigned k = n; k < to.dimension; ++k)
                WritePad(to.format, k == 3 && c == kShaderChannelVertex, dst + k * dstComponent);
        }
    }
}

bool SameLayout(const ChannelInfo* a, const StreamInfo* as, const ChannelInfo* b, const StreamInfo* bs)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (a[c] != b[c])
            return false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (as[s] != bs[s])
            return false;
    return true;
}
}

// ----------------------------------------------------------------------------
// Layout helpers

uint32_t ConvertLegacyShaderChannelMask(uint32_t mask)
{
    // Channels 0 to 4 keep their bits, and the old bit 5 moves to bit 7, the tangent. For example
    // 0x23 becomes 0x03 | 0x80 = 0x83.
    return (mask & 0x1F) | ((mask & 0x20) << 2);
}

// Packs the masked channels without gaps in channel order. With the default formats, mask 0x0B
// (vertex, normal, texcoord) gives the offsets 0, 12 and 24 and the size 32. Entries of offsets
// for channels outside the mask are not written.
unsigned CalculateVertexSize(uint32_t mask, const VertexChannelsLayout& layout, unsigned* offsets)
{
    unsigned stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((mask & StreamChannelBit(c)) == 0)
            continue;
        if (offsets != nullptr)
            offsets[c] = stride;
        stride += layout.channels[c].dimension * GetChannelFormatSize(layout.channels[c].format);
    }
    return stride;
}

// Merges two layouts into one interleaved stream; a channel in both masks takes its format from
// layout0. Entries outside both masks are left alone, so the caller should pass initialized ones.
// Offsets are stored in a byte, which suffices for eight channels of four floats, 128 bytes in
// all.
unsigned BuildSingleStreamChannelInfo(uint32_t mask0, const VertexChannelsLayout& layout0, uint32_t mask1,
                                      const VertexChannelsLayout& layout1, ChannelInfo* channels)
{
    unsigned stride = 0;
    const uint32_t all = mask0 | mask1;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((all & StreamChannelBit(c)) == 0)
            continue;
        const ChannelFormatDimension& fd = (mask0 & StreamChannelBit(c)) ? layout0.channels[c] : layout1.channels[c];
        ChannelInfo& info = channels[c];
        info.stream = 0;
        info.offset = (uint8_t)stride;
        info.format = fd.format;
        info.dimension = fd.dimension;
        stride += fd.dimension * GetChannelFormatSize(fd.format);
    }
    return stride;
}

unsigned BuildSingleStreamChannelInfo(uint32_t mask, const VertexChannelsLayout& layout, ChannelInfo* channels)
{
    return BuildSingleStreamChannelInfo(mask, layout, 0, layout, channels);
}

// ----------------------------------------------------------------------------
// VertexDataInfo

VertexDataInfo::VertexDataInfo()
    : m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0)
{
    memset(m_Channels, 0, sizeof(m_Channels));
}

// Recomputes the layout only. m_Data is left alone and no longer matches the new offsets, so a
// caller that holds data must save the old layout first, as Resize does, and allocate afterwards.
void VertexDataInfo::UpdateStreams(size_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                                   const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    // Removal comes first, so a channel in both masks ends up present. Transfer uses this to
    // replace the whole set by passing mask and ~mask.
    const uint32_t newMask = (m_CurrentChannels & ~removeChannels) | addChannels;
    m_VertexCount = (uint32_t)vertexCount;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    size_t position = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo();
        stream.channelMask = streams.channelMasks[s] & newMask;
        if (stream.channelMask == 0)
            continue;
        // The channel mask is rebuilt from the streams, so a requested channel that no stream mask
        // contains drops out.
        m_CurrentChannels |= stream.channelMask;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((stream.channelMask & StreamChannelBit(c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = (uint8_t)s;
            info.offset = stream.stride;
            // Only added channels take the new format. Those kept from before retain their format
            // and dimension, though their stream and offset may change.
            if (addChannels & StreamChannelBit(c))
            {
                info.format = channels.channels[c].format;
                info.dimension = channels.channels[c].dimension;
            }
            stream.stride = (uint8_t)(stream.stride + GetChannelDataSize(info));
        }
        // Each used stream starts on a multiple of 16. In the skinned split with default formats
        // the strides are 40 and 36: for 3 vertices stream 0 ends at 120, stream 1 starts at 128,
        // and the data size is 128 + 108 = 236.
        stream.offset = (uint32_t)((position + 15) & ~(size_t)15);
        m_VertexSize += stream.stride;
        position = stream.offset + (size_t)stream.stride * vertexCount;
    }
    // Absent channels are reset so that their dimension reads 0, which the copying code uses to
    // recognize them.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & StreamChannelBit(c)) == 0)
            m_Channels[c] = ChannelInfo();
    m_DataSize = (uint32_t)position;
}

VertexChannelsLayout VertexDataInfo::GetChannelsLayout() const
{
    VertexChannelsLayout layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        layout.channels[c].format = m_Channels[c].format;
        layout.channels[c].dimension = m_Channels[c].dimension;
    }
    return layout;
}

VertexStreamsLayout VertexDataInfo::GetStreamsLayout() const
{
    VertexStreamsLayout layout;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        layout.channelMasks[s] = m_Streams[s].channelMask;
    return layout;
}

// Describes a tightly packed array that belongs to the caller; the memory is used in place and
// must outlive this description. Other channels and streams are not reset, so start from a freshly
// constructed object.
void VertexDataInfo::SetAsSingleChannel(void* data, size_t vertexCount, ShaderChannel channel,
                                        ChannelFormatDimension format)
{
    const unsigned size = format.dimension * GetChannelFormatSize(format.format);
    m_Data = (uint8_t*)data;
    m_VertexCount = (uint32_t)vertexCount;
    m_VertexSize = size;
    m_DataSize = (uint32_t)(size * vertexCount);
    m_CurrentChannels = StreamChannelBit(channel);
    m_Streams[0].channelMask = StreamChannelBit(channel);
    m_Streams[0].stride = (uint8_t)size;
    ChannelInfo& info = m_Channels[channel];
    info.stream = 0;
    info.offset = 0;
    info.format = format.format;
    info.dimension = format.dimension;
}

int VertexDataInfo::GetActiveStreamCount() const
{
    int count = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        count += m_Streams[s].channelMask != 0 ? 1 : 0;
    return count;
}

int VertexDataInfo::GetStreamIndex(ShaderChannel channel) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask & StreamChannelBit(channel))
            return s;
    return -1;
}

// Points at the channel's value in vertex 0, or is null without data or without the channel. Later
// vertices follow at the stride of the channel's stream, not at the size of the channel.
uint8_t* VertexDataInfo::GetChannelPointer(int channel) const
{
    if (m_Data == nullptr || !m_Channels[channel].IsValid())
        return nullptr;
    const ChannelInfo& info = m_Channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

// ----------------------------------------------------------------------------
// VertexData

uint8_t* VertexData::AllocateMemory(size_t size)
{
    // The zero fill is relied upon: Resize and CopyFrom leave channels without a source unwritten,
    // and a short serialized block leaves its tail unwritten.
    uint8_t* data = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemVertexData, size + kVertexDataPadding, kVertexDataAlignment);
    if (data != nullptr)
        memset(data, 0, size + kVertexDataPadding);
    return data;
}

void VertexData::FreeMemory(void* data)
{
    if (data != nullptr)
        ORVEL_FREE(kMemVertexData, data);
}

VertexData::~VertexData()
{
    Deallocate();
}

void VertexData::Deallocate()
{
    FreeMemory(m_Data);
    m_Data = nullptr;
}

// Builds this object from source. It overwrites m_Data without freeing it, so it is for
// constructors only. A source without storage still yields its vertex count and a zeroed buffer.
void VertexData::CopyFrom(const VertexData& source, uint32_t copyChannels, const VertexStreamsLayout& streams,
                          const VertexChannelsLayout& channels, bool blockCopyNeedsSameLayout)
{
    UpdateStreams(source.m_VertexCount, copyChannels, 0, streams, channels);
    m_Data = AllocateMemory(m_DataSize);
    if (source.m_Data == nullptr)
        return;
    bool block = m_DataSize == source.m_DataSize;
    // With a layout chosen by the caller an equal byte count proves little, since the same bytes
    // can be arranged differently, so channels and streams are compared before copying the buffer
    // as one block.
    if (block && blockCopyNeedsSameLayout)
        block = source.m_CurrentChannels == copyChannels &&
                SameLayout(m_Channels, m_Streams, source.m_Channels, source.m_Streams);
    if (block)
        memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannels(m_VertexCount, copyChannels, source.m_Streams, source.m_Channels, source.m_Data, m_Streams,
                     m_Channels, m_Data);
}

VertexData::VertexData(const VertexData& source, uint32_t copyChannels)
{
    // Keeps the arrangement of the source. Requested channels that the source lacks are in none of
    // its stream masks, so they do not appear in the copy.
    CopyFrom(source, copyChannels, source.GetStreamsLayout(), source.GetChannelsLayout(), false);
}

VertexData::VertexData(const VertexData& source, uint32_t copyChannels, const VertexStreamsLayout& streams,
                       const VertexChannelsLayout& channels)
{
    CopyFrom(source, copyChannels, streams, channels, true);
}

// Changes the vertex count and the channel set while keeping the contents that both layouts share.
// Vertices and channels that are new read as zero, and pointers into the old buffer become
// invalid.
void VertexData::Resize(size_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const VertexStreamsLayout& streams, const VertexChannelsLayout& channels)
{
    ChannelInfo oldChannels[kShaderChannelCount];
    StreamInfo oldStreams[kMaxVertexStreams];
    // UpdateStreams overwrites the layout in place, but the old data can be read only through the
    // old offsets, so they are saved first.
    memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    uint8_t* oldData = m_Data;
    const uint32_t oldVertexCount = m_VertexCount;
    const uint32_t oldDataSize = m_DataSize;

    UpdateStreams(vertexCount, addChannels, removeChannels, streams, channels);

    // The storage goes away, but the channels and formats just computed remain for a later Resize.
    if (vertexCount == 0)
    {
        FreeMemory(oldData);
        m_Data = nullptr;
        return;
    }
    if (oldData != nullptr && SameLayout(oldChannels, oldStreams, m_Channels, m_Streams))
    {
        // With an unchanged layout the vertices keep their places, so the block can simply be
        // reallocated. Everything from the old data size to the new end is cleared, padding
        // included; when shrinking far enough there is nothing to clear.
        const size_t newEnd = m_DataSize + kVertexDataPadding;
        m_Data = (uint8_t*)ORVEL_REALLOC_ALIGNED(kMemVertexData, oldData, newEnd, kVertexDataAlignment);
        if (newEnd > oldDataSize)
            memset(m_Data + oldDataSize, 0, newEnd - oldDataSize);
        return;
    }
    m_Data = AllocateMemory(m_DataSize);
    if (oldData != nullptr)
    {
        const size_t count = oldVertexCount < vertexCount ? oldVertexCount : vertexCount;
        // Only channels present before and after are copied, up to the smaller vertex count. The
        // old block is freed afterwards because it is the source here.
        CopyChannels(count, oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData, m_Streams, m_Channels,
                     m_Data);
        FreeMemory(oldData);
    }
}

// Exchanges the descriptions together with their pointers; no vertex is copied. The temporary is a
// plain VertexDataInfo on purpose: a VertexData would free the buffer in its destructor while the
// other object still uses it.
void VertexData::Swap(VertexData& other)
{
    VertexDataInfo temp = other;
    static_cast<VertexDataInfo&>(other) = *this;
    static_cast<VertexDataInfo&>(*this) = temp;
}

// Reverses the byte order of each float and half float component in place; color and byte
// components are single bytes and need nothing. A second call restores the original order. The
// layout fields are not changed.
void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + (size_t)stream.stride * v;
            // Walking the channels in ascending order and adding their sizes arrives at the same
            // offsets that UpdateStreams assigned.
            unsigned position = 0;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & StreamChannelBit(c)) == 0)
                    continue;
                const ChannelInfo& info = m_Channels[c];
                const unsigned component = GetChannelFormatSize(info.format);
                uint8_t* p = vertex + position;
                if (info.format == kChannelFormatFloat || info.format == kChannelFormatFloat16)
                {
                    for (unsigned k = 0; k < info.dimension; ++k, p += component)
                    {
                        // Swaps from both ends inward: bytes 0 and 3, then 1 and 2 for a float,
                        // and the single pair for a half float.
                        for (unsigned a = 0, b = component - 1; a < b; ++a, --b)
                        {
                            const uint8_t t = p[a];
                            p[a] = p[b];
                            p[b] = t;
                        }
                    }
                }
                position += GetChannelDataSize(info);
            }
        }
    }
}

// Spreads the older, shorter list over the current channels: the first count records keep their
// places, the one after them becomes the tangent, and the channels between are cleared. With count
// 5, records 0 to 4 stay, 5 and 6 are emptied, and record 5 moves to channel 7.
void VertexData::ConvertLegacyShaderChannels(const dynamic_array<ChannelInfo>& channels, size_t count)
{
    if (count >= kShaderChannelCount || count >= channels.size())
        return;
    for (size_t c = 0; c < count; ++c)
        m_Channels[c] = channels[c];
    for (size_t c = count; c < kShaderChannelTangent; ++c)
        m_Channels[c] = ChannelInfo();
    m_Channels[kShaderChannelTangent] = channels[count];
    // Color components are one byte each, so the four bytes of a color need dimension 4 whatever
    // the record stored.
    if (m_Channels[kShaderChannelColor].format == kChannelFormatColor)
        m_Channels[kShaderChannelColor].dimension = 4;
}

// Writes or reads the mask, vertex count, channel records, data size and bytes; both branches must
// keep this order. Reading fills the members with stored values first, then rebuilds streams and
// offsets from the records rather than trusting a stored layout, and allocates only after the
// checks.
template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // The fields are numbers and raw bytes with no object references among them, so there is
        // nothing to remap.
        return;
    }
    else if constexpr (!TransferFunction::IsReading())
    {
        dynamic_array<ChannelInfo> records;
        records.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHiddenFieldFlag);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHiddenFieldFlag);
        transfer.Transfer(records, "m_Channels", kHiddenFieldFlag);
        // Without a buffer a size of 0 is written, even if the layout computed a larger one.
        unsigned size = m_Data != nullptr ? m_DataSize : 0;
        transfer.TransferTypeless(&size, "m_DataSize", kHiddenFieldFlag);
        transfer.TransferTypelessData(size, m_Data);
    }
    else
    {
        dynamic_array<ChannelInfo> records;
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", kHiddenFieldFlag);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHiddenFieldFlag);
        transfer.Transfer(records, "m_Channels", kHiddenFieldFlag);

        bool refused = false;
        const size_t count = records.size();
        // Three stored forms are accepted: no records, where the mask alone names the channels,
        // six records in the older order, and one record per current channel.
        if (count == 0)
        {
            m_CurrentChannels = ConvertLegacyShaderChannelMask(m_CurrentChannels);
            for (int c = 0; c < kShaderChannelCount; ++c)
                m_Channels[c] = ChannelInfo();
        }
        else if (count == 6)
            ConvertLegacyShaderChannels(records, 5);
        else if (count == kShaderChannelCount)
        {
            for (int c = 0; c < kShaderChannelCount; ++c)
                m_Channels[c] = records[c];
        }
        else
        {
            LogVertexError("Unknown shader channel count");
            m_CurrentChannels = 0;
        }

        // A record that names no stream, format or dimension the layout knows
        // refuses the whole vertex data; its bytes are still consumed below.
        VertexStreamsLayout streams = {{0, 0, 0, 0}};
        VertexChannelsLayout channels = {};
        uint32_t mask = 0;
        for (int c = 0; c < kShaderChannelCount && !refused; ++c)
        {
            const ChannelInfo& info = m_Channels[c];
            if (info.dimension == 0)
                continue;
            // This must come before the lines below, which use the stream number as an array
            // index. It also limits a channel to four components, which bounds the stride.
            if (info.stream >= kMaxVertexStreams || info.format >= kChannelFormatCount || info.dimension > 4)
            {
                char message[160];
                snprintf(message, sizeof(message),
                         "Invalid vertex channel record %d (stream %u, format %u, dimension %u): vertex data ignored", c,
                         info.stream, info.format, info.dimension);
                LogVertexError(message);
                refused = true;
                break;
            }
            streams.channelMasks[info.stream] |= StreamChannelBit(c);
            channels.channels[c].format = info.format;
            channels.channels[c].dimension = info.dimension;
            mask |= StreamChannelBit(c);
        }

        if (!refused)
        {
            // When records name channels, they replace the stored mask entirely. Otherwise the
            // stored mask is used with the default formats, all in one stream.
            if (mask != 0)
                UpdateStreams(m_VertexCount, mask, ~mask, streams, channels);
            else
                UpdateStreams(m_VertexCount, m_CurrentChannels, ~m_CurrentChannels, VertexLayouts::kVertexStreamsDefault,
                              VertexLayouts::kVertexChannelsDefault);
            // A layout past the 32-bit data size cannot describe any stored data.
            size_t end = 0;
            for (int s = 0; s < kMaxVertexStreams; ++s)
                if (m_Streams[s].stride != 0)
                    end = m_Streams[s].offset + (size_t)m_Streams[s].stride * m_VertexCount;
            if (end > 0xFFFFFFFFu)
            {
                LogVertexError("Vertex data too large: vertex data ignored");
                refused = true;
            }
            // Each stored vertex of a layout with data takes at least one of the
            // bytes still to read: a larger count would only be padding, as large
            // as the count asks.
            else if (end != 0 && !transfer.GetCachedReader().FitsInReadableRange(m_VertexCount))
            {
                LogVertexError("Vertex count beyond the stored data: vertex data ignored");
                refused = true;
            }
        }
        // The size the layout needs is kept aside, because m_DataSize is about to take the stored
        // size.
        const uint32_t computedSize = refused ? 0 : m_DataSize;

        unsigned size = 0;
        transfer.TransferTypeless(&size, "m_DataSize", kHiddenFieldFlag);
        FreeMemory(m_Data);
        m_Data = nullptr;
        if (refused)
        {
            transfer.TransferTypelessData(size, nullptr);
            // Clears the whole description, so refused data looks like an empty mesh and no
            // channel claims bytes that do not exist.
            for (int c = 0; c < kShaderChannelCount; ++c)
                m_Channels[c] = ChannelInfo();
            for (int s = 0; s < kMaxVertexStreams; ++s)
                m_Streams[s] = StreamInfo();
            m_CurrentChannels = 0;
            m_VertexCount = 0;
            m_VertexSize = 0;
            m_DataSize = 0;
            return;
        }
        // A stored block shorter than the layout is padded with zeros, so that no
        // vertex read leaves the buffer; the stored size is kept.
        m_DataSize = size;
        // If the layout needs 236 bytes and 200 are stored, the buffer holds 236 plus the padding,
        // the last 36 stay zero, and m_DataSize is 200.
        m_Data = AllocateMemory(size > computedSize ? size : computedSize);
        transfer.TransferTypelessData(size, m_Data);
    }
}

#define ORVEL_VERTEX_DATA_TRANSFER(unused, kind, overridable) template void VertexData::Transfer<kind>(kind & transfer);
// The template body lives in this source file, so each transfer kind has to be instantiated here
// for callers elsewhere to link.
ORVEL_TRANSFER_KINDS(ORVEL_VERTEX_DATA_TRANSFER, unused)
#undef ORVEL_VERTEX_DATA_TRANSFER

// ----------------------------------------------------------------------------
// Channel copying

void CopyVertexDataChannels(size_t vertexCount, uint32_t copyChannels, const VertexDataInfo& source,
                            VertexDataInfo& dest)
{
    // Copies from vertex 0 on both sides. dest must already have storage for vertexCount vertices,
    // and channels that it lacks are skipped.
    CopyChannels(vertexCount, copyChannels, source.m_Streams, source.m_Channels, source.m_Data, dest.m_Streams,
                 dest.m_Channels, dest.m_Data);
}

// Resets the chosen channels for a run of vertices and leaves the other interleaved channels
// untouched. The run must lie inside the allocated vertices, and data must have storage; channels
// that it lacks are skipped.
void ClearVertexDataChannels(size_t firstVertex, size_t vertexCount, uint32_t channels, VertexDataInfo& data)
{
    for (int c = 0; c < kShaderChannelCount && StreamChannelBit(c) <= channels; ++c)
    {
        if ((channels & StreamChannelBit(c)) == 0)
            continue;
        const ChannelInfo& info = data.m_Channels[c];
        const unsigned size = GetChannelDataSize(info);
        if (size == 0)
            continue;
        const StreamInfo& stream = data.m_Streams[info.stream];
        uint8_t* p = data.m_Data + stream.offset + info.offset + (size_t)stream.stride * firstVertex;
        // Bytes of 0xFF make an opaque white in the four-byte color format, so cleared vertices do
        // not turn black when color is multiplied in.
        const int value = c == kShaderChannelColor ? 0xFF : 0;
        for (size_t i = 0; i < vertexCount; ++i, p += stream.stride)
            memset(p, value, size);
    }
}

// Rebuilds the buffer so that new vertex i is old vertex indices[i]; {2, 0, 2} yields three
// vertices, the first and last alike. indices needs newVertexCount entries. The work goes into a
// second buffer because an old vertex may be needed again after its place has been filled. Both
// sides share formats, so raw bytes are copied.
void RemapVertexDataChannels(const uint32_t* indices, size_t newVertexCount, VertexData& data)
{
    VertexData remapped;
    remapped.Resize(newVertexCount, data.m_CurrentChannels, 0, data.GetStreamsLayout(), data.GetChannelsLayout());
    if (data.m_Data != nullptr && remapped.m_Data != nullptr)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& from = data.m_Channels[c];
            if (from.dimension == 0)
                continue;
            const ChannelInfo& to = remapped.m_Channels[c];
            const unsigned size = GetChannelDataSize(from);
            const StreamInfo& srcStream = data.m_Streams[from.stream];
            const StreamInfo& dstStream = remapped.m_Streams[to.stream];
            for (size_t i = 0; i < newVertexCount; ++i)
            {
                const uint32_t j = indices[i];
                if (j >= data.m_VertexCount)
                {
                    LogVertexError("Index out of range in RemapVertexDataChannels()");
                    // The new vertex keeps the zeros of the fresh buffer for this channel. The
                    // test runs once per channel, so one bad index logs as often as there are
                    // channels.
                    continue;
                }
                memcpy(remapped.m_Data + dstStream.offset + to.offset + (size_t)dstStream.stride * i,
                       data.m_Data + srcStream.offset + from.offset + (size_t)srcStream.stride * j, size);
            }
        }
    }
    // After the swap remapped holds the old buffer and frees it on return.
    data.Swap(remapped);
}
