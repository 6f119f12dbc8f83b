#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
const uint32_t kNoChunk = 0xFFFFFFFFu;
const uint32_t kRenderThreadStamp = 0x80000000u;

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result < value ? value : result;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, uint32_t bufferMode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device)
    , m_BufferMode(bufferMode)
    , m_MinVertexBufferSize(minVertexBufferSize)
    , m_MinIndexBufferSize(minIndexBufferSize)
    , m_RenderThread(!Thread::CurrentThreadIsMainThread())
    , m_FrameIndex(0)
    , m_NextChunkID(0)
{
    m_Vertices.minimum = minVertexBufferSize;
    m_Indices.minimum = minIndexBufferSize;
    m_Indices.index = true;
    m_Vertices.buffers.reserve(8);
    m_Indices.buffers.reserve(8);
    for (std::vector<GenericDynamicVBOChunk>& chunks : m_Chunks)
        chunks.reserve(64);
    m_RenderThreadChunks.reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (GfxBuffer* buffer : m_Vertices.buffers)
        m_Device.DeleteBuffer(buffer);
    for (GfxBuffer* buffer : m_Indices.buffers)
        m_Device.DeleteBuffer(buffer);
}

DynamicVBOChunkHandle GenericDynamicVBO::NewHandle()
{
    DynamicVBOChunkHandle handle;
    handle.id = m_NextChunkID++;
    handle.frame = m_RenderThread ? kRenderThreadStamp : (m_FrameIndex & 0x7FFFFFFFu);
    return handle;
}

bool GenericDynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.id == kNoChunk)
        return false;
    if (m_RenderThread || (handle.frame & kRenderThreadStamp) != 0)
        return true;
    return (handle.frame & 0x7FFFFFFFu) == (m_FrameIndex & 0x7FFFFFFFu);
}

GenericDynamicVBOChunk* GenericDynamicVBO::HandleToChunk(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.id == kNoChunk)
        return nullptr;
    // Handles made on the render thread have their own records; the others
    // (a render-thread instance keeps the client's handles) by frame parity.
    std::vector<GenericDynamicVBOChunk>& chunks =
        (handle.frame & kRenderThreadStamp) != 0 ? m_RenderThreadChunks : m_Chunks[handle.frame & 1u];
    if (handle.id >= chunks.size())
    {
        if (!create)
            return nullptr;
        const size_t wanted = (size_t)handle.id + 1;
        if (wanted > chunks.capacity())
            chunks.reserve(wanted > chunks.capacity() * 2 ? wanted : chunks.capacity() * 2);
        chunks.resize(wanted);
    }
    return &chunks[handle.id];
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                                 DynamicVBOChunkHandle* handle)
{
    if (handle->id == kNoChunk || (!m_RenderThread && !IsHandleValid(*handle)))
        *handle = NewHandle();
    handle->vertexData = handle->indexData = nullptr;
    GenericDynamicVBOChunk* chunk = HandleToChunk(*handle, true);
    *chunk = GenericDynamicVBOChunk();
    chunk->stride = stride;
    chunk->vertexCount = vertexCount;
    chunk->indexCount = indexCount;
    chunk->primitive = primitive;
    chunk->indexed = indexCount != 0;

    const uint64_t vertexBytes64 = (uint64_t)stride * vertexCount;
    uint64_t indexBytes64 = (uint64_t)indexCount * 2u;
    bool failed = vertexBytes64 > 0x7FFFFFFFu || indexBytes64 > 0x7FFFFFFFu;
    if (!failed && primitive == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad)
    {
        // The caller writes quad indices into the scratch; the triangle indices
        // are made on release.
        if (indexCount != 0)
        {
            m_QuadScratch.resize(indexCount);
            handle->indexData = (uint8_t*)m_QuadScratch.data();
        }
        indexBytes64 = 0;
    }
    if (!failed && vertexBytes64 != 0)
    {
        handle->vertexData = (uint8_t*)Allocate(m_Vertices, (uint32_t)vertexBytes64, *handle, true);
        failed = handle->vertexData == nullptr;
    }
    if (!failed && indexBytes64 != 0)
    {
        handle->indexData = (uint8_t*)Allocate(m_Indices, (uint32_t)indexBytes64, *handle, false);
        failed = handle->indexData == nullptr;
    }
    if (failed)
    {
        ReleaseChunkInternal(*handle, 0, 0);
        handle->vertexData = handle->indexData = nullptr;
        return false;
    }
    return true;
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    // Never more than was reserved.
    chunk->vertexCount = vertexCount < chunk->vertexCount ? vertexCount : chunk->vertexCount;
    chunk->indexCount = indexCount < chunk->indexCount ? indexCount : chunk->indexCount;
    if (chunk->primitive == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuad)
    {
        const uint32_t count = (chunk->indexed ? chunk->indexCount : chunk->vertexCount) & ~3u;
        if (count != 0)
        {
            uint16_t* triangles = (uint16_t*)Allocate(m_Indices, (count / 4) * 12, handle, false);
            handle.indexData = (uint8_t*)triangles;
            if (triangles != nullptr)
            {
                for (uint32_t q = 0; q < count; q += 4)
                {
                    uint16_t v[4];
                    for (uint32_t k = 0; k < 4; ++k)
                        v[k] = chunk->indexed ? m_QuadScratch[q + k] : (uint16_t)(q + k);
                    const uint16_t six[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
                    for (uint32_t k = 0; k < 6; ++k)
                        triangles[(q / 4) * 6 + k] = six[k];
                }
                chunk->primitive = kPrimitiveTriangles;
                chunk->indexed = true;
                chunk->indexCount = (count / 4) * 6;
            }
            else
                chunk->vertexCount = chunk->indexCount = 0; // nothing to draw without its indices
        }
        m_QuadScratch.clear();
        m_QuadScratch.shrink_to_fit();
    }
    ReleaseChunkInternal(handle, chunk->vertexCount, chunk->indexCount);
    handle.vertexData = handle.indexData = nullptr;
}

void GenericDynamicVBO::ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                             uint32_t indexCount)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return;
    const uint32_t vertexBytes = vertexCount * chunk->stride;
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
    return buffer->GetBufferSize() >= wanted;
}

