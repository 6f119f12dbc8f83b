#pragma once

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;

/// What one draw of a mesh needs: its index buffer, up to four vertex streams
/// (the mesh's own, an additional-streams mesh's and the device's default
/// streams together) and the declaration that reads them.
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t vertexBufferCount = 0;
    VertexStreamSource vertexBuffers[4] = {};
    VertexDeclaration* vertexDecl = nullptr;
};

/// One vertex channel layout and the device declarations drawn with it, one
/// per requested channel mask and second format. Channels the layout lacks
/// but the device must be fed read default streams placed after the layout's
/// (and the second format's) streams.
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

    /// The declaration for drawing this layout's streams, then second's, then
    /// default streams (made on first request; the device owns it).
    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask, const MeshVertexFormat* second = nullptr);
    /// One more than the highest stream a present channel uses; 1 with none.
    uint8_t GetUsedStreamCount() const;
    /// Forgets every declaration (the device dropped them).
    void ReleaseDeclarations() { m_Declarations.clear(); }

private:
    int m_FormatNumber;
    bool m_RealDevice;
    uint32_t m_AvailableChannels;
    VertexChannelsInfo m_Channels;
    VertexDeclaration* CreateVertexDeclaration(uint32_t mask, const MeshVertexFormat* second);

    /// Key: low half the effective mask, high half the second format's number.
    std::map<uint64_t, VertexDeclaration*> m_Declarations;
};

/// Appends the device's default streams for channels requested that neither
/// the mesh nor its additional streams hold and the device must be fed.
/// Writes nothing past the fourth slot: a default stream without room is skipped.
void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount,
                                    uint32_t requestedChannels, uint32_t availableChannels);
void AddDefaultStreamsToMeshBuffers(GfxDevice& device, MeshBuffers& buffers, const DrawBuffersRange& range,
                                    uint32_t requestedChannels, uint32_t availableChannels);
