#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxBuffer;
class GfxDevice;
struct DrawBuffersRange;

/// The dynamic vertex and index buffer over ordinary device buffers: chunks are
/// written into device buffers (one ring of buffers per kind in mode 2, one
/// buffer per chunk otherwise) and drawn with the device's DrawBuffers, with
/// the device's default streams for channels the shader needs and the chunk
/// lacks.
///
/// Chunk records are process-wide: two arrays for main-thread handles, chosen
/// by the parity of the handle's frame stamp (a frame's records survive the
/// next frame's start, so the render thread can still draw them), and one for
/// render-thread handles.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, uint32_t bufferMode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    /// Ends the frame: the records of the frame that ended and the render
    /// thread's go, and the next allocations start again at the first buffers.
    void SwapBuffers(uint32_t frame) override;
    GenericDynamicVBOChunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVB(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIB(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, DrawBuffersRange& range, uint32_t stride) override;
    void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    /// A retired chunk no longer holds its buffers: once every chunk written
    /// into a buffer this frame is retired, the ring may wrap onto it before
    /// the frame ends instead of growing.
    void RetireChunk(const DynamicVBOChunkHandle& handle) override;

    uint32_t GetBufferMode() const { return m_BufferMode; }
    uint32_t GetMinVertexBufferSize() const { return m_MinVertexBufferSize; }
    uint32_t GetMinIndexBufferSize() const { return m_MinIndexBufferSize; }
    const std::vector<GfxBuffer*>& GetVertexBuffers() const { return m_Vertices.buffers; }
    const std::vector<GfxBuffer*>& GetIndexBuffers() const { return m_Indices.buffers; }

    /// The size to which the sizing rule would resize buffer for size bytes (no
    /// minimum), or 0 when it stays.
    uint32_t GetAllocateSize(const GfxBuffer* buffer, uint32_t size) const;
    /// Resize the buffer at position in its list as the sizing rule asks; true when it now holds size.
    bool ReserveVertexBuffer(size_t position, uint32_t size);
    bool ReserveIndexBuffer(size_t position, uint32_t size);

    typedef dynamic_array<GenericDynamicVBOChunk, 8> ChunkArray;
    /// Records of main-thread handles by stamp parity, and of render-thread handles.
    static ChunkArray s_ChunkArray[2];
    static ChunkArray s_RenderThreadChunkArray;

private:
    struct BufferList
    {
        std::vector<GfxBuffer*> buffers;
        /// Per buffer, the chunks written into it this frame that are not
        /// retired: a buffer may be written again only when it holds none.
        std::vector<uint32_t> held;
        uint32_t writeOffset = 0;
        ptrdiff_t current = -1;
        /// Buffers [0, used) were written since the frame began.
        ptrdiff_t used = 0;
        uint32_t minimum = 0;
        bool index = false;
    };

    void* Allocate(BufferList& list, uint32_t bytes, const DynamicVBOChunkHandle& handle);
    /// The buffer the list moves on to: the first after the current one, in
    /// ring order, that holds no chunk of this frame; the list's size (a new
    /// buffer) when every one does.
    static ptrdiff_t NextFreeBuffer(const BufferList& list);
    static void Unhold(BufferList& list, const GfxBuffer* buffer);
    bool Reserve(BufferList& list, size_t position, uint32_t wanted);

    GfxDevice& m_Device;
    uint32_t m_BufferMode;
    BufferList m_Vertices;
    BufferList m_Indices;
    uint32_t m_MinVertexBufferSize;
    uint32_t m_MinIndexBufferSize;
};
