/*
 * Stages dynamic vertex and index data on the client side of a graphics device and passes chunks
 * on by one of two routes. IsShipping picks the route anew on each call: staging memory and client
 * commands while the client is threaded or recording, otherwise a direct call to the real device's
 * dynamic VBO. On the staged route the caller fills the memory from GetChunk, ReleaseChunk sends
 * and frees it, and DrawChunk draws by handle. Stride and released counts are kept between calls,
 * so a draw without params has to come before the next chunk is begun.
 */
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

namespace
{
DynamicVBO* RealVBO(GfxDeviceClient& client)
{
    GfxThreadableDevice* real = client.GetRealDevice();
    return real != nullptr ? &real->GetDynamicVBO() : nullptr;
}
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client)
    , m_VertexStaging(nullptr)
    , m_VertexStagingSize(0)
    , m_IndexStaging(nullptr)
    , m_IndexStagingSize(0)
    , m_ReleasedVertexCount(0)
    , m_ReleasedIndexCount(0)
    , m_Stride(0)
    , m_PrimitiveType(0)
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    FreeStaging();
}

// Recording counts even without a render thread, because the chunk then has to go into the
// recorded commands. A chunk needs the same answer from GetChunk to DrawChunk, since a staged
// handle means nothing to the real VBO.
bool ThreadedDynamicVBO::IsShipping() const
{
    return m_Client.IsThreaded() || m_Client.GetRecordingDepth() > 0;
}

void ThreadedDynamicVBO::FreeStaging()
{
    // Freed in the reverse order of their allocation.
    if (m_IndexStaging != nullptr)
        ORVEL_FREE(kMemTempAlloc, m_IndexStaging);
    if (m_VertexStaging != nullptr)
        ORVEL_FREE(kMemTempAlloc, m_VertexStaging);
    m_IndexStaging = nullptr;
    m_VertexStaging = nullptr;
    m_IndexStagingSize = m_VertexStagingSize = 0;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                  GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    if (!IsShipping())
    {
        DynamicVBO* real = RealVBO(m_Client);
        return real != nullptr && real->GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    m_Stride = stride;
    m_PrimitiveType = (uint32_t)primitive;
    *handle = AllocateHandle();
    // The products are taken in 64 bits so that the limit check sees the true size: 64 bytes times
    // 67108864 vertices is 4294967296, which would wrap to 0 in 32 bits.
    const uint64_t vertexBytes = (uint64_t)stride * vertexCount;
    const uint64_t indexBytes = (uint64_t)indexCount * 2u;
    if (vertexBytes > 0x7FFFFFFFu || indexBytes > 0x7FFFFFFFu)
        return false;
    // Staging left by an unreleased chunk is reused if it is large enough. The vertex size is kept
    // in bytes but the index size in indices. One buffer being too small drops both: with 3200
    // bytes and 60 indices staged, a request for 4000 bytes frees the index memory too.
    if ((vertexCount != 0 && vertexBytes > m_VertexStagingSize) || (indexCount != 0 && indexCount > m_IndexStagingSize))
        FreeStaging();
    bool ok = true;
    if (vertexCount != 0)
    {
        if (m_VertexStaging == nullptr && vertexBytes != 0)
        {
            m_VertexStaging = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)vertexBytes, 32);
            m_VertexStagingSize = m_VertexStaging != nullptr ? (uint32_t)vertexBytes : 0;
        }
        handle->vertexData = m_VertexStaging;
        ok = m_VertexStaging != nullptr;
    }
    if (indexCount != 0)
    {
        if (m_IndexStaging == nullptr)
        {
            m_IndexStaging = (uint16_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, (size_t)indexBytes, 32);
            m_IndexStagingSize = m_IndexStaging != nullptr ? indexCount : 0;
        }
        handle->indexData = (uint8_t*)m_IndexStaging;
        ok = ok && m_IndexStaging != nullptr;
    }
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    if (!IsShipping())
    {
        if (DynamicVBO* real = RealVBO(m_Client))
            real->ReleaseChunk(handle, vertexCount, indexCount);
        return;
    }
    m_ReleasedVertexCount = vertexCount;
    m_ReleasedIndexCount = indexCount;
    // Index staging marks an indexed chunk; if its release then names no indices, nothing is sent.
    const bool askedForIndices = m_IndexStaging != nullptr;
    // Never more than was staged.
    if (m_Stride != 0 && (uint64_t)vertexCount * m_Stride > m_VertexStagingSize)
        vertexCount = m_VertexStagingSize / m_Stride;
    if (indexCount > m_IndexStagingSize)
        indexCount = m_IndexStagingSize;
    if (vertexCount != 0 && (indexCount != 0 || !askedForIndices))
        m_Client.DynamicVBOReleaseChunk(m_Stride, vertexCount, indexCount, (GfxPrimitiveType)m_PrimitiveType, &handle,
                                        m_VertexStaging, m_IndexStaging);
    // The memory goes right after the release command is issued, so that call must have finished
    // with both staging pointers when it returns.
    FreeStaging();
    handle.vertexData = handle.indexData = nullptr;
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels,
                                   uint32_t channelMask, VertexDeclaration* declaration, const DrawParams* params)
{
    if (!IsShipping())
    {
        DynamicVBO* real = RealVBO(m_Client);
        // The real device knows only its own declarations, so the client's wrapper is opened here;
        // the cast needs every declaration passed in to be a ThreadedVertexDeclaration.
        VertexDeclaration* realDeclaration =
            declaration != nullptr ? static_cast<ThreadedVertexDeclaration*>(declaration)->realDeclaration : nullptr;
        if (real != nullptr)
            real->DrawChunk(handle, channels, channelMask, realDeclaration, params);
        return;
    }
    // Without params the whole chunk released last is drawn; its counts travel
    // in their place.
    DynamicVBO::DrawParams drawn = {};
    if (params != nullptr)
        drawn = *params;
    else
    {
        drawn.stride = m_Stride;
        drawn.vertexCount = m_ReleasedVertexCount;
        drawn.indexCount = m_ReleasedIndexCount;
    }
    if (drawn.vertexCount == 0)
        return;
    m_Client.DynamicVBODrawChunk(channels, channelMask, declaration, handle, drawn, params != nullptr);
}

void ThreadedDynamicVBO::RetireChunk(const DynamicVBOChunkHandle& handle)
{
    if (IsShipping())
        return;
    if (DynamicVBO* real = RealVBO(m_Client))
        real->RetireChunk(handle);
}

void ThreadedDynamicVBO::DoLockstep()
{
    m_Client.DoLockstep();
}
