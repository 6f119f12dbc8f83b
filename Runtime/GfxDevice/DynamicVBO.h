#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// A reservation of dynamic vertex and index memory: the write pointers, the
/// chunk's ID (-1 when none is held) and the frame word it belongs to.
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

/// The device's dynamic vertex buffer: per-frame chunks of vertex and index
/// memory. Each back end makes its own kind (GfxDevice::CreateDynamicVBO). In
/// this form chunks are plain heap blocks; the buffer kinds of the back ends
/// replace them.
class ChannelAssigns;
class VertexDeclaration;

class DynamicVBO
{
public:
    /// What to draw of a chunk when not all of it: five u32 in this order.
    struct DrawParams
    {
        uint32_t stride;
        uint32_t firstVertex;
        uint32_t vertexCount;
        uint32_t firstIndex;
        uint32_t indexCount;
    };

    DynamicVBO() : m_NextHandleID(0), m_ChunkVertices(nullptr), m_ChunkIndices(nullptr) {}
    virtual ~DynamicVBO();
    /// A fresh handle that GetChunk fills.
    DynamicVBOChunkHandle AllocateHandle();
    /// Reserves vertexCount vertices of stride bytes and indexCount 16-bit
    /// indices; false (with null pointers) when the memory cannot be had.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                          DynamicVBOChunkHandle* handle);
    /// Ends the writing of a chunk with the counts actually written.
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount);
    /// Draws a released chunk (all of it without params). The back ends' kinds draw.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, const DrawParams* params)
    {
        (void)handle, (void)channels, (void)channelMask, (void)declaration, (void)params;
    }
    /// Ends the frame's chunks; frame is the frame index's low 16 bits.
    /// The base starts the chunk numbering again.
    virtual void SwapBuffers(uint32_t frame)
    {
        (void)frame;
        m_NextHandleID = 0;
        ++m_SwapCount;
    }
    /// True while the handle names a chunk of the current frame: a swap ends
    /// every handle made before it.
    virtual bool IsHandleValid(const DynamicVBOChunkHandle& handle) const
    {
        return handle.IsValid() && handle.frame == m_SwapCount;
    }

    /// The counts of the last released chunk, for checks.
    uint32_t GetLastReleasedVertices() const { return m_LastReleasedVertices; }
    uint32_t GetLastReleasedIndices() const { return m_LastReleasedIndices; }

private:
    uint32_t m_NextHandleID;
    uint32_t m_SwapCount = 0;
    uint8_t* m_ChunkVertices;
    uint8_t* m_ChunkIndices;
    uint32_t m_LastReleasedVertices = 0;
    uint32_t m_LastReleasedIndices = 0;
};
