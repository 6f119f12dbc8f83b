#include "Runtime/GfxDevice/MeshVertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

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

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat*)
{
    const uint32_t mask = channelMask & m_AvailableChannels;
    std::map<uint32_t, VertexDeclaration*>::const_iterator found = m_Declarations.find(mask);
    if (found != m_Declarations.end())
        return found->second;
    VertexChannelsInfo requested = {};
    for (int channel = 0; channel < 8; ++channel)
    {
        if (mask & (1u << channel))
            requested.channels[channel] = m_Channels.channels[channel];
    }
    GfxDevice& device = m_RealDevice ? GetRealGfxDevice() : GetGfxDevice();
    VertexDeclaration* declaration = device.GetVertexDeclaration(requested);
    m_Declarations[mask] = declaration;
    return declaration;
}
