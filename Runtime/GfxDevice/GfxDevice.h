#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/TransformType.h"

class ChannelAssigns;
class DrawImmediate;
class DynamicVBO;
class GfxBuffer;
class GpuProgram;
class GpuProgramParameters;
class ImageReference;
class ShaderPropertySheet;
class ThreadSharedObject;
class VertexDeclaration;
struct AsyncFence;
struct CreateGpuProgramOutput;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;
struct DrawBuffersRange;
struct GfxBlendState;
struct GfxDepthState;
struct GfxDisplayList;
struct GfxRasterState;
struct GfxRenderTargetSetup;
struct GfxStencilState;
struct GfxTextureParam;
struct GPUSkinPoseBuffer;
class Object;
struct JobFence;
struct SkinMeshInfo;
struct VertexBufferData;
struct VertexChannelsInfo;
struct VertexStreamSource;
namespace Lumora { class SubProgram; }
enum TextureUsageMode : int32_t;
enum ShaderGpuProgramType : int32_t;

/// Commands a device may run asynchronously; the argument type is theirs.
struct GfxDeviceAsyncCommand
{
    struct Arg;
};

/// A sparse texture's tile size: width, height.
typedef std::pair<int, int> SparseTextureTileSize;

/// The one abstract interface through which everything draws. A back end
/// implements the pure operations; the others have shared default bodies.
class GfxDevice
{
public:
    enum { kMaxStaticBatchIndices = 32000 };

    GfxDevice();
    virtual ~GfxDevice();

