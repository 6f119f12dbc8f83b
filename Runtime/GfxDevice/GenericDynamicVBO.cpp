/*
 * Backs dynamic chunks with ordinary device buffers, kept in one list for vertices and one for
 * indices. Allocate picks a buffer, sizes it and begins a write; ReleaseChunkInternal ends the
 * write and records where the chunk lies; DrawChunkInternal turns that place into a draw range. A
 * count of live chunks per buffer decides which buffers may be written again within a frame, and
 * SwapBuffers resets those counts. The buffers belong to the instance, while the chunk records are
 * static and shared.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"

namespace
{
const uint32_t kGenericNoChunk = 0xFFFFFFFFu;
const uint32_t kGenericRenderThreadStamp = 0x80000000u;

// Doubles from 1, so 5000 gives 8192 and 0 gives 1. Doubling stops at 0x80000000, and a larger
// value is returned unchanged instead of overflowing.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result < value ? value : result;
}

void PrepareChunkArray(GenericDynamicVBO::ChunkArray& chunks)
{
    // Relabelled only while it holds no memory: what is freed goes back under
    // the label it was taken with.
    if (chunks.capacity() == 0)
        chunks.set_memory_label(kMemRenderer);
    chunks.reserve(64);
}
} // namespace

GenericDynamicVBO::ChunkArray GenericDynamicVBO::s_ChunkArray[2];
GenericDynamicVBO::ChunkArray GenericDynamicVBO::s_RenderThreadChunkArray;

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, uint32_t bufferMode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device)
    , m_BufferMode(bufferMode)
    , m_MinVertexBufferSize(minVertexBufferSize)
    , m_MinIndexBufferSize(minIndexBufferSize)
{
    m_Vertices.minimum = minVertexBufferSize;
    m_Indices.minimum = minIndexBufferSize;
    m_Indices.index = true;
    m_Vertices.buffers.reserve(8);
    m_Indices.buffers.reserve(8);
    for (ChunkArray& chunks : s_ChunkArray)
        PrepareChunkArray(chunks);
    PrepareChunkArray(s_RenderThreadChunkArray);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    // The instance owns its buffers and gives them back through m_Device, so the device must
    // outlive it.
    for (GfxBuffer* buffer : m_Vertices.buffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_Indices.buffers)
        m_Device.DeleteBuffer(buffer);
    // The record arrays are static, so this drops the records of every instance, not just this
    // one's.
    for (ChunkArray& chunks : s_ChunkArray)
        chunks.clear_dealloc();
    s_RenderThreadChunkArray.clear_dealloc();
}

GenericDynamicVBOChunk* GenericDynamicVBO::HandleToChunk(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.id == kGenericNoChunk)
        return nullptr;
    // A handle stamped 7 looks in array 1 and one stamped 8 in array 0. Only the parity is used;
    // whether the frame is still current is for IsHandleValid to tell.
    ChunkArray& chunks =
        (handle.frame & kGenericRenderThreadStamp) != 0 ? s_RenderThreadChunkArray : s_ChunkArray[handle.frame & 1u];
    if (handle.id >= chunks.size())
    {
        if (!create)
            return nullptr;
        // Growing may move the records, so a returned pointer holds only until the next call that
        // creates. Allocate looks up without creating, which keeps the pointer GetChunk holds
        // valid.
        const size_t wanted = (size_t)handle.id + 1;
        if (wanted > chunks.capacity())
            chunks.reserve(wanted > chunks.capacity() * 2 ? wanted : chunks.capacity() * 2);
        const size_t held = chunks.size();
        chunks.resize_uninitialized(wanted);
        // An ID may lie several places past the end, and the resize leaves new records
        // uninitialized, so each one is set to the defaults.
        for (size_t i = held; i < wanted; ++i)
            chunks[i] = GenericDynamicVBOChunk();
    }
    return &chunks[handle.id];
}

void GenericDynamicVBO::ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                             uint32_t indexCount)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    const uint32_t vertexBytes = vertexCount * chunk->stride;
    // The chunk starts at the current write offset, which then moves on by the bytes written, not
    // those reserved: at offset 1000, 10 vertices of 20 bytes leave it at 1200. As it moves only
    // here, a chunk must be released before the next is allocated, or both would get the same
    // place.
    chunk->vertexOffset = m_Vertices.writeOffset;
    m_Vertices.writeOffset += vertexBytes;
    chunk->indexOffset = m_Indices.writeOffset;
    m_Indices.writeOffset += indexCount * 2u;
    if (chunk->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->vertexBuffer, vertexBytes);
    if (chunk->indexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->indexBuffer, indexCount * 2u);
}

uint32_t GenericDynamicVBO::GetAllocateSize(const GfxBuffer* buffer, uint32_t size) const
{
    const uint64_t current = buffer != nullptr ? buffer->GetBufferSize() : 0;
    if (size == 0)
        return 0;
    // Modes 1 and 4 fit the buffer exactly, shrinking it too; other modes only grow it, to a power
    // of two. With 4096 bytes held, a request for 3000 gives 3000 in mode 1 but 0 (no change) in
    // mode 2, and 5000 gives 8192 in mode 2.
    if (m_BufferMode == 1 || m_BufferMode == 4)
        return current != size ? size : 0;
    return size > current ? NextPowerOfTwo(size) : 0;
}

bool GenericDynamicVBO::Reserve(BufferList& list, size_t position, uint32_t wanted)
{
    if (position >= list.buffers.size())
        return false;
    GfxBuffer* buffer = list.buffers[position];
    const uint32_t resize = GetAllocateSize(buffer, wanted);
    if (resize != 0)
        m_Device.UpdateBuffer(buffer, (GfxBufferMode)m_BufferMode, kGfxBufferLabelInternal, resize, nullptr, 0);
    // The size is read back because that is how a failed resize shows.
    return buffer->GetBufferSize() >= wanted;
}

bool GenericDynamicVBO::ReserveVertexBuffer(size_t position, uint32_t size) { return Reserve(m_Vertices, position, size); }
bool GenericDynamicVBO::ReserveIndexBuffer(size_t position, uint32_t size) { return Reserve(m_Indices, position, size); }

void* GenericDynamicVBO::Allocate(BufferList& list, uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return nullptr;
    bool moveOn = true;
    // Only mode 2 tries to stay in the current buffer; other modes move on for each chunk.
    // Aligning offset 100 to a stride of 24 gives 120, so the chunk starts on a whole vertex
    // number.
    if (m_BufferMode == 2 && list.current >= 0)
    {
        // The ring: vertices of one stride stay aligned to it (the index list too).
        if (chunk->stride != 0)
            list.writeOffset = (list.writeOffset + chunk->stride - 1) / chunk->stride * chunk->stride;
        // A chunk that would exactly fill the buffer moves on as well: in 4096 bytes at offset
        // 4000, 95 bytes stay and 96 do not. The sum is 64-bit so that it cannot wrap.
        moveOn = (uint64_t)list.writeOffset + bytes >= list.buffers[list.current]->GetBufferSize();
    }
    if (moveOn)
    {
        const ptrdiff_t next = NextFreeBuffer(list);
        if ((size_t)next >= list.buffers.size())
        {
            GfxBuffer* created = list.index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
            // Returns before current and used change, so a later call can try again.
            if (created == nullptr)
                return nullptr;
            if (list.buffers.size() == list.buffers.capacity())
                list.buffers.reserve(list.buffers.empty() ? 1 : list.buffers.size() * 2);
            // The buffers and held arrays are parallel and must grow together, since both are
            // indexed by the same position.
            list.buffers.push_back(created);
            list.held.push_back(0);
        }
        else if (next < list.used)
        {
            // The ring wraps onto a buffer written earlier in this frame, whose
            // chunks are all retired; the GPU may still be reading it.
            list.buffers[(size_t)next]->NotifyCircularBufferWrap();
        }
        list.current = next;
        list.writeOffset = 0;
        if (list.used <= next)
            list.used = next + 1;
    }
    // The minimum sizes the buffer only; the write below still begins for just the bytes asked
    // for.
    const uint32_t wanted = bytes > list.minimum ? bytes : list.minimum;
    if (!Reserve(list, (size_t)list.current, wanted))
        return nullptr;
    GfxBuffer* buffer = list.buffers[list.current];
    void* write = m_Device.BeginBufferWrite(buffer, list.writeOffset, bytes);
    // Only a begun write is ended on release.
    if (write != nullptr)
    {
        (list.index ? chunk->indexBuffer : chunk->vertexBuffer) = buffer;
        ++list.held[(size_t)list.current];
    }
    return write;
}

// With three buffers, current 2, used 3 and held counts 0, 1, 2, the first step reaches buffer 0,
// which is free. If the others all hold chunks the result is 3, and Allocate makes a new buffer. A
// current of -1 starts the search at buffer 0, and an empty list returns 0, which is its size.
ptrdiff_t GenericDynamicVBO::NextFreeBuffer(const BufferList& list)
{
    const ptrdiff_t count = (ptrdiff_t)list.buffers.size();
    for (ptrdiff_t step = 1; step <= count; ++step)
    {
        const ptrdiff_t i = (list.current + step) % count;
        if (i != list.current && (i >= list.used || list.held[(size_t)i] == 0))
            return i;
    }
    return count;
}

void GenericDynamicVBO::Unhold(BufferList& list, const GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Mostly the current buffer: search back from it.
    const ptrdiff_t count = (ptrdiff_t)list.buffers.size();
    const ptrdiff_t start = list.current >= 0 && list.current < count ? list.current : count - 1;
    for (ptrdiff_t step = 0; step < count; ++step)
    {
        // Adding count keeps the left side of the remainder positive: from start 1, step 2 of 4
        // buffers gives 3.
        const ptrdiff_t i = (start - step + count) % count;
        if (list.buffers[(size_t)i] == buffer)
        {
            if (list.held[(size_t)i] != 0)
                --list.held[(size_t)i];
            return;
        }
    }
}

void GenericDynamicVBO::RetireChunk(const DynamicVBOChunkHandle& handle)
{
    // Only a chunk of the running frame holds buffers: the counts of an ended
    // frame are gone.
    if (!IsHandleValid(handle))
        return;
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    Unhold(m_Vertices, chunk->vertexBuffer);
    Unhold(m_Indices, chunk->indexBuffer);
    // With the pointers null, a second retire lowers no count again, and the zero counts make
    // DrawChunk return early.
    chunk->vertexBuffer = chunk->indexBuffer = nullptr;
    chunk->vertexCount = chunk->indexCount = 0;
}

void* GenericDynamicVBO::AllocateVB(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return Allocate(m_Vertices, bytes, handle);
}

void* GenericDynamicVBO::AllocateIB(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return Allocate(m_Indices, bytes, handle);
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels,
                                          uint32_t channelMask, VertexDeclaration* declaration,
                                          DrawBuffersRange& range, uint32_t stride)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    // The stride divides below, so zero must be turned away first.
    if (chunk == nullptr || stride == 0)
        return;
    // The offsets are bytes: vertex positions are rounded up.
    if (chunk->indexBuffer != nullptr)
    {
        range.firstIndexByte += chunk->indexOffset;
        // A chunk at byte 120 with stride 24 gets base vertex 5. The index offset above stays in
        // bytes, and the indices themselves remain relative to the chunk.
        range.baseVertex = (range.baseVertex + chunk->vertexOffset + stride - 1) / stride;
    }
    else
        range.firstVertex = (range.firstVertex + chunk->vertexOffset + stride - 1) / stride;
    MeshBuffers buffers;
    buffers.vertexBuffers[0].buffer = chunk->vertexBuffer;
    buffers.vertexBuffers[0].stride = stride;
    buffers.vertexBufferCount = 1;
    buffers.vertexDecl = declaration;
    // A shader may read channels the chunk lacks (colour, by default): the
    // device's default streams feed them, in the slots the declaration names.
    AddDefaultStreamsToMeshBuffers(m_Device, buffers, range, channels.GetSourceMap(), channelMask);
    m_Device.DrawBuffers(chunk->indexed ? chunk->indexBuffer : nullptr, buffers.vertexBuffers,
                         buffers.vertexBufferCount, &range, 1, declaration, channels);
}

void GenericDynamicVBO::SwapBuffers(uint32_t frame)
{
    DynamicVBO::SwapBuffers(frame);
    // Frame 6 empties array 0 and leaves the records of odd frames alone. The parity is the same
    // in the low 16 bits as in the full index.
    s_ChunkArray[frame & 1u].clear();
    s_RenderThreadChunkArray.clear();
    // The ring wraps: the next frame writes from the start of the buffers that
    // this one wrote, which the GPU may still be reading. Devices that keep
    // earlier frames' memory alive hand out fresh memory for them.
    for (BufferList* list : {&m_Vertices, &m_Indices})
    {
        // Must run before used is reset below, as used tells which buffers were written in this
        // frame.
        for (ptrdiff_t i = 0; i < list->used && i < (ptrdiff_t)list->buffers.size(); ++i)
            list->buffers[(size_t)i]->NotifyCircularBufferWrap();
        std::fill(list->held.begin(), list->held.end(), 0u);
        // With -1, the next allocation skips the ring check, which would index the list with it,
        // and moves on to buffer 0.
        list->current = -1;
        list->used = 0;
        list->writeOffset = 0;
    }
}
