#include "Runtime/GfxDevice/MeshVertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Bits 3 to 6. These stay in a requested mask even when the layout lacks them, because a missing
// coordinate can borrow a lower one.
const uint32_t kTexCoordChannels = 0x78;

// Default streams: normal and tangent read the second kind, every other
// channel the first; each reads a colour at a fixed offset of an 8-byte element.
int DefaultStreamKind(int channel)
{
    return channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
}

uint8_t DefaultStreamOffset(int channel)
{
    switch (channel)
    {
    case kShaderChannelNormal:
    case kShaderChannelColor: return 0;
    default: return 4;
    }
}
}

MeshVertexFormat::MeshVertexFormat(int formatNumber, const VertexChannelsInfo& channels, bool realDevice)
    : m_FormatNumber(formatNumber)
    , m_RealDevice(realDevice)
    , m_AvailableChannels(0)
    , m_Channels(channels)
{
    for (int channel = 0; channel < 8; ++channel)
    {
        if (channels.channels[channel].IsValid())
            m_AvailableChannels |= 1u << channel;
    }
}

uint8_t MeshVertexFormat::GetUsedStreamCount() const
{
    // Gaps count too: channels on streams 0 and 2 give 3, so streams placed afterwards never
    // collide with one in use.
    int highest = -1;
    for (int channel = 0; channel < 8; ++channel)
    {
        const ChannelInfo& info = m_Channels.channels[channel];
        if (info.IsValid() && (int)info.stream > highest)
            highest = info.stream;
    }
    return highest < 0 ? 1 : (uint8_t)(highest + 1);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second)
{
    // Dropping bits that cannot affect the result lets different requests share one cache entry.
    const uint32_t mask = channelMask & (m_AvailableChannels | GetGraphicsCaps().requiredShaderChannels | kTexCoordChannels);
    // Mask 5 with second format number 3 gives the key 0x300000005.
    const uint64_t key = (uint64_t)mask | ((uint64_t)(second != nullptr ? (uint32_t)second->m_FormatNumber : 0u) << 32);
    std::map<uint64_t, VertexDeclaration*>::const_iterator found = m_Declarations.find(key);
    if (found != m_Declarations.end())
        return found->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(mask, second);
    m_Declarations[key] = declaration;
    return declaration;
}

VertexDeclaration* MeshVertexFormat::CreateVertexDeclaration(uint32_t mask, const MeshVertexFormat* second)
{
    VertexChannelsInfo out = {};
    VertexChannelsInfo secondChannels = {};
    int nextStream = GetUsedStreamCount();
    if (second != nullptr)
    {
        // Works on a copy, since the shift below applies to this pairing only. If this layout uses
        // two streams, the second format's stream 0 becomes 2, and default streams start after its
        // last one.
        secondChannels = second->m_Channels;
        for (ChannelInfo& info : secondChannels.channels)
        {
            if (info.IsValid())
                info.stream = (uint8_t)(info.stream + nextStream);
        }
        nextStream += second->GetUsedStreamCount();
    }
    // One stream number per default kind, -1 until a channel first needs it.
    int defaultSlots[2] = {-1, -1};
    const ChannelInfo* latestTexCoord = nullptr;
    const uint32_t required = GetGraphicsCaps().requiredShaderChannels;
    // Stops once the channel's bit exceeds the mask, as no higher channel can be requested then. A
    // zero mask gives an empty layout.
    for (int channel = 0; channel < 8 && (1u << channel) <= mask; ++channel)
    {
        // Where both formats hold a channel, the second one wins.
        const ChannelInfo* candidate = secondChannels.channels[channel].IsValid() ? &secondChannels.channels[channel]
                                                                                   : &m_Channels.channels[channel];
        const bool texCoord = channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
        // Remembered before the mask test, so a coordinate that was not requested can still stand
        // in for a higher one. With only coordinate 0 present, a request for coordinate 1 alone
        // reads coordinate 0.
        if (texCoord && candidate->IsValid())
            latestTexCoord = candidate;
        if (!(mask & (1u << channel)))
            continue;
        if (candidate->IsValid())
            out.channels[channel] = *candidate;
        else if (texCoord && latestTexCoord != nullptr)
            out.channels[channel] = *latestTexCoord; // a missing coordinate reads the nearest lower one
        else if (required & (1u << channel))
        {
            // The reference writes the number back into defaultSlots, so later channels of the
            // same kind share the stream. Normal and tangent together take one stream, at offsets
            // 0 and 4.
            int& slot = defaultSlots[DefaultStreamKind(channel)];
            if (slot < 0)
                slot = nextStream++;
            out.channels[channel].stream = (uint8_t)slot;
            out.channels[channel].offset = DefaultStreamOffset(channel);
            out.channels[channel].format = 2; // colour bytes
            out.channels[channel].dimension = 4;
        }
    }
    GfxDevice& device = m_RealDevice ? GetRealGfxDevice() : GetGfxDevice();
    return device.GetVertexDeclaration(out);
}

// ----------------------------------------------------------------------------
// Default streams

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount,
                                    uint32_t requestedChannels, uint32_t availableChannels)
{
    // Only channels that are requested, absent and required by the device need feeding; usually
    // required means colour alone, the default set by GraphicsCaps.
    const uint32_t missing = requestedChannels & ~availableChannels & GetGraphicsCaps().requiredShaderChannels;
    if (missing == 0)
        return;
    bool kindAdded[kGfxDefaultVertexBufferCount] = {false, false};
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (!(missing & (1u << channel)))
            continue;
        const int kind = channel == kShaderChannelNormal || channel == kShaderChannelTangent
                             ? kGfxDefaultVertexBufferRedBlue
                             : kGfxDefaultVertexBufferWhiteBlack;
        if (kindAdded[kind])
            continue;
        // Marked before the room check, so a kind that found no slot is not tried again for its
        // next channel.
        kindAdded[kind] = true;
        // Four slots in all: a default stream without room is left out.
        if (buffers.vertexBufferCount >= 4)
            continue;
        VertexStreamSource& slot = buffers.vertexBuffers[buffers.vertexBufferCount++];
        slot.buffer = device.GetDefaultVertexBuffer((GfxDefaultVertexBufferType)kind, vertexCount);
        // Matches the 8-byte element that DefaultStreamOffset indexes: two 4-byte colours.
        slot.stride = 8;
        slot.padding = 0;
    }
}

void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t requestedChannels, uint32_t availableChannels)
{
    // Vertices are addressed from the start of the buffer, so the default one must reach the end
    // of the range. Base 100, first 20 and count 50 ask for 170 vertices.
    AddDefaultStreamsToMeshBuffers(device, buffers, range.baseVertex + range.firstVertex + range.vertexCount,
                                   requestedChannels, availableChannels);
}
