#pragma once

// The vertex layout of a mesh: up to eight channels (position, normal, colour,
// four texture coordinates, tangent) stored in up to four streams, each channel
// with its own component format and count, and the buffer that holds them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"

/// The format of one component of a vertex channel.
enum VertexChannelFormat
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
    kChannelFormatCount = 4
};

/// Byte size of one component of each format.
extern const uint8_t kVertexChannelFormatSizes[kChannelFormatCount];
/// The channel names used in messages ("vertex", "normal", "color", "texcoord", ...).
extern const char* const kShaderChannelNames[kShaderChannelCount];

/// Component size of a format byte (0 for a value that names no format).
inline unsigned GetChannelFormatSize(uint8_t format)
{
    return format < kChannelFormatCount ? kVertexChannelFormatSizes[format] : 0;
}

/// Byte size of a channel: component size times dimension.
inline unsigned GetChannelDataSize(const ChannelInfo& info)
{
    return info.dimension * GetChannelFormatSize(info.format);
}

/// A format and a dimension; as a 16-bit value the format is the low byte.
struct ChannelFormatDimension
{
    uint8_t format;
    uint8_t dimension;
};

/// The format and dimension of each channel.
struct VertexChannelsLayout
{
    ChannelFormatDimension channels[kShaderChannelCount];
};

/// The channel mask of each stream.
struct VertexStreamsLayout
{
    uint32_t channelMasks[4];
};

enum { kMaxVertexStreams = 4 };

struct StreamInfo
{
    uint32_t channelMask = 0;
    /// Byte offset of the stream's first vertex in the vertex buffer.
    uint32_t offset = 0;
    uint8_t stride = 0;

    bool operator==(const StreamInfo& o) const
    {
        return channelMask == o.channelMask && offset == o.offset && stride == o.stride;
    }
    bool operator!=(const StreamInfo& o) const { return !(*this == o); }
};

namespace VertexLayouts
{
/// Every channel in stream 0.
extern const VertexStreamsLayout kVertexStreamsDefault;
/// Vertex, normal and tangent in stream 0; colour and texture coordinates in stream 1.
extern const VertexStreamsLayout kVertexStreamsSkinnedHotColdSplit;
/// float x 3, float x 3, colour x 4, four times float x 2, float x 4.
extern const VertexChannelsLayout kVertexChannelsDefault;
}

/// Moves the old tangent bit (5) to bit 7; bits 0 to 4 stay, old bits 6 and 7 are dropped.
uint32_t ConvertLegacyShaderChannelMask(uint32_t mask);
/// Stride of one interleaved stream holding the channels of mask in channel order;
/// writes each channel's offset into offsets when given.
unsigned CalculateVertexSize(uint32_t mask, const VertexChannelsLayout& layout, unsigned* offsets = nullptr);
/// Fills the records of the channels of mask as one interleaved stream 0; returns the stride.
unsigned BuildSingleStreamChannelInfo(uint32_t mask, const VertexChannelsLayout& layout, ChannelInfo* channels);
/// The same over both masks: a channel of mask0 takes layout0, any other layout1.
unsigned BuildSingleStreamChannelInfo(uint32_t mask0, const VertexChannelsLayout& layout0, uint32_t mask1,
                                      const VertexChannelsLayout& layout1, ChannelInfo* channels);

/// A layout and a pointer to the bytes it describes (not owned).
class VertexDataInfo
{
public:
    VertexDataInfo();

    /// Recomputes channels, streams, sizes and counts; never touches m_Data.
    void UpdateStreams(size_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                       const VertexStreamsLayout& streams, const VertexChannelsLayout& channels);
    VertexChannelsLayout GetChannelsLayout() const;
    VertexStreamsLayout GetStreamsLayout() const;
    /// Describes a caller's tightly packed array of one channel.
    void SetAsSingleChannel(void* data, size_t vertexCount, ShaderChannel channel, ChannelFormatDimension format);
    int GetActiveStreamCount() const;
    /// The lowest stream holding channel, or -1.
    int GetStreamIndex(ShaderChannel channel) const;

    bool HasChannel(ShaderChannel channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    size_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    /// Address of channel's component data for vertex 0 (null for an absent channel or no buffer).
    uint8_t* GetChannelPointer(int channel) const;
    unsigned GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    ChannelInfo m_Channels[kShaderChannelCount];
    StreamInfo m_Streams[kMaxVertexStreams];
    size_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint32_t m_DataSize;
};

/// A VertexDataInfo that owns its buffer: m_DataSize + 16 bytes, 32-byte
/// aligned, zero-filled, under the "VertexData" label.
class VertexData : public VertexDataInfo
{
public:
    VertexData() {}
    /// A copy holding the channels of mask, in the source's stream masks and formats.
    VertexData(const VertexData& source, uint32_t copyChannels);
    /// A copy holding the channels of mask, laid out by the given layouts.
    VertexData(const VertexData& source, uint32_t copyChannels, const VertexStreamsLayout& streams,
               const VertexChannelsLayout& channels);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    /// Changes the vertex count and the channel set, keeping what remains.
    void Resize(size_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const VertexStreamsLayout& streams,
                const VertexChannelsLayout& channels);
    void Swap(VertexData& other);
    /// Frees the buffer and keeps the layout and the sizes.
    void Deallocate();
    /// Reverses the byte order of every float and half-float component.
    void SwapEndianess();
    /// Fills the channel records from an older, shorter list of count records.
    void ConvertLegacyShaderChannels(const dynamic_array<ChannelInfo>& channels, size_t count);

    /// size + 16 zeroed bytes, 32-byte aligned, under "VertexData".
    static uint8_t* AllocateMemory(size_t size);
    static void FreeMemory(void* data);

    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void CopyFrom(const VertexData& source, uint32_t copyChannels, const VertexStreamsLayout& streams,
                  const VertexChannelsLayout& channels, bool blockCopyNeedsSameLayout);
};

inline void swap(VertexData& a, VertexData& b)
{
    a.Swap(b);
}

/// Copies the channels of mask for vertices 0 to count - 1 from one layout into another, converting formats.
void CopyVertexDataChannels(size_t vertexCount, uint32_t copyChannels, const VertexDataInfo& source,
                            VertexDataInfo& dest);
/// Fills the channels of mask of count vertices from firstVertex with their cleared values
/// (0xFF bytes for the colour channel, 0 otherwise).
void ClearVertexDataChannels(size_t firstVertex, size_t vertexCount, uint32_t channels, VertexDataInfo& data);
/// Rebuilds data so that new vertex i is a copy of old vertex indices[i].
void RemapVertexDataChannels(const uint32_t* indices, size_t newVertexCount, VertexData& data);
