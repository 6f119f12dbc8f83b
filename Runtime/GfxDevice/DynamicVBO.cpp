#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

DynamicVBO::~DynamicVBO()
{
    if (m_ChunkVertices != nullptr)
        ORVEL_FREE(kMemGfxDevice, m_ChunkVertices);
    if (m_ChunkIndices != nullptr)
        ORVEL_FREE(kMemGfxDevice, m_ChunkIndices);
}

DynamicVBOChunkHandle DynamicVBO::AllocateHandle()
{
    DynamicVBOChunkHandle handle;
    handle.id = m_NextHandleID++ & 0x7FFFFFFFu;
    handle.frame = m_SwapCount;
    return handle;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType,
                          DynamicVBOChunkHandle* handle)
{
    handle->vertexData = nullptr;
    handle->indexData = nullptr;
    if (m_ChunkVertices != nullptr || m_ChunkIndices != nullptr)
        return false; // one chunk at a time
    if (!handle->IsValid())
        *handle = AllocateHandle();
    const uint64_t vertexBytes = (uint64_t)stride * vertexCount;
    if (vertexBytes > 0x7FFFFFFFu || indexCount > 0x3FFFFFFFu)
        return false;
    if (vertexBytes != 0)
        m_ChunkVertices = (uint8_t*)ORVEL_MALLOC_NULL(kMemGfxDevice, vertexBytes);
    if (indexCount != 0)
        m_ChunkIndices = (uint8_t*)ORVEL_MALLOC_NULL(kMemGfxDevice, indexCount * 2u);
    if ((vertexBytes != 0 && m_ChunkVertices == nullptr) || (indexCount != 0 && m_ChunkIndices == nullptr))
    {
        DynamicVBOChunkHandle none = *handle;
        ReleaseChunk(none, 0, 0);
        return false;
    }
    handle->vertexData = m_ChunkVertices;
    handle->indexData = m_ChunkIndices;
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    m_LastReleasedVertices = vertexCount;
    m_LastReleasedIndices = indexCount;
    if (m_ChunkVertices != nullptr)
        ORVEL_FREE(kMemGfxDevice, m_ChunkVertices);
    if (m_ChunkIndices != nullptr)
        ORVEL_FREE(kMemGfxDevice, m_ChunkIndices);
    m_ChunkVertices = m_ChunkIndices = nullptr;
    handle.vertexData = handle.indexData = nullptr;
}
