#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxBuffer;
class GfxDevice;
struct DrawBuffersRange;

/// The record of one chunk of a GenericDynamicVBO.
struct GenericDynamicVBOChunk
{
    bool indexed = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    GfxPrimitiveType primitive = (GfxPrimitiveType)0xFFFFFFFF;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
};

/// The dynamic vertex and index buffer over ordinary device buffers: chunks are
/// written into device buffers (one ring of buffers per kind in mode 2, one
/// buffer per chunk otherwise) and drawn with the device's DrawBuffers.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, uint32_t bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                   VertexDeclaration* declaration, const DrawParams* params) override;
    void SwapBuffers(uint32_t frame) override;

    /// The record of a handle (null when it has none); with create the records grow to hold it.
    GenericDynamicVBOChunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create);
    /// False for a handle without chunk, or one of an ended frame.
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const override;

    uint32_t GetBufferMode() const { return m_BufferMode; }
    uint32_t GetMinVertexBufferSize() const { return m_MinVertexBufferSize; }
    uint32_t GetMinIndexBufferSize() const { return m_MinIndexBufferSize; }
    const std::vector<GfxBuffer*>& GetVertexBuffers() const { return m_Vertices.buffers; }
    const std::vector<GfxBuffer*>& GetIndexBuffers() const { return m_Indices.buffers; }
    bool IsRenderThreadInstance() const { return m_RenderThread; }

    /// The size to which the sizing rule would resize buffer for size bytes (no
    /// minimum), or 0 when it stays.
    uint32_t GetAllocateSize(const GfxBuffer* buffer, uint32_t size) const;
    /// Resize the buffer at position in its list as the sizing rule asks; true when it now holds size.
    bool ReserveVertexBuffer(size_t position, uint32_t size);
    bool ReserveIndexBuffer(size_t position, uint32_t size);

private:
    struct BufferList
    {
        std::vector<GfxBuffer*> buffers;
        uint32_t writeOffset = 0;
        ptrdiff_t current = -1;
        uint32_t minimum = 0;
        bool index = false;
    };

    DynamicVBOChunkHandle NewHandle();
    void* Allocate(BufferList& list, uint32_t bytes, const DynamicVBOChunkHandle& handle, bool vertices);
    bool Reserve(BufferList& list, size_t position, uint32_t wanted);
    void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels,
                           VertexDeclaration* declaration, DrawBuffersRange& range, uint32_t stride);

    GfxDevice& m_Device;
    uint32_t m_BufferMode;
    BufferList m_Vertices;
    BufferList m_Indices;
    uint32_t m_MinVertexBufferSize;
    uint32_t m_MinIndexBufferSize;
    bool m_RenderThread;
    uint32_t m_FrameIndex;
    uint32_t m_NextChunkID;
    std::vector<GenericDynamicVBOChunk> m_Chunks[2];
    std::vector<GenericDynamicVBOChunk> m_RenderThreadChunks;
    std::vector<uint16_t> m_QuadScratch;
};
