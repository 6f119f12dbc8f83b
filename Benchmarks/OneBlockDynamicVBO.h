#pragma once

// A dynamic vertex buffer for benchmarks on the recording device: every chunk
// is one block of plain memory, kept (and grown) between frames, so that
// vertex generation is measured without a real device's buffers.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

class OneBlockDynamicVBO : public HeapDynamicVBO
{
public:
    std::vector<uint8_t> memory;
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t, GfxPrimitiveType, DynamicVBOChunkHandle* handle) override
    {
        memory.resize((size_t)stride * vertexCount);
        *handle = AllocateHandle();
        handle->vertexData = memory.data();
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
};
