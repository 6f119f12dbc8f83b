#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"

class VertexDeclaration;

/// One vertex channel layout and the device declarations drawn with it, one
/// per requested channel mask. In this form a format serves one stream and
/// no second format; the mesh area's format cache completes it.
class MeshVertexFormat
{
public:
    /// formatNumber tells formats apart; realDevice: declarations come from the
    /// real device rather than the current one.
    MeshVertexFormat(int formatNumber, const VertexChannelsInfo& channels, bool realDevice);

    /// The channels this layout holds, one bit per shader channel.
    uint32_t GetAvailableChannels() const { return m_AvailableChannels; }
    const VertexChannelsInfo& GetChannels() const { return m_Channels; }
    int GetFormatNumber() const { return m_FormatNumber; }

    /// The declaration for the requested channels this layout holds (made on
    /// first request; the device owns it). second is not used in this form.
    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second = nullptr);

private:
    int m_FormatNumber;
    bool m_RealDevice;
    uint32_t m_AvailableChannels;
    VertexChannelsInfo m_Channels;
    std::map<uint32_t, VertexDeclaration*> m_Declarations;
};