    virtual void InvalidateState();
    virtual void BeforePluginRender();
    virtual void AfterPluginRender();
    virtual int GetDeviceLevel() const;
    virtual void SetMaxBufferedFrames(int bufferSize);
    /// Flips the cached projection's Y once per change of the flag.
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void RenderTargetBarrier();
    virtual void SetStencilRefWhenStencilWasSkipped(int stencilRef);
    /// SetWorldMatrix, then backface mode on exactly for odd negative scale.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
    /// Maps clip depth from -w..w to 0..w unless the API uses OpenGL clip space.
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const;
    virtual void SetLODFade(float fade);
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties);
    virtual GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                         CreateGpuProgramOutput& output);
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void SetConstantBufferInfo(int id, int size);
    virtual GfxBuffer* CreateIndexBuffer();
    virtual GfxBuffer* CreateVertexBuffer();
    virtual void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size,
                              const void* data, unsigned flags);
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size);
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten);
    virtual void DeleteBuffer(GfxBuffer* buffer);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels);
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                             const ChannelAssigns& channels);
    virtual void ScheduleGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                              uint32_t count);
    virtual void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function,
                                                        const GeometryJobInstruction* instructions, uint32_t count,
                                                        GfxPrimitiveType primitiveType,
                                                        DynamicVBOChunkHandle* outHandle);
    /// Finishes the jobs of a live fence and retires it; a stale fence does nothing.
    virtual void PutGeometryJobFence(UniqueSmallID fence);
    virtual void EndGeometryJobFrame();
    virtual void AddStaticBatchStats(int primitives, int vertices, int objects);
    virtual void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, size_t stride,
                                      VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                                      GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  uint32_t transformFlags);
    virtual void EndDynamicBatching(TransformType transformType);
    virtual void AddBatchingStats(int primitives, int vertices, int objects);
    virtual void AddSetPassStat();
    /// Drops one reference of shared data; the last one frees it.
    virtual void ReleaseSharedMeshData(const ThreadSharedObject* data);
    virtual void ReleaseSharedTextureData(const ThreadSharedObject* data);
    virtual void ReleaseAsyncCommandHeader(const ThreadSharedObject* header);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer);
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount);
    /// Skins vertexCount vertices of source on the device into destination, with
    /// the bone influences of influences (bonesPerVertex 1, 2 or 4 each) and the
    /// matrices of poses; channelMask names the source's channels. The last call
    /// of a frame says so, so that queued skinning runs.
    virtual void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* influences, GPUSkinPoseBuffer* poses,
                           GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask,
                           bool lastThisFrame);
    /// A colour surface; a failed platform creation leaves kSurfaceCreateFailed set on it.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                         int depth, TextureDimension dimension,
                                                         RenderTextureFormat format, unsigned createFlags);
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                         TextureDimension dimension, DepthBufferFormat depthFormat,
                                                         unsigned createFlags);
    /// Destroys a surface and nulls the handle; back-buffer surfaces stay.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface);
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget();
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface);
    virtual int GetActiveRenderSurfaceWidth();
    virtual int GetActiveRenderSurfaceHeight();
    virtual RenderSurfaceHandle GetBackBufferColorSurface();
    virtual RenderSurfaceHandle GetBackBufferDepthSurface();
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    /// Both sides within the caps' largest render target.
    virtual bool IsRenderTargetConfigValid(int width, int height, RenderTextureFormat format,
                                           DepthBufferFormat depthFormat);
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    /// The tile size (width, height) of a new sparse texture.
    virtual std::pair<int, int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                                    int mipCount, TextureColorSpace colorSpace);
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data,
                                         int dataSize, int dataPitch);
    virtual void PresentFrame(const ChannelAssigns* channels);
    virtual void SwapDynamicVBOBuffers(uint32_t frame);
    /// Takes a chunk of the device's dynamic buffer, fills it with the vertices
    /// (vertexCount of stride bytes) and the indices (indexCount) and releases
    /// it. The handle names the chunk on the way in and is the one the buffer
    /// issued on the way out, also when it refused the chunk (nothing is
    /// written then).
    virtual void DynamicVBOReleaseChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                        GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle,
                                        const uint8_t* vertices, const uint16_t* indices)
    {
        DynamicVBO& vbo = GetDynamicVBO();
        DynamicVBOChunkHandle issued = handle != nullptr ? *handle : DynamicVBOChunkHandle();
        const bool gotChunk = vbo.GetChunk(stride, vertexCount, indexCount, primitive, &issued);
        if (handle != nullptr)
            *handle = issued;
        if (!gotChunk)
            return;
        if (vertexCount != 0 && vertices != nullptr && issued.vertexData != nullptr)
            std::memcpy(issued.vertexData, vertices, (size_t)vertexCount * stride);
        if (indexCount != 0 && indices != nullptr && issued.indexData != nullptr)
            std::memcpy(issued.indexData, indices, (size_t)indexCount * 2u);
        vbo.ReleaseChunk(issued, vertexCount, indexCount);
    }
    /// Draws a released chunk of the device's dynamic buffer: the range of the
    /// params when hasParams, else all of it.
    virtual void DynamicVBODrawChunk(const ChannelAssigns& channels, uint32_t channelMask,
                                     VertexDeclaration* declaration, const DynamicVBOChunkHandle& handle,
                                     const DynamicVBO::DrawParams& params, bool hasParams)
    {
        GetDynamicVBO().DrawChunk(handle, channels, channelMask, declaration, hasParams ? &params : nullptr);
    }
    virtual bool HandleInvalidState();
    virtual void ResetDynamicResources();
    virtual unsigned InsertCPUFence();
    virtual unsigned GetNextCPUFence();
    virtual void WaitOnCPUFence(unsigned fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();
    /// The debugging shapes of ImmediateShape.
    enum ImmediateShapeType { kShapeCube = 0, kShapeSphere = 1 };
    virtual void ImmediateShape(float x, float y, float z, float size, int shape);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels);
    virtual void ImmediateEnd();
    virtual bool BeginRecording();
    virtual bool EndRecording(GfxDisplayList** outDisplayList, const ShaderPropertySheet& globalProperties);
    virtual void AfterDrawCall();
    virtual void SetActiveContext(void* context);
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name);
    virtual void SetBufferName(GfxBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    virtual void UnbindObjects();
    virtual void WakeRenderThread();
    virtual RenderTextureFormat GetDefaultRTFormat() const;
    virtual RenderTextureFormat GetDefaultHDRRTFormat() const;
    virtual void* GetNativeGfxDevice();
    virtual void* GetNativeTexturePointer(TextureID texture);
    /// Forwards a render event to every loaded native plug-in.
    virtual void InsertCustomMarker(int eventID);
    /// BeforePluginRender, the callback, then AfterPluginRender.
    virtual void InsertCustomMarkerCallback(void (*callback)(int eventID), int eventID);
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID buffer);
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size);
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size);
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset);
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets();
    virtual bool HasActiveRandomWriteTarget() const;
    virtual void* CreateComputeProgram(const uint8_t* code, size_t codeSize);
    virtual void DestroyComputeProgram(void*& program);
    virtual void ResolveComputeProgramResources(void* program, void* kernel, void* constantBuffers, void* params,
                                                bool preResolved);
    virtual void CreateComputeConstantBuffers(unsigned count, const uint32_t* sizes, void* outConstantBuffers);
    virtual void DestroyComputeConstantBuffers(unsigned count, void* constantBuffers);
    virtual void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags);
    virtual void DestroyComputeBuffer(ComputeBufferID buffer);
    virtual void SetComputeUniform(void* program, const void* param, size_t size, const void* data);
    virtual void UpdateComputeConstantBuffers(unsigned count, void* constantBuffers, uint32_t dirtyMask,
                                              size_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                              const uint32_t* offsets, const int* bindPoints);
    virtual void UpdateComputeResources(unsigned textureCount, const void* textures, unsigned samplerCount,
                                        const void* samplers, unsigned bufferCount, const void* buffers,
                                        unsigned uavCount, const void* uavs);
    virtual void SetComputeProgram(void* program);
    virtual void DispatchComputeProgram(void* program, unsigned threadGroupsX, unsigned threadGroupsY,
                                        unsigned threadGroupsZ);
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount);
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argsBuffer, uint32_t argsOffset);
    virtual void SetStereoTarget(StereoscopicEye eye);
    virtual void BeginFrameVR(unsigned frameIndex);
    virtual void EndFrameVR(unsigned frameIndex);
    virtual void EndEyeVR(unsigned eye);
    virtual int GetMultiGPUCount();
    virtual int GetCurrentGPU();
    virtual bool ActivateDisplay(unsigned display, int width, int height, int refreshRate);
    virtual bool SetDisplayTarget(unsigned display);
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB);
    virtual bool SyncAsyncResourceUpload(TextureID texture, const AsyncFence& fence, int bufferSizeMB);
    /// Copies the other device's built-in shader parameter values.
    virtual void CopyContextDataFrom(const GfxDevice& other);
    /// Waits for the dependency, then runs the function on this thread.
    virtual void ExecuteAsync(void (*function)(void*), GfxDeviceAsyncCommand::Arg* argument, JobFence& dependsOn);

    // The operations every device implements itself (the threaded device's command table marks them).
