#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuffer;
class GfxDevice;
class MeshVertexFormat;

/// Immediate-mode drawing of a device: vertices issued one at a time between
/// Begin and End, with a current normal, colour and texture coordinates. They
/// are collected into batches of at most kMaxVertices and each batch is drawn
/// through the device, from the dynamic vertex buffer or from this object's
/// own vertex buffer (chosen by the caps when the object is made).
class DrawImmediate
{
public:
    /// One immediate vertex (88 bytes): position, normal, colour, four texture coordinates.
    struct ImmediateVert
    {
        float vertex[3];
        float normal[3];
        float color[4];
        float texCoords[4][3];
    };

    enum
    {
        kMaxVertices = 768,
        kVertexStride = 88,
        kBufferBytes = kMaxVertices * kVertexStride,
        kQuadIndexQuads = 192,
        kQuadIndexCount = kQuadIndexQuads * 6
    };

    explicit DrawImmediate(GfxDevice& device);
    ~DrawImmediate();

    /// Opens a batch of the type (ignored while one is open); null channels take the defaults.
    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    /// Draws the open batch.
    void End();
    /// Adds a vertex at the position with the current attributes; dropped outside Begin/End.
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    /// Units 0 to 3; other units are ignored.
    void TexCoord(int unit, float x, float y, float z);
    /// Resets the current vertex: zeros, colour white.
    void Invalidate();

    const ImmediateVert& GetCurrentVertex() const { return m_Current; }
    const ChannelAssigns& GetDefaultChannels() const { return m_DefaultChannels; }
    const MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    bool UsesDynamicVBO() const { return m_UseDynamicVBO; }
    GfxBuffer* GetQuadsIndexBuffer() const { return m_QuadsIndexBuffer; }

private:
    void Create();
    void CreateVertexBuffer();
    void BeginBuffer();
    void FlushBuffer();
    void BuildQuadBuffer();

    GfxDevice& m_Device;
    ChannelAssigns m_Channels;
    ChannelAssigns m_DefaultChannels;
    MeshVertexFormat* m_VertexFormat;
    GfxBuffer* m_VertexBuffer;
    GfxBuffer* m_QuadsIndexBuffer;
    ImmediateVert* m_WritePtr;
    DynamicVBOChunkHandle m_ChunkHandle;
    ImmediateVert m_Current;
    ImmediateVert m_Saved;
    GfxPrimitiveType m_Mode;
    uint32_t m_NumVertices;
    bool m_UseDynamicVBO;
};
static_assert(sizeof(DrawImmediate::ImmediateVert) == 88, "an immediate vertex is 88 bytes");
