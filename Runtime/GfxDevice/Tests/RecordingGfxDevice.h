#pragma once

// A device for tests: every operation a back end must implement is recorded by
// name and answered with a default, except the few that the shared code needs
// real answers from (render-surface sizes and creation, matrices, buffers).

#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class RecordingGfxDeviceBase : public GfxThreadableDevice
{
public:
    /// Every recorded call by name, in order.
    std::vector<std::string> calls;
    void Record(const char* name) { calls.emplace_back(name); }
    int CountCalls(const std::string& name) const;

#define GFX_DEVICE_PURE_OP(ret, name, params, args, qualifiers) ret name params qualifiers override;
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP
};

/// A dynamic vertex buffer for tests over the base's chunk protocol: chunks are
/// plain heap blocks (the last vertex and index blocks stay until the next
/// chunk), records are kept per handle until a swap, and draws do nothing.
class HeapDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBOChunk* HandleToChunk(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVB(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIB(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                           DrawBuffersRange&, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void SwapBuffers(uint32_t frame) override;

    /// While set, no vertex or index memory can be had: every chunk is refused.
    bool failAllocations = false;
    /// The counts of the last released chunk, for checks.
    uint32_t GetLastReleasedVertices() const { return m_LastReleasedVertices; }
    uint32_t GetLastReleasedIndices() const { return m_LastReleasedIndices; }

private:
    std::map<std::pair<uint32_t, uint32_t>, GenericDynamicVBOChunk> m_Records;
    std::vector<uint8_t> m_VertexBlock;
    std::vector<uint8_t> m_IndexBlock;
    uint32_t m_LastReleasedVertices = 0;
    uint32_t m_LastReleasedIndices = 0;
};

/// A dynamic vertex buffer that records the frames it was swapped with.
class RecordingDynamicVBO : public HeapDynamicVBO
{
public:
    std::vector<uint32_t> swappedFrames;
    void SwapBuffers(uint32_t frame) override
    {
        swappedFrames.push_back(frame);
        HeapDynamicVBO::SwapBuffers(frame);
    }
};

class RecordingGfxDevice : public RecordingGfxDeviceBase
{
public:
    /// Set up as an API back end sets itself up: renderer, threadable, -1 buffered frames, depth with stencil.
    explicit RecordingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLCore);
    ~RecordingGfxDevice() override;

    /// Extra bytes a surface of this back end carries after the shared description.
    enum { kSurfaceExtraBytes = 24 };
    bool failSurfaceCreation = false;
    bool lastBackfaceMode = false;
    int surfaceDestroys = 0;
    int onDeviceCreatedCalls = 0;
    bool lastOnDeviceCreatedArg = true;
    /// Every UpdateBuffer: buffer, size in bytes and a copy of the data.
    struct Upload
    {
        GfxBuffer* buffer;
        size_t size;
        std::vector<uint32_t> words;
    };
    std::vector<Upload> uploads;
    /// The bytes of each buffer as written through BeginBufferWrite (sized by
    /// its last UpdateBuffer).
    std::map<GfxBuffer*, std::vector<uint8_t> > contents;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;

    /// The API device's refusal, not a recorded call.
    void SetShadersMainThread(Lumora::SubProgram** programs, const ShaderPropertySheet* localProperties,
                              const ShaderPropertySheet* globalProperties) override
    {
        GfxThreadableDevice::SetShadersMainThread(programs, localProperties, globalProperties);
    }
    void SetBackfaceMode(bool backface) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    GfxBuffer* CreateVertexBuffer() override;
    GfxBuffer* CreateIndexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    /// Records the call and deletes the sub-program, as every API device does.
    void DestroySubProgram(Lumora::SubProgram* subProgram) override;
    void OnDeviceCreated(bool calledFromRenderThread) override;
    DynamicVBO* CreateDynamicVBO() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;

    /// A back-buffer pair, as the back ends set them up.
    void MakeBackBuffers();

private:
    Matrix4x4f m_World;
};
