/*
 * Collects vertices one call at a time in buffer memory and draws them in batches. Begin chooses
 * the channels and opens a batch, the attribute setters change the current vertex, Vertex copies
 * that vertex into the batch, and End draws what is left. A full batch is drawn and replaced on
 * the way. A non-null m_WritePtr marks an open batch, and without one Vertex and End do nothing.
 * The memory comes from the device's shared dynamic VBO or from a buffer owned here, as the
 * capabilities decide at construction.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"

namespace
{
// Format number of the immediate vertex layout among the mesh vertex formats.
const int kImmediateVertexFormatNumber = 1;
}

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device)
    , m_VertexFormat(nullptr)
    , m_VertexBuffer(nullptr)
    , m_QuadsIndexBuffer(nullptr)
    , m_WritePtr(nullptr)
    , m_Mode(kPrimitiveTriangles)
    , m_NumVertices(0)
    , m_UseDynamicVBO(GetGraphicsCaps().hasDynamicVBO)
{
    // With attribute slots, position, normal and colour go to components 12 to 14 and the texture
    // coordinates to 15 to 18. These defaults serve each Begin that passes no channels.
    if (GetGraphicsCaps().useImmediateAttribSlots)
    {
        m_DefaultChannels.Bind(kShaderChannelVertex, (VertexComponent)12);
        m_DefaultChannels.Bind(kShaderChannelNormal, (VertexComponent)13);
        m_DefaultChannels.Bind(kShaderChannelColor, (VertexComponent)14);
        for (int unit = 0; unit < 4; ++unit)
            m_DefaultChannels.Bind((ShaderChannel)(kShaderChannelTexCoord0 + unit), (VertexComponent)(15 + unit));
    }
    else
    {
        m_DefaultChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_DefaultChannels.Bind(kShaderChannelNormal, kVertexCompNormal);
        m_DefaultChannels.Bind(kShaderChannelColor, kVertexCompColor);
        for (int unit = 0; unit < 4; ++unit)
            m_DefaultChannels.Bind((ShaderChannel)(kShaderChannelTexCoord0 + unit),
                                   (VertexComponent)(kVertexCompTexCoord0 + unit));
    }
    // The vertex format must exist before the first flush, which uses it unchecked. The vertex
    // buffer waits for the first Begin that needs it.
    Create();
    Invalidate();
    std::memcpy(&m_Saved, &m_Current, sizeof(m_Saved));
}

DrawImmediate::~DrawImmediate()
{
    ORVEL_DELETE(m_VertexFormat, kMemGfxDevice);
    // The buffers are released through the device, which must therefore outlive this object.
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_QuadsIndexBuffer != nullptr)
        m_Device.DeleteBuffer(m_QuadsIndexBuffer);
}

void DrawImmediate::Create()
{
    // One stream of float channels: position, normal, colour, four texture coordinates.
    VertexChannelsInfo channels = {};
    channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    channels.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
    channels.channels[kShaderChannelColor] = ChannelInfo{0, 24, 0, 4};
    // Three floats take 12 bytes, so the units start at 40, 52, 64 and 76 and the vertex ends at
    // 88. ImmediateVert must have this same layout, because vertices are copied in as raw bytes.
    for (int unit = 0; unit < 4; ++unit)
        channels.channels[kShaderChannelTexCoord0 + unit] = ChannelInfo{0, (uint8_t)(40 + unit * 12), 0, 3};
    m_VertexFormat = ORVEL_NEW(MeshVertexFormat, kMemGfxDevice)(kImmediateVertexFormatNumber, channels, true);
}

void DrawImmediate::CreateVertexBuffer()
{
    m_VertexBuffer = m_Device.CreateVertexBuffer();
    // Passes no data: this only sizes the buffer, which each batch then fills. If creation failed,
    // the pointer stays null and the next Begin tries again.
    if (m_VertexBuffer != nullptr)
        m_Device.UpdateBuffer(m_VertexBuffer, kGfxBufferModeDynamic, kGfxBufferLabelInternal, kBufferBytes, nullptr, 0);
}

void DrawImmediate::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    // A Begin inside an open batch is ignored; the mode, channels and attributes of the first one
    // stay in force.
    if (m_WritePtr != nullptr)
        return;
    if (!m_UseDynamicVBO && m_VertexBuffer == nullptr)
        CreateVertexBuffer();
    m_Channels = channels != nullptr ? *channels : m_DefaultChannels;
    m_Mode = type;
    // Needs m_Mode set already, since the dynamic chunk is requested for that topology.
    BeginBuffer();
    // Attributes set before Begin are lost here, so they must be set between Begin and the Vertex
    // call that uses them.
    Invalidate();
}

void DrawImmediate::BeginBuffer()
{
    m_NumVertices = 0;
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        // When no chunk is available the null pointer turns the following Vertex and End calls
        // into no-ops.
        if (vbo.GetChunk(kVertexStride, kMaxVertices, 0, m_Mode, &m_ChunkHandle))
            m_WritePtr = reinterpret_cast<ImmediateVert*>(m_ChunkHandle.vertexData);
        else
            m_WritePtr = nullptr;
    }
    else if (m_VertexBuffer != nullptr)
        m_WritePtr = static_cast<ImmediateVert*>(m_Device.BeginBufferWrite(m_VertexBuffer, 0, kBufferBytes));
    else
        m_WritePtr = nullptr;
}

void DrawImmediate::End()
{
    FlushBuffer();
}

void DrawImmediate::Vertex(float x, float y, float z)
{
    if (m_WritePtr == nullptr)
        return;
    m_Current.vertex[0] = x;
    m_Current.vertex[1] = y;
    m_Current.vertex[2] = z;
    // Copies the whole current vertex, so a normal, colour or texture coordinate carries on to
    // later vertices until it is changed.
    std::memcpy(&m_WritePtr[m_NumVertices], &m_Current, sizeof(ImmediateVert));
    ++m_NumVertices;
    // Keeps the last vertex but one of a strip batch, because the next call overwrites m_Current.
    if (m_NumVertices == kMaxVertices - 1 && m_Mode == kPrimitiveTriangleStrip)
        std::memcpy(&m_Saved, &m_Current, sizeof(ImmediateVert));
    // Flushing as soon as the batch is full keeps the next write inside the buffer. Only triangle
    // strips carry vertices over, so for lists kMaxVertices must be a multiple of the vertices per
    // primitive.
    if (m_NumVertices == kMaxVertices)
    {
        FlushBuffer();
        BeginBuffer();
        // A strip goes on across batches from its last two vertices.
        if (m_Mode == kPrimitiveTriangleStrip && m_WritePtr != nullptr)
        {
            // The carried pair begins the strip's triangle number kMaxVertices - 2, counted from
            // 0, so kMaxVertices must be even for the winding to continue unchanged.
            std::memcpy(&m_WritePtr[0], &m_Saved, sizeof(ImmediateVert));
            std::memcpy(&m_WritePtr[1], &m_Current, sizeof(ImmediateVert));
            m_NumVertices = 2;
        }
    }
}

void DrawImmediate::FlushBuffer()
{
    if (m_WritePtr == nullptr)
        return;
    const uint32_t vertices = m_NumVertices;
    const uint32_t primitives = GetPrimitiveCount(m_Mode, vertices);
    // The declaration is chosen by the source mask, so it follows the channels given to Begin.
    VertexDeclaration* declaration = m_VertexFormat->GetVertexDeclaration(m_Channels.GetSourceMap());
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        // The chunk is released with the number of vertices really written, and this happens even
        // when they form no primitive and nothing is drawn.
        vbo.ReleaseChunk(m_ChunkHandle, vertices, 0);
        if (primitives > 0)
            vbo.DrawChunk(m_ChunkHandle, m_Channels, m_VertexFormat->GetAvailableChannels(), declaration, nullptr);
        m_ChunkHandle = DynamicVBOChunkHandle();
    }
    else
    {
        m_Device.EndBufferWrite(m_VertexBuffer, vertices * kVertexStride);
        if (primitives > 0)
        {
            DrawBuffersRange range = {};
            range.topology = m_Mode;
            range.vertexCount = vertices;
            range.instanceCount = 1;
            GfxBuffer* indexBuffer = nullptr;
            // Without native quads, each four vertices become six indices: 10 vertices give 10 / 4
            // = 2 quads and 12 indices, and the last two vertices are not drawn.
            if (m_Mode == kPrimitiveQuads && !GetGraphicsCaps().hasImmediateQuads)
            {
                // Built on first need and reused by later batches, so kQuadIndexQuads must cover
                // kMaxVertices / 4 quads.
                if (m_QuadsIndexBuffer == nullptr)
                    BuildQuadBuffer();
                indexBuffer = m_QuadsIndexBuffer;
                range.topology = kPrimitiveTriangles;
                range.indexCount = (vertices / 4) * 6;
            }
            VertexStreamSource stream = {m_VertexBuffer, kVertexStride, 0};
            m_Device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, m_Channels);
        }
    }
    // Marks the batch as closed, so a second End does nothing and Begin is accepted again.
    m_WritePtr = nullptr;
    m_NumVertices = 0;
}

void DrawImmediate::BuildQuadBuffer()
{
    m_QuadsIndexBuffer = m_Device.CreateIndexBuffer();
    if (m_QuadsIndexBuffer == nullptr)
        return;
    uint16_t* indices = (uint16_t*)ORVEL_MALLOC(kMemTempAlloc, kQuadIndexCount * sizeof(uint16_t));
    for (int quad = 0; quad < kQuadIndexQuads; ++quad)
    {
        // Quad 1 has b = 4 and gives 5, 6, 4 and 6, 7, 4: two triangles with the same winding that
        // share the diagonal from 4 to 6.
        const uint16_t b = (uint16_t)(quad * 4);
        uint16_t* out = indices + quad * 6;
        out[0] = b + 1;
        out[1] = b + 2;
        out[2] = b;
        out[3] = b + 2;
        out[4] = b + 3;
        out[5] = b;
    }
    m_Device.UpdateBuffer(m_QuadsIndexBuffer, kGfxBufferModeImmutable, kGfxBufferLabelInternal,
                          kQuadIndexCount * sizeof(uint16_t), indices, 0);
    ORVEL_FREE(kMemTempAlloc, indices);
}

void DrawImmediate::Normal(float x, float y, float z)
{
    m_Current.normal[0] = x;
    m_Current.normal[1] = y;
    m_Current.normal[2] = z;
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        TexCoord(unit, x, y, z);
}

void DrawImmediate::TexCoord(int unit, float x, float y, float z)
{
    // Other units are ignored, which keeps the writes below inside texCoords.
    if (unit < 0 || unit >= 4)
        return;
    m_Current.texCoords[unit][0] = x;
    m_Current.texCoords[unit][1] = y;
    m_Current.texCoords[unit][2] = z;
}

void DrawImmediate::Invalidate()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    // Colour starts as opaque white and the rest as zero, so a caller that sets no colour gets
    // white vertices.
    for (float& channel : m_Current.color)
        channel = 1.0f;
}