bool GenericDynamicVBO::ReserveVertexBuffer(size_t position, uint32_t size) { return Reserve(m_Vertices, position, size); }
bool GenericDynamicVBO::ReserveIndexBuffer(size_t position, uint32_t size) { return Reserve(m_Indices, position, size); }

void* GenericDynamicVBO::Allocate(BufferList& list, uint32_t bytes, const DynamicVBOChunkHandle& handle, bool vertices)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr)
        return nullptr;
    if (m_BufferMode == 2 && list.current >= 0)
    {
        // The ring: vertices of one stride stay aligned to it (the index list too).
        if (chunk->stride != 0)
            list.writeOffset = (list.writeOffset + chunk->stride - 1) / chunk->stride * chunk->stride;
        if ((uint64_t)list.writeOffset + bytes >= list.buffers[list.current]->GetBufferSize())
        {
            ++list.current;
            list.writeOffset = 0;
        }
    }
    else
    {
        ++list.current;
        list.writeOffset = 0;
    }
    if ((size_t)list.current >= list.buffers.size())
    {
        GfxBuffer* created = list.index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (created == nullptr)
        {
            --list.current;
            return nullptr;
        }
        if (list.buffers.size() == list.buffers.capacity())
            list.buffers.reserve(list.buffers.empty() ? 1 : list.buffers.size() * 2);
        list.buffers.push_back(created);
    }
    const uint32_t wanted = bytes > list.minimum ? bytes : list.minimum;
    if (!Reserve(list, (size_t)list.current, wanted))
        return nullptr;
    GfxBuffer* buffer = list.buffers[list.current];
    void* write = m_Device.BeginBufferWrite(buffer, list.writeOffset, bytes);
    // Only a begun write is ended on release.
    if (write != nullptr)
        (vertices ? chunk->vertexBuffer : chunk->indexBuffer) = buffer;
    return write;
}

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t,
                                  VertexDeclaration* declaration, const DrawParams* params)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr || (chunk->indexed && chunk->indexCount == 0) || chunk->vertexCount == 0)
        return;
    uint32_t stride = chunk->stride, vertexOffset = 0, vertexCount = chunk->vertexCount, indexOffset = 0,
             indexCount = chunk->indexCount;
    if (params != nullptr)
    {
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
    DrawChunkInternal(handle, channels, declaration, range, stride);
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels,
                                          VertexDeclaration* declaration, DrawBuffersRange& range, uint32_t stride)
{
    GenericDynamicVBOChunk* chunk = HandleToChunk(handle, false);
    if (chunk == nullptr || stride == 0)
        return;
    // The offsets are bytes: vertex positions are rounded up.
    if (chunk->indexBuffer != nullptr)
    {
        range.firstIndexByte += chunk->indexOffset;
        range.baseVertex = (range.baseVertex + chunk->vertexOffset + stride - 1) / stride;
    }
    else
        range.firstVertex = (range.firstVertex + chunk->vertexOffset + stride - 1) / stride;
    const VertexStreamSource stream = {chunk->vertexBuffer, stride, 0};
    m_Device.DrawBuffers(chunk->indexed ? chunk->indexBuffer : nullptr, &stream, 1, &range, 1, declaration, channels);
}

void GenericDynamicVBO::SwapBuffers(uint32_t frame)
{
    DynamicVBO::SwapBuffers(frame);
    m_Chunks[m_FrameIndex & 1u].clear();
    m_RenderThreadChunks.clear();
    ++m_FrameIndex;
    m_NextChunkID = 0;
    m_Vertices.current = m_Indices.current = -1;
    m_Vertices.writeOffset = m_Indices.writeOffset = 0;
}
