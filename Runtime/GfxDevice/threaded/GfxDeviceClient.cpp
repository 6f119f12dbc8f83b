/*
 * Turns graphics device calls into commands that a worker replays from a stream, or passes them
 * straight to the real device when the client does not serialize. Many methods are generated from
 * the rows of GfxCommands.inc: each keeps client state, then calls the device or writes a command,
 * and waits if its kind needs a reply. The context and command queue switch together between the
 * ring and a growable recording buffer, so one set of writers also records display lists. Callers
 * receive client wrappers that hold the real object in an internal handle. The queue must exist
 * before the worker, and the worker must quit before the queue is freed.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/threaded/GfxCommandArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// The slots index the matrices in m_BuiltinParamValues, and the dirty values are single bits, so
// all three together make 7. The ring holds 8 MiB. kSurfaceStructSize must not be smaller than
// ClientDeviceRenderSurface, because surfaces are allocated with the constant but copied with
// sizeof in KeepSurfaceDesc.
enum
{
    kRingSize = 8388608,
    kViewSlot = 0,
    kDeviceProjectionSlot = 1,
    kViewProjectionSlot = 2,
    kDirtyWorld = 1,
    kDirtyView = 2,
    kDirtyProjection = 4,
    kSurfaceStructSize = 48
};

// The write mask is not tested, because the fast table has one entry for each mask: an opaque
// state with mask 5 still counts as default and is served by entry 5.
bool IsDefaultBlend(const GfxBlendState& state)
{
    return state.srcBlend == kBlendOne && state.dstBlend == kBlendZero && state.srcBlendAlpha == kBlendOne &&
           state.dstBlendAlpha == kBlendZero && state.blendOp == kBlendOpAdd && state.blendOpAlpha == kBlendOpAdd &&
           !state.alphaToMask;
}

// Zeroing first gives the fields not named below, alphaToMask among them, a defined value, so the
// result satisfies IsDefaultBlend for whatever mask is passed.
GfxBlendState FastBlendDesc(uint32_t mask)
{
    GfxBlendState state;
    std::memset(&state, 0, sizeof(state));
    state.renderTargetWriteMask = mask;
    state.srcBlend = state.srcBlendAlpha = kBlendOne;
    state.dstBlend = state.dstBlendAlpha = kBlendZero;
    state.blendOp = state.blendOpAlpha = kBlendOpAdd;
    return state;
}

// Rounds up to a multiple of 4: 5 becomes 8, while 8 and 0 stay as they are. The size must be at
// most 0xFFFFFFFC, or the addition wraps.
inline uint32_t RoundUp4(uint32_t size) { return (size + 3u) & ~3u; }
}

// A second pointer to a ring that a client owns. AllocCommandQueue sets it when it runs on the
// main thread, and ReleaseCommandQueue clears it before that ring is deleted.
ThreadedStreamBuffer* GfxDeviceClient::m_MainThreadCommandQueue = nullptr;

// No constructor runs on this memory: zeroing and the assignments below are the whole
// initialisation. The surface must therefore go back through GfxDeviceClient_DeallocRenderSurface,
// which frees the block without a destructor.
ClientDeviceRenderSurface* GfxDeviceClient_AllocRenderSurface(bool colorSurface)
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemGfxDevice, kSurfaceStructSize, 16);
    std::memset(memory, 0, kSurfaceStructSize);
    ClientDeviceRenderSurface* surface = static_cast<ClientDeviceRenderSurface*>(memory);
    surface->samples = 1;
    surface->dim = kTexDim2D;
    surface->colorSurface = colorSurface;
    surface->backBuffer = false;
    surface->internalHandle = nullptr;
    return surface;
}

// Accepts null. Only the client's structure is freed; a real surface behind internalHandle is left
// alone.
void GfxDeviceClient_DeallocRenderSurface(ClientDeviceRenderSurface* surface)
{
    if (surface != nullptr)
        ORVEL_FREE(kMemGfxDevice, surface);
}

// Equal layouts share one declaration, which the cache owns. A miss stores a new wrapper at once,
// and its initialized flag tells later whether a command for the real declaration has been
// written.
ThreadedVertexDeclaration* ThreadedVertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels)
{
    auto found = m_Declarations.find(channels);
    if (found != m_Declarations.end())
        return found->second;
    ThreadedVertexDeclaration* declaration = CreateVertexDeclaration(channels);
    m_Declarations.emplace(channels, declaration);
    return declaration;
}

// The layout is not needed here: the map holds it as the key of the new entry.
ThreadedVertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo&)
{
    return ORVEL_NEW_ALIGNED(ThreadedVertexDeclaration, kMemGfxThread, 16)();
}

// The cast restores the type the object was created with, so that the delete matches the
// allocation.
void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    if (declaration != nullptr)
        ORVEL_DELETE(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}

// Pointers handed out by GetVertexDecl dangle after this call. The destructor therefore calls it
// after the worker has been told to quit.
void ThreadedVertexDeclarationCache::Clear()
{
    for (auto& entry : m_Declarations)
        DestroyVertexDeclaration(entry.second);
    m_Declarations.clear();
}

// ---------------------------------------------------------------------------
// Life

GfxDeviceClient::GfxDeviceClient(bool threaded, unsigned flags)
    : m_CreationFlags(flags)
    , m_DeviceWorker(nullptr)
    , m_RealDevice(nullptr)
    , m_Threaded(threaded)
    , m_Serialize(threaded)
    , m_RecordingDepth(0)
    , m_CommandQueue(nullptr)
    , m_CurrentContext(&m_DisplayListContext)
    , m_TransformDirty(kDirtyWorld | kDirtyView | kDirtyProjection)
    , m_Viewport(0, 0, 0, 0)
    , m_ScissorRect(0, 0, 0, 0)
    , m_ScissorEnabled(-1)
    , m_ActiveRenderTargetCount(1)
    , m_HasRandomWriteTarget(false)
    , m_ThreadOwnershipCount(0)
    , m_CurrentCPUFence(0)
    , m_CurrentGPU(0)
    , m_PresentFrameID(0)
    , m_PendingPresent(false)
    , m_Wireframe(false)
    , m_SRGBWrite(false)
{
    // One opaque blend state for each value of a four-bit write mask. Only the descriptions are
    // filled in here; the real objects come when SetRealGfxDevice receives a device.
    for (uint32_t mask = 0; mask < 16; ++mask)
    {
        m_FastBlendStates[mask].sourceState = FastBlendDesc(mask);
        m_FastBlendStates[mask].internalState = nullptr;
    }
    // The index is 9 for depth write plus the depth function: entry 13 has writes on and function
    // 13 % 9 = 4. GetFastDepthState computes the same index, so the two must change together.
    for (int i = 0; i < 18; ++i)
    {
        m_FastDepthStates[i].sourceState.depthWrite = i >= 9;
        m_FastDepthStates[i].sourceState.depthFunc = (uint8_t)(i % 9);
        m_FastDepthStates[i].internalState = nullptr;
    }
    // The cull mode is the index. Zeroing leaves both depth biases at 0, which is what AnswerState
    // requires before it picks one of these entries.
    for (int cull = 0; cull < 3; ++cull)
    {
        std::memset(&m_FastRasterStates[cull].sourceState, 0, sizeof(GfxRasterState));
        m_FastRasterStates[cull].sourceState.cullMode = (CullMode)cull;
        m_FastRasterStates[cull].internalState = nullptr;
    }

    // Must come before the worker is created, since the worker is handed the queue. For a client
    // that is not threaded m_CommandQueue is still null afterwards.
    AllocCommandQueue();

    ResetTransformCache();
    m_ActiveCubemapFace = -1;

    // With either flag m_DeviceWorker stays null, and the methods that wait for the worker test
    // for that and return at once.
    if ((flags & (kGfxCreateNoWorker | kGfxCreateSecondaryClient)) == 0)
        m_DeviceWorker = CreateGfxDeviceWorker(4, m_CommandQueue);

    // The back buffer wrappers exist from the start, so their handles can be given out before
    // there is a device. SetRealGfxDevice later fills their internal handles.
    ClientDeviceRenderSurface* color = GfxDeviceClient_AllocRenderSurface(true);
    ClientDeviceRenderSurface* depth = GfxDeviceClient_AllocRenderSurface(false);
    color->backBuffer = depth->backBuffer = true;
    m_BackBufferColor = color;
    m_BackBufferDepth = depth;
}

// The order matters: leave any recording, make the worker quit, free what its commands may refer
// to, then free the queues and the worker itself.
GfxDeviceClient::~GfxDeviceClient()
{
    CleanupSharedBuffers();
    // Selects the ring again if a recording was open. Otherwise the quit command would land in the
    // recording buffer, which the worker does not read.
    if (m_CurrentContext != nullptr)
        SetRecordingDepth(0);
    // A replaying worker leaves its loop only on the quit command, bound to a
    // real device or not.
    const bool workerReplays = m_DeviceWorker != nullptr && m_DeviceWorker->IsReplaying();
    if (m_Threaded && (m_RealDevice != nullptr || workerReplays) && m_CommandQueue != nullptr)
    {
        // The wait holds this thread until the worker has answered, so the ring is not deleted
        // while commands are still being read from it.
        WriteCommand(kGfxCmd_Quit);
        SubmitCommands();
        WaitForSignal();
    }
    m_VertexDeclarationCache.Clear();
    ReleaseCommandQueue();
    if (m_DeviceWorker != nullptr)
        ORVEL_DELETE(m_DeviceWorker, kMemGfxDevice);
    m_DeviceWorker = nullptr;
    // These maps own the states made by NewState. The fast states are array members of the client
    // and are not entered in the maps, so they need no delete.
    for (auto& entry : m_BlendStateMap)
        ORVEL_DELETE(entry.second, kMemGfxThread);
    for (auto& entry : m_StencilStateMap)
        ORVEL_DELETE(entry.second, kMemGfxThread);
    for (auto& entry : m_RasterStateMap)
        ORVEL_DELETE(entry.second, kMemGfxThread);
    GfxDeviceClient_DeallocRenderSurface(static_cast<ClientDeviceRenderSurface*>(m_BackBufferColor));
    GfxDeviceClient_DeallocRenderSurface(static_cast<ClientDeviceRenderSurface*>(m_BackBufferDepth));
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

// Only a threaded client gets the ring, but the growable recording buffer is made in both modes,
// because a client without a render thread can record display lists too.
void GfxDeviceClient::AllocCommandQueue()
{
    if (m_Threaded)
    {
        m_DisplayListContext.commandQueue =
            ORVEL_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeThreaded, kRingSize);
        m_DisplayListContext.ClearState();
    }
    m_RecordingContext.commandQueue =
        ORVEL_NEW(ThreadedStreamBuffer, kMemGfxThread)(ThreadedStreamBuffer::kModeGrowable, 0);
    m_CurrentContext = &m_DisplayListContext;
    m_CommandQueue = m_DisplayListContext.commandQueue;
    if (Thread::CurrentThreadIsMainThread())
        m_MainThreadCommandQueue = m_CommandQueue;
}

// Both queues belong to the client. The pointers are set to null as well as deleted, since methods
// such as IsShaderActive, DoLockstep and WakeRenderThread test them before use.
void GfxDeviceClient::ReleaseCommandQueue()
{
    if (m_MainThreadCommandQueue == m_DisplayListContext.commandQueue)
        m_MainThreadCommandQueue = nullptr;
    if (m_DisplayListContext.commandQueue != nullptr)
        ORVEL_DELETE(m_DisplayListContext.commandQueue, kMemGfxThread);
    if (m_RecordingContext.commandQueue != nullptr)
        ORVEL_DELETE(m_RecordingContext.commandQueue, kMemGfxThread);
    m_DisplayListContext.commandQueue = nullptr;
    m_RecordingContext.commandQueue = nullptr;
    m_CommandQueue = nullptr;
    m_CurrentContext = nullptr;
}

// The device is used but not deleted by the client. A null device resets the renderer, the
// buffered frame count and the GPU index, and returns before the steps that need a device.
void GfxDeviceClient::SetRealGfxDevice(GfxThreadableDevice* realDevice)
{
    m_RealDevice = realDevice;
    // Without a render thread the worker is bound here, because CallDisplayList then replays lists
    // through it on the calling thread and needs its device.
    if (!m_Threaded && m_DeviceWorker != nullptr && !m_DeviceWorker->IsReplaying())
        m_DeviceWorker->BindDevice(realDevice);
    if (realDevice == nullptr)
    {
        m_Renderer = kGfxRendererOpenGL;
        m_MaxBufferedFrames = 1;
        m_CurrentGPU = 0;
        return;
    }
    m_Renderer = realDevice->GetRenderer();
    m_MaxBufferedFrames = realDevice->GetMaxBufferedFrames();
    m_FramebufferDepthFormat = realDevice->GetFramebufferDepthFormat();
    m_CurrentGPU = realDevice->GetCurrentGPU();
    // From here RealSurface can translate the back buffer wrappers into the surfaces of the real
    // device.
    static_cast<ClientDeviceRenderSurface*>(m_BackBufferColor)->internalHandle =
        realDevice->GetBackBufferColorSurface().object;
    static_cast<ClientDeviceRenderSurface*>(m_BackBufferDepth)->internalHandle =
        realDevice->GetBackBufferDepthSurface().object;
    // These three call the device without a null test, so they must stay below the early return
    // for a null device.
    MakeFastRasterStates();
    MakeFastDepthStates();
    MakeFastBlendStates();
}

int GfxDeviceClient::GetDeviceLevel() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0;
}

// Needs m_RealDevice. The objects are created by direct calls, not through the queue, so the
// calling thread must be entitled to use the device at this point.
void GfxDeviceClient::MakeFastBlendStates()
{
    for (ClientDeviceBlendState& state : m_FastBlendStates)
        state.internalState = m_RealDevice->CreateBlendState(state.sourceState);
}

void GfxDeviceClient::MakeFastDepthStates()
{
    for (ClientDeviceDepthState& state : m_FastDepthStates)
        state.internalState = m_RealDevice->CreateDepthState(state.sourceState);
}

void GfxDeviceClient::MakeFastRasterStates()
{
    for (ClientDeviceRasterState& state : m_FastRasterStates)
        state.internalState = m_RealDevice->CreateRasterState(state.sourceState);
}

// Only the mask chooses the entry, so the caller must first have checked the rest with
// IsDefaultBlend. The masking keeps the index in the table: 0x1F selects entry 15.
ClientDeviceBlendState* GfxDeviceClient::GetFastBlendState(const GfxBlendState& state)
{
    return &m_FastBlendStates[state.renderTargetWriteMask & 15u];
}

// Depth write on with function 4 gives 9 + 4 = 13, the entry the constructor filled with the same
// values. The modulo keeps larger function numbers inside the half they belong to.
ClientDeviceDepthState* GfxDeviceClient::GetFastDepthState(const GfxDepthState& state)
{
    return &m_FastDepthStates[(state.depthWrite ? 9 : 0) + state.depthFunc % 9];
}

// The unsigned cast keeps a negative cull mode from giving a negative index. Biases are not looked
// at, so the caller has to rule them out first.
ClientDeviceRasterState* GfxDeviceClient::GetFastRasterState(const GfxRasterState& state)
{
    return &m_FastRasterStates[(uint32_t)state.cullMode % 3u];
}

// ---------------------------------------------------------------------------
// The stream

void GfxDeviceClient::WriteCommand(uint32_t command)
{
    // Writes the code alone. The caller must add the arguments in the order the reader takes them,
    // and submit once the command is complete.
    m_CommandQueue->WriteValueType<uint32_t>(command);
}

// The padding depends on T and on the current position, so the reader must align by the same
// amount before it reads the record.
template<class T>
void GfxDeviceClient::WriteRecord(const T& record)
{
    m_CommandQueue->AlignWriter(GfxCmdAlignment<T>());
    m_CommandQueue->WriteValueType(record);
}

// Only the address travels, so the object must stay alive until the command has been replayed.
// Aligning moves a writer at offset 12 to 16 first.
void GfxDeviceClient::WritePointer(const void* pointer)
{
    m_CommandQueue->AlignWriter(8);
    m_CommandQueue->WriteValueType(pointer);
}

void GfxDeviceClient::WriteObjectCommand(uint32_t command, const void* object)
{
    WriteCommand(command);
    WritePointer(object);
    SubmitCommands();
}

void GfxDeviceClient::SubmitCommands()
{
    m_CommandQueue->WriteSubmitData();
}

// Submit before calling this, since the worker cannot answer a command it has not been shown. With
// no worker, for a secondary client, or when the worker is not replaying, it returns at once
// instead of blocking for good.
void GfxDeviceClient::WaitForSignal()
{
    if (m_DeviceWorker == nullptr || (m_CreationFlags & kGfxCreateSecondaryClient) != 0)
        return;
    if (!m_DeviceWorker->IsReplaying())
        return; // nobody replays this stream: no reply will come
    m_DeviceWorker->WaitForSignal();
}

// Does nothing off the main thread or during a recording. Recorded commands do not run until their
// list is called, so there would be nothing for the worker to catch up with.
void GfxDeviceClient::DoLockstep()
{
    if (!Thread::CurrentThreadIsMainThread() || m_RecordingDepth != 0 || m_CommandQueue == nullptr)
        return;
    SubmitCommands();
    if (m_DeviceWorker != nullptr && m_DeviceWorker->IsReplaying())
        m_DeviceWorker->LockstepWait();
}

void GfxDeviceClient::WakeRenderThread()
{
    if (m_CommandQueue != nullptr)
        m_CommandQueue->SendWriteSignal();
}

// Context and queue must change together, or shader flags and patch positions would describe a
// different stream from the one being written. m_Serialize is not touched; BeginRecording and
// EndRecording set it themselves.
void GfxDeviceClient::SetRecordingDepth(int depth)
{
    m_RecordingDepth = depth;
    if (depth > 0)
    {
        m_CurrentContext = &m_RecordingContext;
        m_CommandQueue = m_RecordingContext.commandQueue;
    }
    else
    {
        m_CurrentContext = &m_DisplayListContext;
        m_CommandQueue = m_DisplayListContext.commandQueue;
    }
}

// Writes to the current context, so during a recording the flags of the display list context stay
// as they were.
void GfxDeviceClient::UpdateShadersActive(const bool active[6])
{
    for (int i = 0; i < 6; ++i)
        m_CurrentContext->shadersActive[i] = active[i];
}

// Active render targets are not carried over: the count becomes 0 and the handles are reset, so
// targets must be set again. Without the self test, copying a device onto itself would lose them.
void GfxDeviceClient::CopyContextDataFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyContextDataFrom(other);
    m_ActiveRenderTargetCount = 0;
    for (RenderSurfaceHandle& color : m_ActiveRenderColorSurfaces)
        color.Reset();
    m_ActiveRenderDepthSurface.Reset();
}

bool GfxDeviceClient::IsCallingThreadRealDeviceOwner() const
{
    if (!IsRealGfxDeviceThreadOwner())
        return false;
    // The client thread owns the real device only between acquiring and releasing
    // it; the worker owns it otherwise (a sub-program it destroys releases its GPU
    // program there and then, never through the client's queue).
    return !Thread::CurrentThreadIsMainThread() || m_ThreadOwnershipCount > 0;
}

// Acquisitions nest by count, and only the outermost one talks to the worker. The worker must have
// answered before this thread takes the device, so that the two do not hold it together.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_ThreadOwnershipCount++ != 0)
        return;
    WriteCommand(kGfxCmd_AcquireThreadOwnership);
    SubmitCommands();
    WaitForSignal();
    if (m_RealDevice != nullptr)
        m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // Calls gated on m_Serialize now go straight to the device. Calls gated on m_Threaded alone
    // still write commands.
    m_Serialize = false;
}

// Undoes the acquisition in reverse: this thread lets go of the device before the worker is told
// to take it. After two acquisitions the first release only lowers the count from 2 to 1, and the
// second does the work. A release at count 0 is ignored.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded || m_ThreadOwnershipCount == 0)
        return;
    if (--m_ThreadOwnershipCount != 0)
        return;
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    SubmitCommands();
    WaitForSignal();
}

// The command carries no number. The returned value is the running count of fence commands, 1 for
// the first, and the caller passes it to WaitOnCPUFence. Without a render thread the answer is 0.
unsigned GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    WriteCommand(kGfxCmd_InsertCPUFence);
    SubmitCommands();
    return ++m_CurrentCPUFence;
}

// Tells the number the next InsertCPUFence will return, without writing anything. It holds only
// until another fence is inserted.
unsigned GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? m_CurrentCPUFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(unsigned fence)
{
    if (!m_Threaded)
        return;
    // Rejects a fence that has not been inserted yet, since waiting for it could block for good.
    // The signed difference copes with wrapping: fence 7 against current 5 gives 2 and is refused,
    // while fence 0xFFFFFFFE against current 1 gives -3 and is accepted as older.
    if ((int)(fence - m_CurrentCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    if (m_DeviceWorker != nullptr && m_DeviceWorker->IsReplaying())
        m_DeviceWorker->WaitOnCPUFence(fence);
}

// ---------------------------------------------------------------------------
// The commands made from their rows

template<auto Operation, class... Args>
auto* GfxDeviceClient::HandOut(bool& answered, Args&... args)
{
    // Operations that define an Answer may be satisfied from what the client already holds. In
    // that case answered becomes true and the caller must not create a second real object. A null
    // answer falls through to Make, which supplies a wrapper with no real object behind it yet.
    if constexpr (GfxCmdHas<GfxCmdAnswerProbe, GfxCmdMade<Operation> >)
    {
        if (auto* answer = GfxCmdMade<Operation>::Answer(*this, args...))
        {
            answered = true;
            return answer;
        }
    }
    return GfxCmdMade<Operation>::Make(*this, args...);
}

// The kind selects one branch at compile time. In each branch the code goes first and the
// arguments after it, and submitting or waiting comes last. For kinds that return a value, the
// worker writes through a pointer to a local variable.
template<uint32_t Command, GfxCmdKind Kind, GfxCmdRecord Record, auto Operation, class... Args>
auto GfxDeviceClient::WriteRowCommand(Args&&... args)
{
    typedef GfxCmdOperation<Operation> Op;
    // The caller gets the client's wrapper at once, before the real object exists. The command
    // carries the wrapper along so that the real object can be put into it on replay.
    if constexpr (GfxCmdKindMakes(Kind))
    {
        bool answered = false;
        auto* made = HandOut<Operation>(answered, args...);
        if (answered)
            return made;
        WriteCommand(Command);
        Op::template WriteMade<Record>(*this, *m_CommandQueue, made, std::forward<Args>(args)...);
        if constexpr (Kind == kGfxCmdKind_MakesSubmitted)
            SubmitCommands();
        return made;
    }
    else if constexpr (Kind == kGfxCmdKind_ReturnsNow)
    {
        // The answer is made now and once: while a display list is being
        // recorded (a material's first pass of a shader variant compiles its
        // program), the command goes into the ring the render thread reads, not
        // into the recording, which would reach the render thread only after
        // this wait and again on every call.
        ThreadedStreamBuffer* recording = m_CommandQueue;
        if (m_RecordingDepth > 0)
            m_CommandQueue = m_DisplayListContext.commandQueue;
        WriteCommand(Command);
        // The default is what the caller receives if WaitForSignal returns at once because no
        // worker is replaying.
        typename Op::Result answer = GfxCmdAnswer<typename Op::Result>::Default();
        Op::template Write<Record>(*this, *m_CommandQueue, &answer, std::forward<Args>(args)...);
        SubmitCommands();
        WaitForSignal(); // acquires the worker's write of the answer
        // Puts the recording's queue back so that later commands are recorded again. Only the
        // queue was swapped, not the context.
        m_CommandQueue = recording;
        return answer;
    }
    else if constexpr (Kind == kGfxCmdKind_Returns)
    {
        WriteCommand(Command);
        typename Op::Result answer = GfxCmdAnswer<typename Op::Result>::Default();
        Op::template Write<Record>(*this, *m_CommandQueue, &answer, std::forward<Args>(args)...);
        SubmitCommands();
        WaitForReply();
        return answer;
    }
    else
    {
        WriteCommand(Command);
        Op::template Write<Record>(*this, *m_CommandQueue, nullptr, std::forward<Args>(args)...);
        // An Async command stays in the queue until some later command submits, which saves a
        // submit for each small call. A Sync command has no result to fetch but still waits until
        // the worker has run it.
        if constexpr (Kind != kGfxCmdKind_Async)
            SubmitCommands();
        if constexpr (Kind == kGfxCmdKind_Sync)
            WaitForReply();
        // An operation with a result whose kind does not fetch it returns an answer fixed on the
        // client side, since the worker's own result is not sent back.
        if constexpr (!std::is_void<typename Op::Result>::value)
            return GfxCmdWrittenAnswer<Operation>::Answer();
    }
}

// The direct counterpart of WriteRowCommand, giving callers the same sort of result. For kinds
// that make objects, the client's wrapper is still what comes back, with the real object stored in
// it straight away. Without a device the wrapper is returned without one.
template<GfxCmdKind Kind, auto Operation, class... Args>
auto GfxDeviceClient::CallRealDevice(Args&&... args)
{
    typedef GfxCmdOperation<Operation> Op;
    if constexpr (GfxCmdKindMakes(Kind))
    {
        bool answered = false;
        auto* made = HandOut<Operation>(answered, args...);
        if (!answered && m_RealDevice != nullptr)
            GfxCmdMade<Operation>::Store(*made, Op::CallDirect(*m_RealDevice, std::forward<Args>(args)...));
        return made;
    }
    else if constexpr (GfxCmdHas<GfxCmdOnBothPathsProbe, GfxCmdWrittenAnswer<Operation> >)
    {
        // The device's own result is dropped in favour of the fixed answer, so the caller sees the
        // same value whether or not the call was serialized.
        if (m_RealDevice != nullptr)
            Op::CallDirect(*m_RealDevice, std::forward<Args>(args)...);
        return GfxCmdWrittenAnswer<Operation>::Answer();
    }
    else
    {
        if (m_RealDevice == nullptr)
        {
            // With no device to take them, the arguments go to ReleaseDirect instead, and the
            // caller gets the default answer.
            Op::ReleaseDirect(args...);
            return GfxCmdAnswer<typename Op::Result>::Default();
        }
        return Op::CallDirect(*m_RealDevice, std::forward<Args>(args)...);
    }
}

// The dirty bits are set although the cached product is already identity, so the first
// GetWorldViewMatrix computes it afresh from the matrices then in force.
void GfxDeviceClient::ResetTransformCache()
{
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_BuiltinParamValues.SetMatrixParam(kViewSlot, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kDeviceProjectionSlot, Matrix4x4f::identity);
    m_BuiltinParamValues.SetMatrixParam(kViewProjectionSlot, Matrix4x4f::identity);
    m_TransformDirty = kDirtyWorld | kDirtyView | kDirtyProjection;
}

void GfxDeviceClient::KeepInvalidatedState()
{
    GfxDevice::InvalidateState();
    ResetTransformCache();
}

// The product with the view is not computed here but on demand in GetWorldViewMatrix, so several
// world changes in a row cost one multiplication at most.
void GfxDeviceClient::KeepWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_TransformDirty |= kDirtyWorld;
}

// Setting a rectangle also marks the scissor test as on. The constructor starts the flag at -1,
// which is neither on nor off.
void GfxDeviceClient::KeepScissorRect(const RectT<int>& rect)
{
    m_ScissorRect = rect;
    m_ScissorEnabled = 1;
}

void GfxDeviceClient::KeepGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

// Marks the current context as failed, so a recording that contains this call makes EndRecording
// return false with no list. A null pointer or a negative size becomes a size of 0, and since
// dataSize is a reference the caller then works with 0 too.
void GfxDeviceClient::PrepareSparseTile(const uint8_t* data, int& dataSize)
{
    m_CurrentContext->recordFailed = true;
    if (data == nullptr || dataSize < 0)
        dataSize = 0;
}

void GfxDeviceClient::KeepBufferDescription(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size)
{
    buffer->SetDescription(mode, label, size);
}

// The count check applies only when a command would be written. A direct call skips it through the
// short circuit.
bool GfxDeviceClient::SendsComputeResources(unsigned textureCount, unsigned samplerCount, unsigned bufferCount,
                                            unsigned uavCount) const
{
    return !m_Serialize ||
           GfxCmdTakesComputeResources("UpdateComputeResources", textureCount, samplerCount, bufferCount, uavCount);
}

// A guard: a null buffer ends the calling method before anything is sent. For a real one,
// OnDeleteBuffer runs first, while the pointer is still valid.
bool GfxDeviceClient::ForgetsBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return false;
    OnDeleteBuffer(buffer);
    return true;
}

// A guard: ending a frame when none is open does nothing, so a second end in a row is harmless.
bool GfxDeviceClient::ClosesFrame()
{
    if (!m_InsideFrame)
        return false;
    m_InsideFrame = false;
    return true;
}

// The product is device projection times view, in that order, using the projection kept so far, so
// set the projection before the view. The world matrix falls back to identity, so it must be set
// after the view.
void GfxDeviceClient::KeepViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kViewSlot, matrix);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kDeviceProjectionSlot), &matrix, &viewProjection);
    m_BuiltinParamValues.SetMatrixParam(kViewProjectionSlot, viewProjection);
    m_WorldMatrix.SetIdentity();
    m_TransformDirty |= kDirtyWorld | kDirtyView;
}

// Two forms are kept: the caller's matrix unchanged, and one adapted to the device's conventions
// and to m_InvertProjectionMatrix. The second is the one KeepViewMatrix multiplies with.
void GfxDeviceClient::KeepProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    Matrix4x4f device = matrix;
    CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesOpenGLTextureCoords, m_InvertProjectionMatrix);
    m_BuiltinParamValues.SetMatrixParam(kDeviceProjectionSlot, device);
    m_TransformDirty |= kDirtyProjection;
}

// Each row's method: what the client keeps (a guard ends the call when it
// answers false), the direct call when the gate says the client does not
// serialise (the real device, or the base class), else the command; on either
// path its then cell last.
#define GFX_CLIENT_SERIALIZES_Serialized m_Serialize
#define GFX_CLIENT_SERIALIZES_Threaded m_Threaded
// Gates named ElseBase write commands in threaded mode and otherwise run the base class method
// instead of the real device's.
#define GFX_CLIENT_SERIALIZES_ThreadedElseBase m_Threaded
// The parentheses are needed because GFX_CLIENT_METHOD puts a ! in front. Without them it would
// negate m_Threaded alone.
#define GFX_CLIENT_SERIALIZES_ThreadedUnlessOwner (m_Threaded && !IsCallingThreadRealDeviceOwner())
#define GFX_CLIENT_SERIALIZES_ThreadedOrSerialized (m_Threaded || m_Serialize)
#define GFX_CLIENT_SERIALIZES_ThreadedOrRecording (m_Threaded || m_RecordingDepth > 0)
#define GFX_CLIENT_DIRECT_Serialized(kind, name) CallRealDevice<kGfxCmdKind_##kind, &GfxDevice::name>
#define GFX_CLIENT_DIRECT_Threaded(kind, name) CallRealDevice<kGfxCmdKind_##kind, &GfxDevice::name>
// The qualified name calls the base version directly. An unqualified virtual call would come back
// to the generated method and recurse.
#define GFX_CLIENT_DIRECT_ThreadedElseBase(kind, name) GfxDevice::name
#define GFX_CLIENT_DIRECT_ThreadedUnlessOwner(kind, name) CallRealDevice<kGfxCmdKind_##kind, &GfxDevice::name>
#define GFX_CLIENT_DIRECT_ThreadedOrSerialized(kind, name) CallRealDevice<kGfxCmdKind_##kind, &GfxDevice::name>
#define GFX_CLIENT_DIRECT_ThreadedOrRecording(kind, name) CallRealDevice<kGfxCmdKind_##kind, &GfxDevice::name>
// For the gate Threaded the middle becomes: if (!m_Threaded) return CallRealDevice with the row's
// arguments. The afterwards object is declared before both returns, so the then cell runs as the
// method leaves, but not when the guard has ended the call. The prepares cell runs only on the
// command path and may alter parameters before they are written.
#define GFX_CLIENT_METHOD(code, name, kind, record, gate, device, result, params, args, keeps, prepares, then) \
    result GfxDeviceClient::name params \
    { \
        if (!GfxCmdGoesOn([&] { return keeps; })) \
            return GfxCmdAnswer<result>::Default(); \
        const GfxCmdThen afterwards([&] { then; }); \
        if (!GFX_CLIENT_SERIALIZES_##gate) \
            return GFX_CLIENT_DIRECT_##gate(kind, name) args; \
        prepares; \
        return WriteRowCommand<code, kGfxCmdKind_##kind, kGfxCmdRecord_##record, &GfxDevice::name> args; \
    }
#define GFX_CLIENT_METHOD_Serialized GFX_CLIENT_METHOD
#define GFX_CLIENT_METHOD_Threaded GFX_CLIENT_METHOD
#define GFX_CLIENT_METHOD_ThreadedElseBase GFX_CLIENT_METHOD
#define GFX_CLIENT_METHOD_ThreadedUnlessOwner GFX_CLIENT_METHOD
#define GFX_CLIENT_METHOD_ThreadedOrSerialized GFX_CLIENT_METHOD
#define GFX_CLIENT_METHOD_ThreadedOrRecording GFX_CLIENT_METHOD
// Rows with this gate expand to nothing, so no method is generated for them here.
#define GFX_CLIENT_METHOD_Replayed(...)
// Pastes the row's gate onto the macro name to choose how it expands. A new gate therefore needs a
// SERIALIZES, a DIRECT and a METHOD macro above, and a matching #undef of each below.
#define GFX_CMD(code, name, kind, record, gate, device, result, params, args, keeps, prepares, then) \
    GFX_CLIENT_METHOD_##gate(code, name, kind, record, gate, device, result, params, args, keeps, prepares, then)
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
#undef GFX_CLIENT_SERIALIZES_Serialized
#undef GFX_CLIENT_SERIALIZES_Threaded
#undef GFX_CLIENT_SERIALIZES_ThreadedElseBase
#undef GFX_CLIENT_SERIALIZES_ThreadedUnlessOwner
#undef GFX_CLIENT_SERIALIZES_ThreadedOrSerialized
#undef GFX_CLIENT_SERIALIZES_ThreadedOrRecording
#undef GFX_CLIENT_DIRECT_Serialized
#undef GFX_CLIENT_DIRECT_Threaded
#undef GFX_CLIENT_DIRECT_ThreadedElseBase
#undef GFX_CLIENT_DIRECT_ThreadedUnlessOwner
#undef GFX_CLIENT_DIRECT_ThreadedOrSerialized
#undef GFX_CLIENT_DIRECT_ThreadedOrRecording
#undef GFX_CLIENT_METHOD
#undef GFX_CLIENT_METHOD_Serialized
#undef GFX_CLIENT_METHOD_Threaded
#undef GFX_CLIENT_METHOD_ThreadedElseBase
#undef GFX_CLIENT_METHOD_ThreadedUnlessOwner
#undef GFX_CLIENT_METHOD_ThreadedOrSerialized
#undef GFX_CLIENT_METHOD_ThreadedOrRecording
#undef GFX_CLIENT_METHOD_Replayed

// ---------------------------------------------------------------------------
// State

#define CLIENT_DIRECT(call) \
    if (!m_Serialize) \
    { \
        if (m_RealDevice != nullptr) \
            m_RealDevice->call; \
        return; \
    }

// The state objects the client answers from its fast states and maps first;
// a new one keeps its description for the real device.
template<class Object, auto Create, class Description>
Object* GfxCmdMadeState<Object, Create, Description>::Answer(GfxDeviceClient& client, const Description& state)
{
    // The type of the description picks the AnswerState overload. A null result sends HandOut on
    // to Make.
    return client.AnswerState(state);
}

template<class Object, auto Create, class Description>
Object* GfxCmdMadeState<Object, Create, Description>::Make(GfxDeviceClient& client, const Description& state)
{
    return client.MakeState(state);
}

// Null means that no state with this description has been made yet, and that the caller has to
// make one.
template<class Client, class Map, class Description>
Client* GfxDeviceClient::FoundState(Map& states, const Description& state)
{
    auto found = states.find(state);
    return found != states.end() ? found->second : nullptr;
}

// The map owns the new state. The description must not be in it yet, because emplace keeps an
// existing entry and the new object would then not be reachable from the map. internalState stays
// null until the real object is stored.
template<class Client, class Map, class Description>
Client* GfxDeviceClient::NewState(Map& states, const Description& state)
{
    Client* object = ORVEL_NEW(Client, kMemGfxThread)();
    object->sourceState = state;
    object->internalState = nullptr;
    states.emplace(state, object);
    return object;
}

// An opaque state is answered from the table whatever its mask, without a map lookup. Others are
// searched for and may give null.
ClientDeviceBlendState* GfxDeviceClient::AnswerState(const GfxBlendState& state)
{
    if (IsDefaultBlend(state))
        return GetFastBlendState(state);
    return FoundState<ClientDeviceBlendState>(m_BlendStateMap, state);
}

ClientDeviceBlendState* GfxDeviceClient::MakeState(const GfxBlendState& state)
{
    return NewState<ClientDeviceBlendState>(m_BlendStateMap, state);
}

// Every depth description maps to a table entry, so this does not return null. Through HandOut,
// creating a depth state thus writes no command and calls no device.
ClientDeviceDepthState* GfxDeviceClient::AnswerState(const GfxDepthState& state)
{
    return GetFastDepthState(state);
}

ClientDeviceDepthState* GfxDeviceClient::MakeState(const GfxDepthState& state)
{
    return GetFastDepthState(state);
}

ClientDeviceStencilState* GfxDeviceClient::AnswerState(const GfxStencilState& state)
{
    return FoundState<ClientDeviceStencilState>(m_StencilStateMap, state);
}

ClientDeviceStencilState* GfxDeviceClient::MakeState(const GfxStencilState& state)
{
    return NewState<ClientDeviceStencilState>(m_StencilStateMap, state);
}

// The range test comes before the modulo in GetFastRasterState, so a cull mode of 3 is not
// mistaken for 0. Cull mode 2 without bias gives table entry 2; with a depth bias of 1 it is
// looked up in the map.
ClientDeviceRasterState* GfxDeviceClient::AnswerState(const GfxRasterState& state)
{
    if (state.depthBias == 0 && state.slopeScaledDepthBias == 0.0f && (uint32_t)state.cullMode < 3u)
        return GetFastRasterState(state);
    return FoundState<ClientDeviceRasterState>(m_RasterStateMap, state);
}

ClientDeviceRasterState* GfxDeviceClient::MakeState(const GfxRasterState& state)
{
    return NewState<ClientDeviceRasterState>(m_RasterStateMap, state);
}

// The context is null once ReleaseCommandQueue has run, hence the test.
void GfxDeviceClient::SetStencilRefWhenStencilWasSkipped(int stencilRef)
{
    m_StencilRefWhenStencilWasSkipped = stencilRef;
    if (m_CurrentContext != nullptr)
        m_CurrentContext->stencilRef = stencilRef;
}

// Computes view times world on demand and clears the two bits it has dealt with: a dirty value of
// 7 becomes 4, leaving the projection bit. The reference is to the cached matrix, whose contents
// change on a later call after a new world or view.
const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    if (m_TransformDirty & (kDirtyWorld | kDirtyView))
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kViewSlot), &m_WorldMatrix, &m_WorldViewMatrix);
        m_TransformDirty &= ~(uint32_t)(kDirtyWorld | kDirtyView);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDeviceClient::GetViewMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kViewSlot);
}

const Matrix4x4f& GfxDeviceClient::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kDeviceProjectionSlot);
}

// A stage without a sub-program, or whose sub-program has no GPU program, gets null in both
// arrays. A null array of programs yields a record with no stages. The record points into the
// sub-programs, so they must outlive its use.
GfxCmdSetShaders GfxCmdShaderRecord(Lumora::SubProgram* const* programs)
{
    GfxCmdSetShaders record;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        record.programs[stage] = nullptr;
        record.params[stage] = nullptr;
        Lumora::SubProgram* sub = programs != nullptr ? programs[stage] : nullptr;
        if (sub == nullptr || sub->GetGpuProgram() == nullptr)
            continue;
        record.programs[stage] = sub->GetGpuProgram();
        record.params[stage] = &sub->GetParams();
    }
    return record;
}

// Rebuilds the active flags of the current context from nothing, so stages absent from this call
// become inactive. Parameters that are not ready yet are prepared here.
void GfxDeviceClient::KeepShaders(Lumora::SubProgram** programs)
{
    DisplayListContext& context = *m_CurrentContext;
    for (bool& active : context.shadersActive)
        active = false;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Lumora::SubProgram* sub = programs != nullptr ? programs[stage] : nullptr;
        if (sub == nullptr || sub->GetGpuProgram() == nullptr)
            continue;
        GpuProgramParameters& params = sub->GetParams();
        if (!params.IsReady())
            params.MakeReady();
        const int programStage = sub->GetGpuProgram()->GetStage();
        // A combined program activates both the vertex and the fragment stage, whichever slot it
        // sits in. Any other program counts only when its own stage equals the slot, so the two
        // numberings must agree.
        if (programStage == GpuProgram::kStageVertexAndFragment)
            context.shadersActive[kShaderVertex] = context.shadersActive[kShaderFragment] = true;
        else if (programStage == stage)
            context.shadersActive[stage] = true;
    }
    context.hasSetShaders = true;
}

// A device that is not threadable takes the sub-programs and property sheets itself. A threadable
// one takes values packed beforehand, as on the command path, and the IsThreadable test is what
// makes the cast below valid. The packed block is freed right after the call, so the device must
// be done with it by then.
void GfxCmdDirectStep<&GfxDevice::SetShadersMainThread>::Call(GfxDevice& device, Lumora::SubProgram** programs,
                                                              const ShaderPropertySheet* localProperties,
                                                              const ShaderPropertySheet* globalProperties)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(programs, localProperties, globalProperties);
        return;
    }
    GfxCmdSetShaders record = GfxCmdShaderRecord(programs);
    const uint8_t* buffers[kShaderTypeCount];
    uint8_t* packed = GraphicsHelper::PrepareShaderParameterBuffer(record.programs, record.params, localProperties,
                                                                   globalProperties, buffers);
    static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(record.programs, record.params, buffers);
    if (packed != nullptr)
        ORVEL_FREE(kMemGfxDevice, packed);
}

// Each stage that has a program gets a 4-byte size followed by its values, padded to a multiple of
// 4. Ten bytes of values give the size 10 and take up 12 bytes. A stage without a program writes
// nothing, not even a size, so the reader must consult the record to know what follows.
void GfxDeviceClient::WriteShaderValues(ThreadedStreamBuffer& q, const GfxCmdSetShaders& record,
                                        const ShaderPropertySheet* localProperties,
                                        const ShaderPropertySheet* globalProperties)
{
    DisplayListContext& context = *m_CurrentContext;
    dynamic_array<uint8_t>& scratch = GetParamValuesScratch();
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (record.programs[stage] == nullptr)
            continue;
        scratch.clear();
        // Values a later call supplies are noted with their place in the
        // recording: right after the size word written below.
        GfxPatchInfo* patches = m_RecordingDepth > 0 ? &context.patchInfo : nullptr;
        // Must be taken before the size word is written: at a current size of 100 the word fills
        // bytes 100 to 103 and the values begin at 104. Anything written between the two would
        // shift the patch positions.
        const uint64_t valuesAt = (uint64_t)q.GetCurrentSize() + 4u;
        if (record.params[stage]->PrepareValues(localProperties, globalProperties, scratch, patches, valuesAt))
            context.needsPatching = true;
        const uint32_t size = (uint32_t)scratch.size();
        q.WriteValueType(size);
        if (size != 0)
            std::memcpy(q.GetWriteDataPointer(RoundUp4(size)), scratch.data(), size);
    }
}

// The unsigned cast turns a negative stage into a large number, so one comparison rejects both
// ends of the range.
bool GfxDeviceClient::IsShaderActive(ShaderType shaderType) const
{
    return m_CurrentContext != nullptr && (unsigned)shaderType < 6u && m_CurrentContext->shadersActive[shaderType];
}

// ---------------------------------------------------------------------------
// Buffers, declarations, draws, jobs, batching, statistics and skinning

namespace
{
// Null stays null. Any other pointer must be a ThreadedBuffer, since the cast is not checked.
GfxBuffer* RealBuffer(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->realBuffer : nullptr;
}
}

// When serializing, the caller gets staging memory with undefined contents instead of the
// device's. An offset and size of 0 stand for the whole buffer. Otherwise just the range is
// allocated: offset 256 with size 64 gives 64 bytes, and the pointer refers to the start of that
// range, not of the buffer. A size of 0 gives null.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginBufferWrite(RealBuffer(buffer), offset, size) : nullptr;
    ThreadedBuffer* threaded = static_cast<ThreadedBuffer*>(buffer);
    if (offset == 0 && size == 0)
        size = (size_t)buffer->GetBufferSize();
    // A staging block left from an earlier write is dropped here, so the pointer that call
    // returned is no longer valid.
    if (threaded->stagingData != nullptr)
        ORVEL_FREE(kMemGfxThread, threaded->stagingData);
    threaded->stagingData = size != 0 ? ORVEL_MALLOC_ALIGNED(kMemGfxThread, size, 32) : nullptr;
    threaded->stagingOffset = offset;
    threaded->stagingSize = size;
    return threaded->stagingData;
}

// Limits the count to what was staged, so that no bytes past the staging block are taken: 100
// written into 64 staged becomes 64. A null buffer gives 0. The count is a reference, so the
// caller goes on with the limited value.
void GfxDeviceClient::KeepBufferWriteStaged(GfxBuffer* buffer, size_t& bytesWritten) const
{
    const ThreadedBuffer* threaded = static_cast<const ThreadedBuffer*>(buffer);
    const uint64_t staged = threaded != nullptr ? threaded->stagingSize : 0u;
    if (bytesWritten > staged)
        bytesWritten = (size_t)staged;
}

// The cache's declaration of a layout answers once it is initialised; a new
// one is initialised when the command for its real one is written.
ThreadedVertexDeclaration* GfxCmdMade<&GfxDevice::GetVertexDeclaration>::Answer(GfxDeviceClient& client,
                                                                               const VertexChannelsInfo& channels)
{
    ThreadedVertexDeclaration* declaration = client.m_VertexDeclarationCache.GetVertexDecl(channels);
    return declaration->initialized ? declaration : nullptr;
}

ThreadedVertexDeclaration* GfxCmdMade<&GfxDevice::GetVertexDeclaration>::Make(GfxDeviceClient& client,
                                                                             const VertexChannelsInfo& channels)
{
    // Finds the entry that Answer has just put into the cache, so both work on one object. The
    // flag is set before the real declaration exists, which keeps the next request for this layout
    // from asking for a second one.
    ThreadedVertexDeclaration* declaration = client.m_VertexDeclarationCache.GetVertexDecl(channels);
    declaration->initialized = true;
    return declaration;
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return ORVEL_NEW(ThreadedDynamicVBO, kMemGfxDevice)(*this);
}

// ---------------------------------------------------------------------------
// Render surfaces and targets

size_t GfxDeviceClient::RenderSurfaceStructMemorySize(bool)
{
    return kSurfaceStructSize;
}

// Translates a client handle into the real surface. Null comes back for an invalid handle and for
// a wrapper that has no real surface yet.
RenderSurfaceBase* GfxDeviceClient::RealSurface(RenderSurfaceHandle handle) const
{
    return handle.IsValid() ? static_cast<ClientDeviceRenderSurface*>(handle.object)->internalHandle : nullptr;
}

// The copy overwrites the whole structure, internal handle included. The destination's own handle
// is put back, or both wrappers would refer to the source's real surface.
void GfxDeviceClient::KeepSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    ClientDeviceRenderSurface* target = static_cast<ClientDeviceRenderSurface*>(destination);
    RenderSurfaceBase* keep = target->internalHandle;
    std::memcpy(destination, source, sizeof(ClientDeviceRenderSurface));
    target->internalHandle = keep;
}

void GfxDeviceClient::BeforeRenderTargetChange(int, const RenderSurfaceHandle*, RenderSurfaceHandle) {}

// Compares the depth surface with the first color surface only, and skips the back buffer. A 256
// by 256 color target with a 128 by 256 depth target is reported, but the targets stay set.
void GfxDeviceClient::AfterRenderTargetChange()
{
    RenderSurfaceBase* color = m_ActiveRenderColorSurfaces[0].object;
    RenderSurfaceBase* depth = m_ActiveRenderDepthSurface.object;
    if (color != nullptr && !color->backBuffer && depth != nullptr &&
        (color->width != depth->width || color->height != depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
}

// The count is held between 0 and 8: -1 becomes 0 and 12 becomes 8. Slots past the count are reset
// so that no surface of the previous setup lingers. BeforeRenderTargetChange still sees the old
// targets in the members, and AfterRenderTargetChange sees the new ones.
void GfxDeviceClient::KeepRenderTargets(const GfxRenderTargetSetup& setup)
{
    int count = setup.colorCount;
    if (count < 0)
        count = 0;
    if (count > 8)
        count = 8;
    BeforeRenderTargetChange(count, setup.color, setup.depth);
    for (int i = 0; i < 8; ++i)
        m_ActiveRenderColorSurfaces[i] = i < count ? setup.color[i] : RenderSurfaceHandle();
    m_ActiveRenderDepthSurface = setup.depth;
    m_ActiveRenderTargetCount = count;
    m_ActiveCubemapFace = setup.cubemapFace;
    AfterRenderTargetChange();
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    return (unsigned)index < 8u ? m_ActiveRenderColorSurfaces[index] : RenderSurfaceHandle();
}

// The member pointer lets one method serve both width and height. The wrapper's own size wins. If
// that is 0, as in a freshly zeroed back buffer wrapper, the real surface is asked.
int GfxDeviceClient::ActiveSurfaceSize(int RenderSurfaceBase::*size) const
{
    RenderSurfaceBase* color = m_ActiveRenderColorSurfaces[0].object;
    if (color == nullptr)
        return 0;
    if (color->*size != 0)
        return color->*size;
    RenderSurfaceBase* real = RealSurface(m_ActiveRenderColorSurfaces[0]);
    return real != nullptr ? real->*size : 0;
}

int GfxDeviceClient::GetActiveRenderSurfaceWidth()
{
    return ActiveSurfaceSize(&RenderSurfaceBase::width);
}

int GfxDeviceClient::GetActiveRenderSurfaceHeight()
{
    return ActiveSurfaceSize(&RenderSurfaceBase::height);
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    return GetGraphicsCaps().hasComputeShaders && m_HasRandomWriteTarget;
}

bool GfxDeviceClient::IsRenderTargetConfigValid(int width, int height, RenderTextureFormat format,
                                                DepthBufferFormat depthFormat)
{
    if (m_RealDevice == nullptr)
        return GfxDevice::IsRenderTargetConfigValid(width, height, format, depthFormat);
    return m_RealDevice->IsRenderTargetConfigValid(width, height, format, depthFormat);
}

// ---------------------------------------------------------------------------
// Frames and statistics

GfxPresentMode GfxDeviceClient::GetPresentMode()
{
    if (m_Threaded)
        return kPresentAfterDraw;
    return m_RealDevice != nullptr ? m_RealDevice->GetPresentMode() : kPresentBeforeUpdate;
}

// When the VR device has vertical sync disabled, the wait is skipped and the present stays
// pending.
void GfxDeviceClient::WaitForPresentBeforeFrame()
{
    IVRDevice* vr = GetIVRDevice();
    if ((vr == nullptr || !vr->GetDisableVSync()) && m_PendingPresent)
        WaitForPendingPresent();
}

// The flag is cleared even when no worker is replaying, so a later call returns at once until
// PresentFrame sets it again.
void GfxDeviceClient::WaitForPendingPresent()
{
    if (!m_PendingPresent)
        return;
    if (m_DeviceWorker != nullptr && m_DeviceWorker->IsReplaying())
        m_DeviceWorker->WaitForEvent(GfxDeviceWorker::kPresentEvent);
    m_PendingPresent = false;
}

void GfxDeviceClient::PresentFrame(const ChannelAssigns* channels)
{
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->PresentFrame(channels);
        return;
    }
    // Read before the flag is set, because the record's first byte tells whether this present is
    // the only one outstanding: 1 if none was pending, 0 if one was.
    const bool wasPending = m_PendingPresent;
    m_PendingPresent = true;
    ++m_PresentFrameID;
    GfxCmdPresentFrame record = { (uint8_t)(wasPending ? 0 : 1), (uint8_t)(channels != nullptr ? 1 : 0), { 0, 0 },
                                  m_PresentFrameID };
    WriteCommand(kGfxCmd_PresentFrame);
    WriteRecord(record);
    // The second byte of the record announces these channels. The reader must check it, as nothing
    // follows when it is 0.
    if (channels != nullptr)
        WriteRecord(*channels);
    SubmitCommands();
}

// Having no device counts as valid. HandleInvalidState relies on this: once past its first test it
// uses m_RealDevice without checking.
bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

// An open frame is closed before the device changes hands, since EndFrame belongs to the normal
// command flow. Recovery then runs on this thread under ownership. The frame is reopened only on
// success, so after a failure it stays closed.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    CommonReloadResources(1);
    const bool frameWasOpen = m_InsideFrame;
    if (frameWasOpen)
        EndFrame();
    AcquireThreadOwnership();
    const bool result = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (frameWasOpen && result)
        BeginFrame();
    return result;
}

void GfxDeviceClient::ResetDynamicResources()
{
    if (GfxDevice* real = GetRealGfxDevicePtr())
        real->ResetDynamicResources();
}

void GfxDeviceClient::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
    CLIENT_DIRECT(BeginFrameStats());
    // Starts the count of time spent waiting for room in the queue from zero, so that
    // EndFrameStats subtracts this frame's waiting only.
    m_CommandQueue->ResetWriterBlockedTime();
    WriteCommand(kGfxCmd_BeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
    CLIENT_DIRECT(EndFrameStats());
    // Time in which the client was merely blocked by the queue is taken out of its frame time.
    // This follows EndClientFrameStats, which has to close the measurement first.
    m_Stats.SubtractClientFrameTime((float)m_CommandQueue->GetWriterBlockedTime());
    WriteCommand(kGfxCmd_EndFrameStats);
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_Stats.CopyAllDrawStats(m_RealDevice->GetFrameStats());
        return;
    }
    // In threaded mode the numbers come from the last frame the worker has reported, not from the
    // one being built, so the client need not wait for them.
    if (m_DeviceWorker != nullptr)
        m_DeviceWorker->GetLastFrameStats(m_Stats);
    WriteCommand(kGfxCmd_SynchronizeStats);
}

// ---------------------------------------------------------------------------
// Textures






// ---------------------------------------------------------------------------
// Recording

bool GfxDeviceClient::BeginRecording()
{
    // Nested recording is refused, so the depth is 0 or 1 in practice.
    if (m_RecordingDepth > 0)
    {
        ErrorString("BeginRecording: a display list is already being recorded");
        return false;
    }
    // Must be bound before SetRecordingDepth, which points m_CurrentContext at the recording
    // context. The active shader flags are then copied over after the reset, so the recording
    // starts with the shaders already in force.
    const DisplayListContext& previous = *m_CurrentContext;
    SetRecordingDepth(m_RecordingDepth + 1);
    m_IsRecording = true;
    DisplayListContext& context = *m_CurrentContext;
    context.Reset();
    for (int i = 0; i < 6; ++i)
        context.shadersActive[i] = previous.shadersActive[i];
    context.hasSetShaders = false;
    context.stencilRef = 0;
    // Even a client without a render thread has to write commands while it records, instead of
    // calling the device.
    m_Serialize = true;
    return true;
}

// The list is built from the recording's buffer and context before the context is reset. Only then
// is the ring selected again, so that the call of the new list goes there and not back into its
// own recording.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outDisplayList, const ShaderPropertySheet& globalProperties)
{
    if (m_RecordingDepth <= 0)
    {
        if (outDisplayList != nullptr)
            *outDisplayList = nullptr;
        return false;
    }
    DisplayListContext& context = *m_CurrentContext;
    WriteCommand(kGfxCmd_EndRecording);
    // Read before the reset below clears the context.
    const bool failed = context.recordFailed;
    ThreadedDisplayList* list = ORVEL_NEW(ThreadedDisplayList, kMemGfxThread)(
        m_CommandQueue->GetBuffer(), m_CommandQueue->GetCurrentSize(), context);
    context.Reset();
    SetRecordingDepth(m_RecordingDepth - 1);
    m_IsRecording = m_RecordingDepth > 0;
    m_Serialize = m_Threaded || m_RecordingDepth > 0;
    // Nothing recorded so far has run, so the list is called once here for its commands to take
    // effect. That happens for a failed recording as well; the failure only keeps the list from
    // being handed out.
    CallDisplayList(*list, globalProperties);
    if (failed)
    {
        list->Release();
        if (outDisplayList != nullptr)
            *outDisplayList = nullptr;
        return false;
    }
    // The caller receives the reference the list was created with and must release it. With no
    // place to put the list, that reference is dropped here.
    if (outDisplayList != nullptr)
        *outDisplayList = list;
    else
        list->Release();
    return true;
}

// In threaded mode or while recording, the call is written as a command that holds a reference to
// the list. Otherwise the list is patched and replayed at once on this thread, provided the worker
// has a device.
void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet& properties)
{
    if (m_Threaded || m_RecordingDepth > 0)
    {
        if (m_RecordingDepth > 0)
        {
            DisplayListContext& context = *m_CurrentContext;
            // A list whose own depth is 2 adds a third level when it is called from this
            // recording. Past the limit the whole recording is marked as failed and the call is
            // left out.
            if (list.GetNestingDepth() + 1 > kMaxDisplayListDepth)
            {
                ErrorString(Format("Display list not recorded: calls would nest deeper than %d",
                                   (int)kMaxDisplayListDepth));
                context.recordFailed = true;
                return;
            }
            // Keeps the greatest depth among the lists called in this recording, so that the
            // finished list can report its own nesting.
            if (list.GetNestingDepth() > context.nestedDepth)
                context.nestedDepth = list.GetNestingDepth();
            // The recorded list keeps the called one alive; each replay of
            // the call takes a reference of its own on the worker.
            list.AddRef();
            context.calledLists.push_back(&list);
        }
        else
            list.AddRef();
        WriteCommand(kGfxCmd_CallDisplayList);
        WritePointer(&list);
        // The values are written along with this call and the shared list is not altered, so calls
        // still waiting in the queue can use the same list with different properties.
        list.GetPatchableData().WriteParameters(*m_CommandQueue, properties);
        SubmitCommands();
    }
    else if (m_DeviceWorker != nullptr && m_DeviceWorker->GetDevice() != nullptr)
    {
        // Patches the list's own data in place. That works because the replay on the next line
        // finishes before anyone can patch it again.
        list.GetPatchableData().PatchImmediate(properties);
        m_DeviceWorker->CallImmediate(&list);
    }
    list.UpdateClientDevice(*this, properties);
}

// ---------------------------------------------------------------------------
// Readback and contexts

void GfxDeviceClient::WaitForReply()
{
    // A recorded command runs only when its list is called: nothing answers now.
    // The wait acquires what the worker wrote into the reply before answering.
    if (m_RecordingDepth == 0)
        WaitForSignal();
}

void GfxDeviceClient::BeforeDrawCall()
{
}

// ---------------------------------------------------------------------------
// Compute and procedural drawing

bool GfxDeviceClient::MakesConstantBufferCells(unsigned count, const uint32_t* sizes, void* outConstantBuffers)
{
    void** handles = static_cast<void**>(outConstantBuffers);
    // On refusal each requested handle is set to null and false stops the calling method, so the
    // caller does not see leftover pointers. The output array must have room for count entries in
    // either case.
    if (!GfxCmdTakesConstantBuffers("CreateComputeConstantBuffers", count))
    {
        for (unsigned i = 0; i < count; ++i)
            handles[i] = nullptr;
        return false;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        // No constructor runs, so each field is set by hand. The handle stays null until the real
        // buffer exists, and the caller meanwhile holds the cell's address as its handle.
        ComputeConstantBufferCell* cell = (ComputeConstantBufferCell*)ORVEL_MALLOC_ALIGNED(
            kMemGfxThread, sizeof(ComputeConstantBufferCell), 16);
        cell->handle = nullptr;
        cell->size = sizes[i];
        cell->padding = 0;
        handles[i] = cell;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Plug-ins, VR, displays and asynchronous upload

void* GfxDeviceClient::GetNativeGfxDevice()
{
    // The device is queried on this thread, so ownership is needed around the call. Acquiring
    // waits for the worker, which makes this costly to call often. The returned pointer is used
    // after ownership has gone back.
    AcquireThreadOwnership();
    void* native = m_RealDevice != nullptr ? m_RealDevice->GetNativeGfxDevice() : nullptr;
    ReleaseThreadOwnership();
    return native;
}

void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    // The same exchange with the worker as in GetNativeGfxDevice. Ownership is released when the
    // device is null too, which keeps the count balanced.
    AcquireThreadOwnership();
    void* native = m_RealDevice != nullptr ? m_RealDevice->GetNativeTexturePointer(texture) : nullptr;
    ReleaseThreadOwnership();
    return native;
}

int GfxDeviceClient::GetMultiGPUCount()
{
    return m_RealDevice != nullptr ? m_RealDevice->GetMultiGPUCount() : 1;
}

RenderTextureFormat GfxDeviceClient::GetDefaultRTFormat() const
{
    // Without a device the base class supplies the format, so callers get a usable answer before
    // SetRealGfxDevice has run.
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

RenderTextureFormat GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat() : GfxDevice::GetDefaultHDRRTFormat();
}

