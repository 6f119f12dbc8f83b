/*
 * Runs the life of a dynamic chunk: GetChunk reserves memory, the caller writes through the
 * handle's pointers, ReleaseChunk commits what was written and DrawChunk draws it, in that order.
 * Records, memory and the draw call itself come from the derived class through the virtual
 * methods. Where the device lacks native quads, release turns a quad chunk into an indexed
 * triangle chunk, so drawing needs no special case. The ID counters and the frame index are static
 * and shared by all instances.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
const uint32_t kNoChunkID = 0xFFFFFFFFu;
const uint32_t kRenderThreadFrameStamp = 0x80000000u;
const uint64_t kLargestChunkBytes = 0x7FFFFFFFu;

bool NeedsQuadTranslation(GfxPrimitiveType primitive)
{
    return primitive == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad;
}
} // namespace

uint32_t DynamicVBO::s_FrameIndex = 0;
std::atomic<uint32_t> DynamicVBO::s_CurrentChunkId{0};
std::atomic<uint32_t> DynamicVBO::s_CurrentRenderThreadChunkId{0};

// The thread role is taken from the constructing thread and then stays, so an instance must be
// made on the thread that will use it.
DynamicVBO::DynamicVBO() : m_QuadIndices(kMemTempAlloc), m_RenderThread(!Thread::CurrentThreadIsMainThread()) {}

DynamicVBO::~DynamicVBO() {}

uint32_t DynamicVBO::NextFrame()
{
    // IDs start again at 0 here, so the same ID recurs in later frames and only the frame stamp
    // tells such handles apart.
    s_CurrentChunkId.store(0);
    return s_FrameIndex++;
}

DynamicVBOChunkHandle DynamicVBO::AllocateHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_RenderThread)
    {
        handle.id = s_CurrentRenderThreadChunkId.fetch_add(1, std::memory_order_relaxed);
        handle.frame = kRenderThreadFrameStamp;
    }
    else
    {
        handle.id = s_CurrentChunkId.fetch_add(1);
        // Bit 31 is masked off so that a large frame index cannot pass for the render-thread
        // stamp.
        handle.frame = s_FrameIndex & 0x7FFFFFFFu;
    }
    return handle;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.id == kNoChunkID)
        return false;
    if (m_RenderThread || (handle.frame & kRenderThreadFrameStamp) != 0)
        return true;
    return (handle.frame & 0x7FFFFFFFu) == (s_FrameIndex & 0x7FFFFFFFu);
}

uint32_t DynamicVBO::TranslateQuadsToTriangleList(uint16_t* dest, const uint16_t* source, uint32_t count)
{
    // With count 10, whole is 8: two quads give 12 indices, entries 8 and 9 are not read, and the
    // return value is 12.
    const uint32_t whole = count & ~3u;
    for (uint32_t q = 0; q < whole; q += 4)
    {
        uint16_t v[4];
        for (uint32_t k = 0; k < 4; ++k)
            v[k] = source != nullptr ? source[q + k] : (uint16_t)(q + k);
        // Without a source the second quad (q = 4) writes 4 5 6 4 6 7 from dest[6] on.
        uint16_t* out = dest + (q / 4) * 6;
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        out[3] = v[0];
        out[4] = v[2];
        out[5] = v[3];
    }
    return (count + 3u) & ~3u;
}

GenericDynamicVBOChunk* DynamicVBO::HandleToChunk(const DynamicVBOChunkHandle&, bool)
{
    // The base keeps no records, so GetChunk fails and release and draw do nothing unless a
    // derived class overrides this.
    return nullptr;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                          DynamicVBOChunkHandle* handle)
{
    // A handle without chunk, or (on the main thread) one of an ended frame,
    // starts a new chunk; a render-thread instance keeps any handle with an ID.
    if (handle->id == kNoChunkID ||
        (!m_RenderThread && (handle->frame & kRenderThreadFrameStamp) == 0 && !IsHandleValid(*handle)))
        *handle = AllocateHandle();
    // A reused handle may carry old pointers; clearing them first leaves null on the early return
    // too.
    handle->vertexData = handle->indexData = nullptr;
    GenericDynamicVBOChunk* chunk = HandleToChunk(*handle, true);
    if (chunk == nullptr)
        return false;
    *chunk = GenericDynamicVBOChunk();
    chunk->stride = stride;
    chunk->vertexCount = vertexCount;
    chunk->indexCount = indexCount;
    chunk->primitive = primitive;
    chunk->indexed = indexCount != 0;

    // The products are 64-bit so that they cannot wrap before the limit check: 100,000,000
    // vertices of 88 bytes are 8.8 billion bytes and are refused, where 32 bits would show about
    // 210 million.
    const uint64_t vertexBytes = (uint64_t)stride * vertexCount;
    uint64_t indexBytes = (uint64_t)indexCount * 2u;
    bool failed = vertexBytes > kLargestChunkBytes || indexBytes > kLargestChunkBytes;
    if (!failed && NeedsQuadTranslation(primitive))
    {
        // The caller writes quad indices into the scratch; the triangle indices
        // are made in device memory on release.
        if (indexCount != 0)
        {
            m_QuadIndices.resize_uninitialized(indexCount);
            failed = m_QuadIndices.size() != indexCount || m_QuadIndices.data() == nullptr;
            handle->indexData = failed ? nullptr : (uint8_t*)m_QuadIndices.data();
        }
        // Zero skips AllocateIB below; ReleaseChunk allocates the triangle indices once the
        // written count is known.
        indexBytes = 0;
    }
    // A request for no bytes is not a failure: its pointer stays null and the chunk is still
    // granted.
    if (!failed && vertexBytes != 0)
    {
        handle->vertexData = (uint8_t*)AllocateVB((uint32_t)vertexBytes, *handle);
        failed = handle->vertexData == nullptr;
    }
    if (!failed && indexBytes != 0)
    {
        handle->indexData = (uint8_t*)AllocateIB((uint32_t)indexBytes, *handle);
        failed = handle->indexData == nullptr;
    }
    if (failed)
    {
        // Ends with zero counts a write that had already begun, as when vertex memory was had but
        // index memory was not.
        ReleaseChunkInternal(*handle, 0, 0);
        // A refused chunk holds nothing: drawing it anyway draws nothing.
        chunk->vertexCount = chunk->indexCount = 0;
        handle->vertexData = handle->indexData = nullptr;
        return false;
    }
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    // Never more than was reserved.
    chunk->vertexCount = vertexCount < chunk->vertexCount ? vertexCount : chunk->vertexCount;
    chunk->indexCount = indexCount < chunk->indexCount ? indexCount : chunk->indexCount;
    if (NeedsQuadTranslation(chunk->primitive))
    {
        const uint32_t count = chunk->indexed ? chunk->indexCount : chunk->vertexCount;
        const uint32_t quads = count / 4;
        if (count != 0)
        {
            // Six 16-bit indices make 12 bytes a quad: a count of 10 gives 2 quads and 24 bytes. A
            // count of 1 to 3 gives no quad, so the chunk is emptied below.
            uint16_t* triangles = quads != 0 ? (uint16_t*)AllocateIB(quads * 12, handle) : nullptr;
            handle.indexData = (uint8_t*)triangles;
            if (triangles != nullptr)
            {
                TranslateQuadsToTriangleList(triangles, chunk->indexed ? m_QuadIndices.data() : nullptr, count);
                chunk->primitive = kPrimitiveTriangles;
                chunk->indexed = true;
                chunk->indexCount = quads * 6;
            }
            else
                chunk->vertexCount = chunk->indexCount = 0; // nothing to draw without its indices
        }
        // The scratch is one per instance, so an indexed quad chunk must be released before the
        // next one is requested.
        m_QuadIndices.clear_dealloc();
    }
    // Comes after the translation, which may have changed the counts and begun an index write that
    // must be ended here.
    ReleaseChunkInternal(handle, chunk->vertexCount, chunk->indexCount);
    handle.vertexData = handle.indexData = nullptr;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t channelMask,
                           VertexDeclaration* declaration, const DrawParams* params)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr || (chunk->indexed && chunk->indexCount == 0) || chunk->vertexCount == 0)
        return;
    uint32_t stride = chunk->stride, vertexOffset = 0, vertexCount = chunk->vertexCount, indexOffset = 0,
             indexCount = chunk->indexCount;
    if (params != nullptr)
    {
        // Params replace the stride and the whole range and are not checked against the chunk. For
        // translated quads they must describe the triangle indices: the second quad is firstIndex
        // 12, indexCount 6.
        stride = params->stride;
        vertexOffset = params->firstVertex;
        vertexCount = params->vertexCount;
        indexOffset = params->firstIndex;
        indexCount = params->indexCount;
    }
    DrawBuffersRange range = {chunk->primitive, 0, 0, 0, 0, vertexCount, 1};
    if (chunk->indexed)
    {
        range.firstIndexByte = indexOffset;
        range.indexCount = indexCount;
        range.baseVertex = vertexOffset;
    }
    else
        range.firstVertex = vertexOffset;
    DrawChunkInternal(handle, channels, channelMask, declaration, range, stride);
}

void DynamicVBO::RetireChunk(const DynamicVBOChunkHandle&) {}

void DynamicVBO::SwapBuffers(uint32_t)
{
    // Only the render-thread numbering restarts here; the main thread's restarts in NextFrame.
    s_CurrentRenderThreadChunkId.store(0, std::memory_order_relaxed);
}
