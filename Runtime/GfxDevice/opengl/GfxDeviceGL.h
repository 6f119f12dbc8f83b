#pragma once

// The legacy OpenGL device (renderer 0): a compatibility-profile context driven
// through GLEW, with every GL state it sets recorded so that setters issue GL
// calls only for a change.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/BufferGL.h"
#include "Runtime/GfxDevice/opengl/DeviceStateObjectsGL.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDisplayGL.h"
#include "Runtime/GfxDevice/opengl/RenderStateGL.h"
#include "Runtime/GfxDevice/opengl/TransformsGL.h"

/// What the legacy device last told GL; "unset" values force the next setter's call.
struct DeviceStateGL
{
    enum { kTextureUnitCount = 32 };

    GraphicsContextGL context = {};
    uint32_t renderFramebuffer = 0;
    uint32_t resolveFramebuffer = 0;
    bool backfaceMode = false;
    GpuProgram* activeProgram = nullptr; ///< a GlslGpuProgram
    const GpuProgramParameters* activeParameters = nullptr;
    uint32_t currentProgram = ~0u;
    uint32_t boundTextures[kTextureUnitCount];
    int32_t activeTextureUnit = -1;
    VertexInputStateGL vertexInput;
    RenderStateGL render;
    TransformMatricesGL transforms;
    GfxDisplayListGL displays; ///< the extra displays, one record per display
};

class GfxDeviceGL : public GfxThreadableDevice
{
public:
    GfxDeviceGL();
    ~GfxDeviceGL() override;

#define GFX_DEVICE_PURE_OP(result, name, params, args, qualifiers) result name params qualifiers override;
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP

    void OnDeviceCreated(bool calledFromRenderThread) override;
    /// The context moves between threads only while threaded (an EGL context is current on one thread at a time).
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    int GetDeviceLevel() const override { return kGfxLevelLegacy; }
    void InvalidateState() override;
    void ApplyBackfaceMode();
    void SetInvertProjectionMatrix(bool) override {}
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const uint8_t* const* paramsBuffer) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UnbindObjects() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    /// Outside frames the element-array record is not trusted: the next bind is issued.
    virtual void ExecWorkaroundBufferBindingTracking();
    void SetStereoTarget(StereoscopicEye eye) override;
    void SetActiveContext(void* context) override;
    /// Opens the window of an extra display (through gGfxDisplayGLHooks).
    bool ActivateDisplay(unsigned display, int width, int height, int refreshRate) override;
    /// Renders into an open extra display: its context current, the viewport its size.
    bool SetDisplayTarget(unsigned display) override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID id) override;
    void* GetNativeTexturePointer(TextureID id) override;
    std::pair<int, int> CreateSparseTexture(TextureID id, int width, int height, TextureFormat format, int mipCount,
                                            TextureColorSpace colorSpace) override;
    void UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int dataPitch) override;

    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;

    DeviceStateGL& GetState() { return m_State; }
    const StateObjectCacheGL& GetStateObjects() const { return m_Objects; }

private:
    void ApplyCullingAfterBackfaceChange();
    /// Makes the render framebuffer (and the resolve one when asked) when render textures are supported.
    void EnsureTargetFramebuffersGL(bool resolve);

    DeviceStateGL m_State;
    StateObjectCacheGL m_Objects;
    VertexDeclarationCacheGL m_VertexDeclarations;
    RasterOverridesGL RasterOverrides() const;
};

/// The state record of the real device (which must be the legacy device).
DeviceStateGL& GetDeviceStateGL();
/// The real device's buffer-binding workaround.
void ExecWorkaroundBufferBindingTracking();
/// Forgets the active program of the real device, so the next one binds again.
void InvalidateActiveShaderStateGL();
/// Number of primitives n indices (or vertices) make in a topology.
int PrimitiveCountGL(GfxPrimitiveType topology, int n);
