#pragma once

#include <map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

class GfxDeviceWorker;
class ThreadedStreamBuffer;
struct GfxCmdSetShaders;
struct GfxCmdShaderProgramsArg;
enum GfxCmdKind : int;
enum GfxCmdRecord : int;
template<auto Operation>
struct GfxCmdMade;
template<class Object, auto Create, class Description>
struct GfxCmdMadeState;

/// The device the main thread talks to when the API device sits behind a
/// render thread. Every operation either calls the real device or writes one
/// command into the ring that the render thread's worker replays. Getters
/// answer from the client's own copies and never wait.
class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, unsigned flags);
    ~GfxDeviceClient() override;

    /// Binds the API device; without one the client answers for itself.
    void SetRealGfxDevice(GfxThreadableDevice* realDevice);
    /// The renderer a client without an API device reports.
    void SetRendererWithoutRealDevice(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void AllocCommandQueue();
    /// Destroys both stream buffers and clears the queue and context pointers.
    void ReleaseCommandQueue();
    /// Publishes what was written.
    void SubmitCommands();
    /// Waits for the worker's reply; nothing without a worker or with flag 32.
    void WaitForSignal();
    /// On the main thread and not recording: submits, then waits for the lockstep.
    void DoLockstep();
    void WakeRenderThread() override;
    void UpdateShadersActive(const bool active[6]);

    void MakeFastBlendStates();
    void MakeFastDepthStates();
    void MakeFastRasterStates();
    ClientDeviceBlendState* GetFastBlendState(const GfxBlendState& state);
    ClientDeviceDepthState* GetFastDepthState(const GfxDepthState& state);
    ClientDeviceRasterState* GetFastRasterState(const GfxRasterState& state);

    void BeforeRenderTargetChange(int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth);
    void AfterRenderTargetChange();
    /// Waits for a present that was written and not yet waited for.
    void WaitForPendingPresent();

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    unsigned GetCreationFlags() const { return m_CreationFlags; }
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetGfxDeviceWorker() const { return m_DeviceWorker; }
    ThreadedStreamBuffer* GetCommandQueue() const { return m_CommandQueue; }
    /// The recording buffer (growable) and the depth of display-list recording.
    ThreadedStreamBuffer* GetRecordingQueue() const { return m_RecordingContext.commandQueue; }
    int GetRecordingDepth() const { return m_RecordingDepth; }
    /// Points the writes at the recording buffer (depth > 0) or the main ring.
    void SetRecordingDepth(int depth);
    const DisplayListContext& GetCurrentContext() const { return *m_CurrentContext; }
    int GetThreadOwnershipCount() const { return m_ThreadOwnershipCount; }
    bool HasPendingPresent() const { return m_PendingPresent; }
    unsigned GetPresentFrameID() const { return m_PresentFrameID; }
    size_t GetVertexDeclarationCount() const { return m_VertexDeclarationCache.GetCount(); }
    static ThreadedStreamBuffer* GetMainThreadCommandQueue() { return m_MainThreadCommandQueue; }

    // Life, ownership and fences.
    void CopyContextDataFrom(const GfxDevice& other) override;
    unsigned InsertCPUFence() override;
    unsigned GetNextCPUFence() override;
    void WaitOnCPUFence(unsigned fence) override;
    /// The real device's level; 0 without a real device.
    int GetDeviceLevel() const override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    int GetCurrentGPU() override { return m_CurrentGPU; }

    // State.
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    bool GetWireframe() const override { return m_Wireframe; }
    void SetStencilRefWhenStencilWasSkipped(int stencilRef) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    const Matrix4x4f& GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override { return m_ProjectionMatrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    RectT<int> GetViewport() const override { return m_Viewport; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled == 1; }
    RectT<int> GetScissorRect() const override { return m_ScissorRect; }
    bool IsShaderActive(ShaderType shaderType) const override;

    // Buffers, declarations, draws, jobs, batching, statistics, skinning and surfaces.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    DynamicVBO* CreateDynamicVBO() override;
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;

    // Render targets.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveRenderDepthSurface; }
    int GetActiveRenderTargetCount() override { return m_ActiveRenderTargetCount; }
    int GetActiveRenderSurfaceWidth() override;
    int GetActiveRenderSurfaceHeight() override;
    bool HasActiveRandomWriteTarget() const override;
    bool IsRenderTargetConfigValid(int width, int height, RenderTextureFormat format,
                                   DepthBufferFormat depthFormat) override;
    void IgnoreNextUnresolveOnCurrentRenderTarget() override {}
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle) override {}

    // Frames and statistics.
    GfxPresentMode GetPresentMode() override;
    void PresentFrame() override { PresentFrame(nullptr); }
    void PresentFrame(const ChannelAssigns* channels) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ResetDynamicResources() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SynchronizeStats() override;

    // Immediate mode, recording, readback and contexts.
    /// False (with an error) while a list is already being recorded.
    bool BeginRecording() override;
    bool EndRecording(GfxDisplayList** outDisplayList, const ShaderPropertySheet& globalProperties) override;
    /// Calls a list: a command in the current stream when threaded or
    /// recording, else patched and replayed at once on this thread.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet& properties);
    void BeforeDrawCall() override;

    // Compute and procedural drawing.

    // Plug-ins, VR, displays and asynchronous upload.
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    int GetMultiGPUCount() override;
    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;

    // The commands made entirely from their rows of GfxCommands.inc (a row
    // that no client operation writes leaves the method to the client).
#define GFX_CLIENT_DECLARES(result, name, params) result name params override;
#define GFX_CLIENT_DECLARES_Serialized GFX_CLIENT_DECLARES
#define GFX_CLIENT_DECLARES_Threaded GFX_CLIENT_DECLARES
#define GFX_CLIENT_DECLARES_ThreadedElseBase GFX_CLIENT_DECLARES
#define GFX_CLIENT_DECLARES_ThreadedUnlessOwner GFX_CLIENT_DECLARES
#define GFX_CLIENT_DECLARES_ThreadedOrSerialized GFX_CLIENT_DECLARES
#define GFX_CLIENT_DECLARES_ThreadedOrRecording GFX_CLIENT_DECLARES
#define GFX_CLIENT_DECLARES_Replayed(result, name, params)
#define GFX_CMD(code, name, kind, record, gate, device, result, params, args, keeps, prepares, then) \
    GFX_CLIENT_DECLARES_##gate(result, name, params)
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
#undef GFX_CLIENT_DECLARES
#undef GFX_CLIENT_DECLARES_Serialized
#undef GFX_CLIENT_DECLARES_Threaded
#undef GFX_CLIENT_DECLARES_ThreadedElseBase
#undef GFX_CLIENT_DECLARES_ThreadedUnlessOwner
#undef GFX_CLIENT_DECLARES_ThreadedOrSerialized
#undef GFX_CLIENT_DECLARES_ThreadedOrRecording
#undef GFX_CLIENT_DECLARES_Replayed

    /// The deepest nesting of display-list calls the worker replays.
    enum { kMaxDisplayListDepth = 4 };

private:
    /// The client's side of a command made from its row: writes the code and
    /// the record of the arguments, then submits or waits as its kind says.
    template<uint32_t Command, GfxCmdKind Kind, GfxCmdRecord Record, auto Operation, class... Args>
    auto WriteRowCommand(Args&&... args);
    /// Calls the operation on the real device, when there is one, with the real
    /// objects of the arguments; a making kind hands out the client's object
    /// with the real device's answer in it.
    template<GfxCmdKind Kind, auto Operation, class... Args>
    auto CallRealDevice(Args&&... args);
    /// What a making operation hands out: the object the client answers first
    /// (answered set: nothing is written or called), else a new one.
    template<auto Operation, class... Args>
    auto* HandOut(bool& answered, Args&... args);
    /// Identity transforms, all dirty.
    void ResetTransformCache();
    // The copies the rows' methods keep for the getters (GfxCommands.inc names
    // them in its keeps cells).
    template<class Field, class Value>
    static void Keep(Field& field, const Value& value)
    {
        field = value;
    }
    /// The base class's state invalidated and the transform cache reset.
    void KeepInvalidatedState();
    void KeepWorldMatrix(const Matrix4x4f& matrix);
    void KeepViewMatrix(const Matrix4x4f& matrix);
    void KeepProjectionMatrix(const Matrix4x4f& matrix);
    /// The rectangle, and scissoring on.
    void KeepScissorRect(const RectT<int>& rect);
    void KeepGlobalDepthBias(float bias, float slopeBias);
    /// The source's description, the destination's real surface kept.
    void KeepSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    /// A frame begun when serialising first waits for the present written
    /// last, unless a VR device runs without vertical sync.
    void WaitForPresentBeforeFrame();
    /// The real device's current GPU, read after the frame has begun.
    void KeepCurrentGPU() { m_CurrentGPU = m_RealDevice != nullptr ? m_RealDevice->GetCurrentGPU() : 0; }
    /// The active targets of the setup (at most eight colours), after the
    /// dimension check.
    void KeepRenderTargets(const GfxRenderTargetSetup& setup);
    /// A staged write sends never more than was staged (nothing for no buffer).
    void KeepBufferWriteStaged(GfxBuffer* buffer, size_t& bytesWritten) const;
    /// The handle of the chunk a dynamic buffer's jobs fill, given out before
    /// their schedule is written.
    void GiveOutChunkHandle(DynamicVBOChunkHandle* outHandle) { *outHandle = GetDynamicVBO().AllocateHandle(); }
    /// Whether a frame was open (an end outside one is ignored); closes it.
    bool ClosesFrame();
    /// A sparse tile's upload leaves a list unusable; it sends data only when
    /// it has some (a size of 0 otherwise).
    void PrepareSparseTile(const uint8_t* data, int& dataSize);
    /// Whether a compute update goes on: always to the real device; when
    /// serialised, only with at most kMaxComputeResources of each kind (else
    /// it says what is wrong).
    bool SendsComputeResources(unsigned textureCount, unsigned samplerCount, unsigned bufferCount,
                               unsigned uavCount) const;
    /// The buffer's description, as the update gives it.
    void KeepBufferDescription(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size);
    /// Whether the count of constant buffers is one a command carries; then the
    /// caller's handles are new cells of the sizes, else they are cleared.
    bool MakesConstantBufferCells(unsigned count, const uint32_t* sizes, void* outConstantBuffers);
    /// The fences of the frame end: with the frame's jobs, or their command.
    void ForgetGeometryJobFences() { m_GeometryJobFences.DestroyAllIndices(); }
    /// A fence put is not alive any more: its command goes to the real device's tasks.
    void ForgetGeometryJobFence(UniqueSmallID fence) { m_GeometryJobFences.DestroyID(fence); }
    /// Whether there is a buffer to delete; takes it off the client's lists.
    bool ForgetsBuffer(GfxBuffer* buffer);
    /// Writes a command code.
    void WriteCommand(uint32_t command);
    /// Writes a command whose record is one client object, and submits it.
    void WriteObjectCommand(uint32_t command, const void* object);
    // The state objects the state commands answer first (a fast state, or the
    // map's), or make (a new one in the map, its real one still to come).
    template<class Object, auto Create, class Description>
    friend struct GfxCmdMadeState;
    template<auto Operation>
    friend struct GfxCmdMade;
    // A shader set's values are laid out against the stream they are written into.
    friend struct GfxCmdShaderProgramsArg;
    /// The stages the sub-programs make active in the current context, their
    /// parameters made ready.
    void KeepShaders(Lumora::SubProgram** programs);
    /// Each stage's values after a shader set's record: their size, then the
    /// values padded to 4. While recording, values a later call's sheet
    /// supplies are noted with their place in the recording.
    void WriteShaderValues(ThreadedStreamBuffer& q, const GfxCmdSetShaders& record,
                           const ShaderPropertySheet* localProperties, const ShaderPropertySheet* globalProperties);
    template<class Client, class Map, class Description>
    static Client* FoundState(Map& states, const Description& state);
    template<class Client, class Map, class Description>
    static Client* NewState(Map& states, const Description& state);
    ClientDeviceBlendState* AnswerState(const GfxBlendState& state);
    ClientDeviceBlendState* MakeState(const GfxBlendState& state);
    ClientDeviceDepthState* AnswerState(const GfxDepthState& state);
    ClientDeviceDepthState* MakeState(const GfxDepthState& state);
    ClientDeviceStencilState* AnswerState(const GfxStencilState& state);
    ClientDeviceStencilState* MakeState(const GfxStencilState& state);
    ClientDeviceRasterState* AnswerState(const GfxRasterState& state);
    ClientDeviceRasterState* MakeState(const GfxRasterState& state);
    /// The width or height of the first active colour surface (the real one's when the client's is 0).
    int ActiveSurfaceSize(int RenderSurfaceBase::*size) const;
    /// Writes a record at its stream alignment.
    template<class T> void WriteRecord(const T& record);
    void WritePointer(const void* pointer);
    RenderSurfaceBase* RealSurface(RenderSurfaceHandle handle) const;
    /// Waits for a synchronous command's signal (not while recording).
    void WaitForReply();
    bool IsCallingThreadRealDeviceOwner() const;

    // The fast state caches.
    ClientDeviceBlendState m_FastBlendStates[16];
    ClientDeviceDepthState m_FastDepthStates[18];
    ClientDeviceRasterState m_FastRasterStates[3];

    unsigned m_CreationFlags;
    GfxDeviceWorker* m_DeviceWorker;
    GfxThreadableDevice* m_RealDevice;
    bool m_Threaded;
    bool m_Serialize;
    int32_t m_RecordingDepth;
    ThreadedStreamBuffer* m_CommandQueue;
    DisplayListContext m_DisplayListContext;
    DisplayListContext m_RecordingContext;
    DisplayListContext* m_CurrentContext;

    std::map<GfxBlendState, ClientDeviceBlendState*, MemoryLess<GfxBlendState> > m_BlendStateMap;
    std::map<GfxStencilState, ClientDeviceStencilState*, MemoryLess<GfxStencilState> > m_StencilStateMap;
    std::map<GfxRasterState, ClientDeviceRasterState*, MemoryLess<GfxRasterState> > m_RasterStateMap;

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable uint32_t m_TransformDirty;

    RectT<int> m_Viewport;
    RectT<int> m_ScissorRect;
    int32_t m_ScissorEnabled;

    RenderSurfaceHandle m_ActiveRenderColorSurfaces[8];
    RenderSurfaceHandle m_ActiveRenderDepthSurface;
    int32_t m_ActiveRenderTargetCount;
    bool m_HasRandomWriteTarget;

    int32_t m_ThreadOwnershipCount;
    uint32_t m_CurrentCPUFence;
    int32_t m_CurrentGPU;
    uint32_t m_PresentFrameID;
    bool m_PendingPresent;
    bool m_Wireframe;
    bool m_SRGBWrite;

    ThreadedVertexDeclarationCache m_VertexDeclarationCache;

    static ThreadedStreamBuffer* m_MainThreadCommandQueue;
};
