#pragma once

// A device whose dynamic buffer keeps a copy of every GUI chunk written.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"

namespace guitests
{
/// Keeps a copy of the chunks written; can refuse chunks.
class CapturingVBO : public HeapDynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        ++requests;
        if (refuse)
            return false;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        vertices.assign((const GUIVertex*)handle.vertexData, (const GUIVertex*)handle.vertexData + vertexCount);
        indices.assign((const uint16_t*)handle.indexData, (const uint16_t*)handle.indexData + indexCount);
        chunks.push_back(vertices);
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    bool refuse = false;
    int requests = 0;
    std::vector<GUIVertex> vertices;
    std::vector<uint16_t> indices;
    /// The vertices of every chunk, in order.
    std::vector<std::vector<GUIVertex> > chunks;
};

class DrawDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return vbo = ORVEL_NEW(CapturingVBO, kMemGfxDevice)(); }
    CapturingVBO* vbo = nullptr;
};

}
