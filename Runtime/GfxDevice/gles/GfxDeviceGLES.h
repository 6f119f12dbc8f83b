#pragma once

// The OpenGL core device: the GfxDevice the engine talks to on GL 3.2 to 4.5
// core contexts. It owns the GL gateway, the pipeline state record and the
// per-context framebuffers, and turns the device operations into cached GL state.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/ComputeGLES.h"
#include "Runtime/GfxDevice/gles/DrawBufferGLES.h"

#include <map>

class GfxContextGLES;
class GfxFramebufferGLES;
struct TextureGLES;
struct GraphicsContextGL;

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Creation and context ownership
    void OnDeviceCreated(bool calledFromRenderThread) override;
    virtual bool Init(GfxDeviceLevelGL level);
    virtual int GetCurrentTargetAA() const { return 0; }
    virtual void ReloadResources();
    virtual void SetAntiAliasFlag(bool enable);
    void SetActiveContext(void* context) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void InvalidateState() override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    int GetDeviceLevel() const override;

    // Frames
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FinishRendering() override;
    GfxPresentMode GetPresentMode() override { return (GfxPresentMode)0; }
    bool ActivateDisplay(unsigned, int, int, int) override { return false; }
    bool SetDisplayTarget(unsigned) override { return false; }
    void SetStereoTarget(StereoscopicEye eye) override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;

    // Render states
    void RenderTargetBarrier() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetBackfaceMode(bool backface) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetInvertProjectionMatrix(bool) override {}

    // Transforms
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;

    // Viewport and scissor
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override;
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectT<int> GetScissorRect() const override;

    // Render targets
    void Clear(unsigned clearFlags, const ColorRGBAf& color, float depth, unsigned stencil) override;
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetSurfaceFlags(RenderSurfaceHandle, unsigned, unsigned) override {}
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;

    // Vertex input
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* influences, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                   int vertexCount, int bonesPerVertex, uint32_t channelMask, bool lastThisFrame) override;

    // Texture records
    void DeleteTexture(TextureID texture) override;
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                          ShadowSamplingMode shadowSamplingMode) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int dataSize, int width,
                         int height, TextureFormat format, int mipCount, unsigned uploadFlags,
                         TextureUsageMode usageMode, TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           TextureFormat format, int mipCount, unsigned uploadFlags,
                           TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         TextureFormat format, int mipCount, unsigned uploadFlags) override;
    std::pair<int, int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount,
                                            TextureColorSpace colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int dataPitch) override;

    // Programs and draws
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const uint8_t* const* paramsBuffer) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType shaderType) const override;
    void DestroySubProgram(Lumora::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void BeforeDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;

    // Compute, random-write targets and barriers
    void SetConstantBufferInfo(int id, int size) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void* CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(void*& program) override;
    void DispatchComputeProgram(void* program, unsigned threadGroupsX, unsigned threadGroupsY, unsigned threadGroupsZ) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void SetComputeUniform(void* program, const void* param, size_t size, const void* data) override;
    /// kernel: a ComputeShaderKernel; constantBuffers: a vector of ComputeShaderCB; params: a vector of ComputeShaderParam.
    void ResolveComputeProgramResources(void* program, void* kernel, void* constantBuffers, void* params, bool preResolved) override;
    void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, void* outConstantBuffers) override;
    void DestroyComputeConstantBuffers(unsigned count, void* constantBuffers) override;
    void UpdateComputeConstantBuffers(unsigned count, void* constantBuffers, uint32_t dirtyMask, size_t dataSize, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int* bindPoints) override;
    /// Binds a compute buffer as storage at index, with its counter, and keeps its barriers.
    void SetComputeBuffer(ComputeBufferID buffer, int index, ComputeBufferCounter counter, bool resetCounter, bool read, bool written);
    const ComputeBufferGLES* GetComputeBuffer(ComputeBufferID buffer) const;
    /// Binds a render texture as a write-only layered image at unit, with its barriers.
    void SetImageTexture(TextureID texture, int unit);
    void UpdateComputeResources(unsigned textureCount, const void* textures, unsigned samplerCount, const void* samplers,
                                unsigned bufferCount, const void* buffers, unsigned uavCount, const void* uavs) override;
    DataBufferGLES* GetAtomicCounterBuffer(int binding) const { return binding >= 0 && binding < 8 ? m_AtomicCounterBuffers[binding] : nullptr; }

    // Resolves and readbacks
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    DynamicVBO* CreateDynamicVBO() override;

    /// The current context instance's framebuffer.
    GfxFramebufferGLES& GetFramebuffer();
    GfxContextGLES* GetContext() { return m_Context; }
    ApiGLES& GetApi() { return m_Api; }
    DeviceStateGLES& GetState() { return m_State; }

protected:
    /// Init's steps once a GL context is current: state, context instances, the
    /// GL gateway at the level (which it may lower), default state. Tests on the
    /// recording GL start here with no context record.
    bool InitOnContext(const GraphicsContextGL* context, void* nativeContext, GfxDeviceLevelGL level);

private:
    void BindDrawVertexArray();
    /// Uploads the built-in matrices the active program reads, by dirty bits.
    void UploadBuiltinMatrices();
    /// Copies the placeholder state of the pending targets into the state record.
    void UpdatePlaceholderFlags();

    /// Counts the indices (vertices for unindexed draws) just issued and, on a
    /// CPU rasteriser, fences the stream every gles::kQueuedIndexBudget of them,
    /// first waiting for the fence set one budget before.
    void BoundQueuedDraws(uint64_t indices);

    GfxContextGLES* m_Context;
    ApiGLES m_Api;
    DeviceStateGLES m_State;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    DataBufferGLES* m_AtomicCounterBuffers[8];
    std::map<ComputeBufferID, ComputeBufferGLES*> m_ComputeBuffers;
    const GraphicsContextGL* m_ContextRecord;
    bool m_BoundsQueuedDraws;
    uint64_t m_QueuedIndices;
    GLsync m_QueuedDrawsFence;
};

/// The text window titles and logs append for the current device's GL level.
const char* GetGfxDeviceLevelNames();

namespace gles
{
/// Primitives a draw of n indices (or vertices) makes, for the frame statistics.
int PrimitiveCount(GfxPrimitiveType topology, int n);
/// Whether the renderer string names a rasteriser that runs on the CPU (Mesa's
/// llvmpipe and softpipe, SwiftShader). Such a rasteriser keeps every draw it
/// was given and has not rasterised yet in this process's memory (binned
/// triangles and the buffer copies they read), and its binning runs ahead of
/// its raster threads: left alone, one render of a scene of many batched
/// objects queues hundreds of megabytes.
bool IsSoftwareRasterizer(const char* renderer);
/// The indices a CPU rasteriser is given between two fences of the device; the
/// device waits for the previous fence when it sets the next, so at most about
/// two budgets are queued while binning still overlaps rasterising.
const uint64_t kQueuedIndexBudget = 300000;
/// The framebuffer of the real device's current context; the real device is the GL core one.
GfxFramebufferGLES& GetFramebufferGLES();
}
