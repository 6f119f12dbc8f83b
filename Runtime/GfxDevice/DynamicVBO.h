#pragma once

#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns;
class GfxBuffer;
class VertexDeclaration;
struct DrawBuffersRange;

/// A reservation of dynamic vertex and index memory: the write pointers, the
/// chunk's ID (-1 when none is held) and its frame stamp: bit 31 set for a
/// handle made on the render thread (it never expires), else the low 31 bits
/// of the frame in which it was made.
struct DynamicVBOChunkHandle
{
    uint8_t* vertexData;
    uint8_t* indexData;
    uint32_t id;
    uint32_t frame;

    DynamicVBOChunkHandle() : vertexData(nullptr), indexData(nullptr), id(0xFFFFFFFFu), frame(0) {}
    bool IsValid() const { return id != 0xFFFFFFFFu; }
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "chunk handle is 24 bytes");

/// The record of one chunk: what was asked for (then written), its topology
/// and where its bytes lie.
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

/// The device's dynamic vertex buffer: per-frame chunks of vertex and index
/// memory. The base owns the chunk protocol (handles stamped with a frame,
/// chunk numbering, quads turned into triangles for devices without them, the
/// draw of a chunk's range); each kind supplies the memory, the records and
/// the draw call (GfxDevice::CreateDynamicVBO makes the device's kind).
///
/// An instance is used from one thread. Main-thread handles number from one
/// process-wide counter incremented atomically, so handles may be allocated
/// from several threads; render-thread instances (made on another thread)
/// number their own and stamp bit 31, so their handles never collide with the
/// frame-stamped ones the main thread recorded.
class DynamicVBO
{
public:
    /// What to draw of a chunk when not all of it: five u32 in this order,
    /// the offsets in bytes from the chunk's start.
    struct DrawParams
    {
        uint32_t stride;
        uint32_t firstVertex;
        uint32_t vertexCount;
        uint32_t firstIndex;
        uint32_t indexCount;
    };

    DynamicVBO();
    virtual ~DynamicVBO();

    /// Ends the main thread's frame: chunk numbering starts again; returns the
    /// frame index before its increment.
    static uint32_t NextFrame();
    /// A new chunk ID and stamp, both pointers null.
    DynamicVBOChunkHandle AllocateHandle();
    /// Whether a handle made earlier still names a chunk: never without an ID,
    /// always on a render-thread instance or for a render-thread handle, else
    /// only in the frame that made it.
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    /// Writes six indices q0 q1 q2 q0 q2 q3 per whole group of four source
    /// entries (vertex numbers when source is null) and returns count rounded
    /// up to a multiple of 4; a partial last group is skipped unread.
    static uint32_t TranslateQuadsToTriangleList(uint16_t* dest, const uint16_t* source, uint32_t count);

    /// Reserves vertexCount vertices of stride bytes and indexCount 16-bit
    /// indices; false (with null pointers) when the memory cannot be had.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                          DynamicVBOChunkHandle* handle);
    /// Ends the writing of a chunk with the counts actually written (at most
    /// what was reserved).
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    /// Draws a released chunk, all of it without params.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, const DrawParams* params);
    /// Ends a frame of the instance; frame is the frame index's low 16 bits.
    virtual void SwapBuffers(uint32_t frame);
    /// The record of a handle (null when none); create grows the records to hold it.
    virtual GenericDynamicVBOChunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create);

    /// Reserve vertex or index bytes for the handle's chunk; null on failure.
    virtual void* AllocateVB(uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    virtual void* AllocateIB(uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    /// Issues the draw of a prepared range; its offsets are still bytes from the chunk's start.
    virtual void DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels,
                                   uint32_t channelMask, VertexDeclaration* declaration, DrawBuffersRange& range,
                                   uint32_t stride) = 0;
    /// Commits the bytes written for the counts given.
    virtual void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                      uint32_t indexCount) = 0;
    /// Tells that a drawn chunk will not be drawn again (its handle is about
    /// to be dropped): its memory may be written again before the frame ends,
    /// and drawing it anyway draws nothing. Chunks not retired keep their
    /// memory to the end of their frame, as other cameras may still draw them.
    virtual void RetireChunk(const DynamicVBOChunkHandle& handle);

    bool IsRenderThreadInstance() const { return m_RenderThread; }

    /// The current dynamic-geometry frame of the main thread.
    static uint32_t s_FrameIndex;
    /// Next chunk ID of main-thread instances.
    static std::atomic<uint32_t> s_CurrentChunkId;
    /// Next chunk ID of render-thread instances. The player has one render
    /// thread; the counter is atomic all the same, so that processes driving
    /// several (test clients, each on a thread of its own) number safely.
    static std::atomic<uint32_t> s_CurrentRenderThreadChunkId;

protected:
    /// Where callers write quad indices when the device cannot draw quads.
    dynamic_array<uint16_t> m_QuadIndices;
    bool m_RenderThread;
};
