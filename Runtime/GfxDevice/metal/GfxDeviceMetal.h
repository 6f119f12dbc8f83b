#pragma once

// The Metal device (renderer 16): one command buffer per frame, render passes
// opened lazily over the current render-target setup, and the fixed-function
// state and matrices the engine keeps on the device. The shell owns the layer,
// the command queue and the drawable; it drives the frames through
// MetalShellCallbacks, and the device asks it for its back-buffer surfaces.

#include <cstdint>
#include <map>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/PipelinesMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(MTLDevice* device);
    ~GfxDeviceMetal() override;

#define GFX_DEVICE_PURE_OP(result, name, params, args, qualifiers) result name params qualifiers override;
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP

    // Frames
    void StartFrameRendering(int frame);
    void SyncBuffers();

    // State
    void InvalidateState() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetInvertProjectionMatrix(bool enable) override;

    // Render surfaces (the render-pass and surface operations)
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;

    // Programs
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const uint8_t* const* paramsBuffer) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetConstantBufferInfo(int id, int size) override;

    // Buffers and vertex input (BuffersMetal.cpp)
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;

    // Textures (TexturesMetal.cpp)
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;

    // Displays and the shell
    bool ActivateDisplay(unsigned display, int width, int height, int refreshRate) override;
    bool SetDisplayTarget(unsigned display) override;
    void* GetNativeGfxDevice() override;

    // The operations this device adds, in slot order.
    virtual bool IsPositionRequiredForTexGen(int unit) const;
    virtual bool IsNormalRequiredForTexGen(int unit) const;
    virtual bool IsPositionRequiredForTexGen() const;
    virtual bool IsNormalRequiredForTexGen() const;
    virtual void ReloadResources();

    // What tests read back.
    enum TransformDirty : uint32_t
    {
        kDirtyWorld = 1,
        kDirtyView = 2,
        kDirtyProjection = 4,
    };
    uint32_t GetTransformDirty() const { return m_TransformDirty; }
    bool IsRasterStateDirty() const { return m_RasterStateDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    bool AreTexturesDirty() const { return m_TexturesDirty; }
    int GetStencilRef() const { return m_StencilRef; }
    int64_t GetLastFetchFrame() const { return m_LastFetchFrame; }
    MTLBuffer* GetDefaultAttributeBuffer() const { return m_DefaultAttributeBuffer; }
    const ChannelInfo& GetDefaultAttributeChannel() const { return m_DefaultAttributeChannel; }
    TextureID GetBoundTexture(ShaderType type, int index) const { return m_BoundTextures[type][index]; }
    TexturesMetal& GetTextures() { return m_TexturesMetal; }
    ConstantBuffersMetal& GetConstantBuffers() { return m_ConstantBuffers; }
    PipelinesMetal& GetPipelines() { return m_Pipelines; }
    MTLRenderPipelineState* GetLastPipelineState() const { return m_LastPipelineState; }

private:
    void SetRasterStateDirtyIfChanged(bool changed);

    // The bound program and its parameters per shader type.
    GpuProgram* m_CurrentPrograms[kShaderTypeCount];
    const GpuProgramParameters* m_CurrentParams[kShaderTypeCount];

    // The current device state objects.
    const DeviceBlendState* m_CurrentBlendState;
    const DeviceRasterState* m_CurrentRasterState;
    const DeviceDepthState* m_CurrentDepthState;
    const DeviceStencilState* m_CurrentStencilState;
    bool m_RasterStateDirty;
    bool m_DepthStencilDirty;
    int m_StencilRef;

    // The vertex-buffer binding cache.
    enum { kVertexStreamCount = 4, kTextureSlotCount = 32 };
    MTLBuffer* m_BoundVertexBuffers[kVertexStreamCount];
    int64_t m_BoundVertexOffsets[kVertexStreamCount];

    TextureID m_BoundTextures[kShaderTypeCount][kTextureSlotCount];
    bool m_TexturesDirty;

    MTLRenderPipelineState* m_LastPipelineState;

    // The state-object caches, keyed by the descriptions' raw bytes.
    std::map<GfxBlendState, DeviceBlendState, MemoryLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthState, MemoryLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilState, MemoryLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterState, MemoryLess<GfxRasterState>> m_RasterStates;

    // The viewport and scissor as last given (before any flip).
    RectT<int> m_Viewport;
    RectT<int> m_ScissorRect;

    ConstantBuffersMetal m_ConstantBuffers;
    PipelinesMetal m_Pipelines;

    // Texture records and the sampler cache.
    TexturesMetal m_TexturesMetal;

    // Four floats 1.0 standing in for any vertex input a mesh lacks.
    MTLBuffer* m_DefaultAttributeBuffer; // strong
    ChannelInfo m_DefaultAttributeChannel;

    int64_t m_LastFetchFrame;
    bool m_BackfaceMode;
    bool m_Wireframe;
    bool m_SRGBWrite;

    // The matrices: world and view as given, the projection as given and as
    // the device uses it, and the cached world-view product.
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_DeviceProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable uint32_t m_TransformDirty;
};

/// The Metal device (one exists at a time; the module's operations use it).
GfxDeviceMetal& GetMetalGfxDevice();
bool HasMetalGfxDevice();