#define GFX_DEVICE_PURE_OP(result, name, params, args, qualifiers) virtual result name params qualifiers = 0;
#include "Runtime/GfxDevice/GfxDevicePureOperations.inc"
#undef GFX_DEVICE_PURE_OP

    // Shared non-virtual services.

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    DepthBufferFormat GetFramebufferDepthFormat() const { return m_FramebufferDepthFormat; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int GetStencilRefWhenStencilWasSkipped() const { return m_StencilRefWhenStencilWasSkipped; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamIndices& GetBuiltinParamIndices(ShaderType shaderType) const
    {
        return *m_BuiltinParamIndices[shaderType];
    }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    DrawImmediate* GetImmediate() { return m_Imm; }
    GeometryJobTasks& GetGeometryJobTasks() { return m_GeometryJobs; }
    /// A new fence ID for geometry jobs; put it with PutGeometryJobFence.
    UniqueSmallID CreateGeometryJobFence() { return m_GeometryJobFences.CreateID(); }
    bool IsGeometryJobFenceAlive(UniqueSmallID fence) const { return m_GeometryJobFences.Exists(fence); }
    dynamic_array<uint8_t>& GetParamValuesScratch() { return m_ParamValuesScratch; }
    /// The running total of render-texture memory that render textures add and take back.
    int64_t GetRenderTextureMemory() const { return m_RenderTextureMemory; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    void AddRenderTextureMemory(int64_t bytes) { m_RenderTextureMemory += bytes; }

    /// The last texture and compute-buffer IDs handed out; 0 at start.
    static std::atomic<uint32_t> ms_TextureIDGenerator;
    static std::atomic<uint32_t> ms_ComputeBufferIDGenerator;
    static TextureID CreateTextureIDStatic();
    static ComputeBufferID CreateComputeBufferIDStatic();

    /// Called by a back end before it tears its API state down, and after that
    /// when it is brought up again.
    void OnDelete();
    void OnCreate();
    void OnCreateBuffer(GfxBuffer* buffer);
    void OnDeleteBuffer(GfxBuffer* buffer);
    DynamicVBO& GetDynamicVBO();
    void DeleteDynamicVBO();
    /// A stream of two colours per vertex (stride 8) holding at least vertexCount vertices.
    GfxBuffer* GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, size_t vertexCount);
    /// Buffers of label 0 over both targets.
    int GetTotalBufferCount() const;
    uint64_t GetTotalBufferBytes() const;
    int GetBufferCount(GfxBufferLabel label, GfxBufferTarget target) const;
    uint64_t GetBufferBytes(GfxBufferLabel label, GfxBufferTarget target) const;
    /// Releases immediate mode and the default vertex buffers while the API is alive.
    void CleanupSharedBuffers();
    RenderSurfaceBase* CloneRenderSurface(const RenderSurfaceBase* source);
    static void FlipRectForViewport(RectT<int>& rect, int targetHeight);
    static int GetMaxStaticBatchIndices() { return kMaxStaticBatchIndices; }

    /// Device-resource hooks of other subsystems (64 each, empty at start).
    typedef void (*GfxDeviceResourcesCallback)();
    static CallbackArray<GfxDeviceResourcesCallback> InitializeGfxDeviceResourcesCallbacks;
    static CallbackArray<GfxDeviceResourcesCallback> CleanupGfxDeviceResourcesCallbacks;
    static CallbackArray<GfxDeviceResourcesCallback> ResetGfxDeviceDynamicResourcesCallbacks;

protected:
    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame;
    bool m_IsRecording;
    bool m_IsThreadable;
    int32_t m_ActiveCubemapFace;
    GfxBuffer* m_DefaultVertexBuffers[kGfxDefaultVertexBufferCount];
    const BuiltinShaderParamIndices* m_BuiltinParamIndices[kShaderTypeCount];
    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int32_t m_StencilRefWhenStencilWasSkipped;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    CullMode m_ForceCullMode;
    GfxDeviceRenderer m_Renderer;
    int32_t m_MaxBufferedFrames;
    DepthBufferFormat m_FramebufferDepthFormat;
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    DrawImmediate* m_Imm;
    GeometryJobTasks m_GeometryJobs;
    UniqueIDGenerator m_GeometryJobFences;
    dynamic_array<uint8_t> m_ParamValuesScratch;
    DynamicVBO* m_DynamicVBO;
    GfxBuffer* m_BufferLists[kGfxBufferTargetCount];
    std::map<TextureID, uint64_t> m_TextureSizes;
    int64_t m_RenderTextureMemory = 0;
    /// The software dynamic batcher's open chunk (BeginDynamicBatching to EndDynamicBatching).
    struct DynamicBatchingState
    {
        uint64_t startTime = 0;
        ChannelAssigns channels;
        uint32_t channelMask = 0;
        uint32_t reservedVertices = 0;
        uint32_t reservedIndices = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        uint32_t meshCount = 0;
        GfxPrimitiveType topology = (GfxPrimitiveType)0;
        uint32_t stride = 0;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertexCursor = nullptr;
        uint16_t* indexCursor = nullptr;
        VertexDeclaration* declaration = nullptr;
        bool active = false;
    } m_DynamicBatching;

    /// The device's own table: no per-instance matrix is used.
    BuiltinShaderParamIndices m_NullParamIndices;

private:
    void ResetSharedState();
    void CreateBufferLists();
    void DestroyBufferLists();

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
};

/// Base of the API devices, which the threaded client drives with prepared programs.
class GfxThreadableDevice : public GfxDevice
{
public:
    ~GfxThreadableDevice() override {}
    /// Refuses: API devices are driven with prepared programs (SetShadersThreadable).
    void SetShadersMainThread(Lumora::SubProgram** programs, const ShaderPropertySheet* localProperties,
                              const ShaderPropertySheet* globalProperties) override;
    /// Called after creation: with true by the render thread, false on the main thread.
    virtual void OnDeviceCreated(bool calledFromRenderThread);
    /// Binds one program, its parameter layout and its packed values per stage.
    virtual void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                                      const uint8_t* const* paramsBuffer);
};

/// Asks every skinned mesh renderer to release and then re-create its device resources.
void RecreateSkinnedMeshResources();

/// What RecreateSkinnedMeshResources calls on each skinned mesh renderer
/// (class 137): the renderer class sets these when it initialises and clears
/// them when it is cleaned up, so the device needs no renderer code.
typedef void (*SkinnedMeshResourcesCallback)(Object& renderer);
void SetSkinnedMeshResourcesCallbacks(SkinnedMeshResourcesCallback unload, SkinnedMeshResourcesCallback reload);
/// The same for every mesh (class 43): its device copy goes with the
/// renderers' resources and comes back before them.
void SetMeshResourcesCallbacks(SkinnedMeshResourcesCallback unload, SkinnedMeshResourcesCallback reload);

/// Reloads what a back end lost: flag 4 textures, flag 1 render textures; flag 2
/// (shaders) cannot be reloaded here and logs an error.
void CommonReloadResources(unsigned flags);

/// Leaves the rectangle as it is (no device here offsets viewports).
void ApplyViewportOffsetIfNeeded(GfxDevice& device, RectT<int>& rect);

/// The default value a pure operation's stand-in returns.
template<class T>
struct GfxDeviceDefaultResult
{
    static T Get() { return T(); }
};
template<class T>
struct GfxDeviceDefaultResult<const T&>
{
    static const T& Get()
    {
        static const T value{};
        return value;
    }
};
template<>
struct GfxDeviceDefaultResult<void>
{
    static void Get() {}
};
