/*
 * Performs a client's queued graphics commands, one per pass of a loop, and wakes the client when
 * it waits for an answer. The loop normally runs on its own thread, which takes the device over
 * before the first command. An unknown code ends normal decoding for good: Fail raises a flag that
 * the waits test, and the loop turns to draining the queue. Bulk data reaches the replays as a
 * pointer that may not outlive the next read.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Platform/OSX/AutoreleasePoolProxy.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// Stored after a command has run, so while one runs this still names the one before it, which is
// what RunCommandExt reports.
std::atomic<int> s_LastCommand{0};
std::atomic<GfxDeviceWorker::CommandHook> s_CommandHook{nullptr};
}

GfxDeviceWorker::GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue)
    : m_Scratch(nullptr)
    , m_ScratchSize(0)
    , m_ScratchCapacity(0)
    , m_Device(nullptr)
    , m_Thread(nullptr)
    , m_CurrentStream(queue)
    , m_MainStream(queue)
    , m_DisplayListStreams(nullptr)
    , m_DisplayListStack(nullptr)
    , m_CallDepth(0)
    , m_MaxCallDepth(maxCallDepth)
    , m_CPUFenceCount(0)
    , m_PresentedFrame(0)
    , m_OwnsDevice(true)
    , m_Quit(false)
    , m_Failed(false)
    , m_ReplayLoop(nullptr)
{
    for (PlatformSemaphore& event : m_EventSemaphores)
        event.Create();
    m_SignalSemaphore.Create();
    const int levels = maxCallDepth > 0 ? maxCallDepth : 0;
    m_DisplayListStreams = (ThreadedStreamBuffer**)ORVEL_CALLOC(kMemGfxThread, levels + 1, sizeof(void*));
    m_DisplayListStack = (ThreadedDisplayList**)ORVEL_CALLOC(kMemGfxThread, levels + 1, sizeof(void*));
    for (int level = 0; level < levels; ++level)
    {
        // A reader for each level lets an outer list keep its read position while a nested one is
        // replayed.
        m_DisplayListStreams[level] = ORVEL_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)();
        m_DisplayListStack[level] = nullptr;
    }
    m_Stats.ResetFrame();
    SignalEvent(kStartupEvent);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The join comes before the rest because the thread still uses the device, streams and
    // semaphores taken down below. It blocks until the thread body returns, normally after a quit
    // command.
    if (m_Thread != nullptr)
    {
        m_Thread->WaitForExit(false);
        ORVEL_DELETE(m_Thread, kMemGfxThread);
        m_Thread = nullptr;
    }
    // A device that is not the registered real one, such as one given to BindDevice, is left
    // alone.
    if (m_Device != nullptr && GetRealGfxDevicePtr() == m_Device)
    {
        SetRealGfxDeviceThreadOwnership();
        DestroyRealGfxDevice();
    }
    m_Device = nullptr;
    const int levels = m_MaxCallDepth > 0 ? m_MaxCallDepth : 0;
    for (int level = 0; level < levels; ++level)
        ORVEL_DELETE(m_DisplayListStreams[level], kMemGfxThread);
    ORVEL_FREE(kMemGfxThread, m_DisplayListStreams);
    ORVEL_FREE(kMemGfxThread, m_DisplayListStack);
    for (PlatformSemaphore& event : m_EventSemaphores)
        event.Destroy();
    m_SignalSemaphore.Destroy();
    ReadBufferDataComplete();
}

GfxThreadableDevice* GfxDeviceWorker::Startup(GfxDeviceRenderer renderer, bool startThread, bool flag)
{
    GfxDevice* device = CreateRealGfxDevice(renderer, flag);
    if (device == nullptr)
        return nullptr;
    m_Device = static_cast<GfxThreadableDevice*>(device);
    SetRealGfxDevice(device);
    if (startThread && m_MainStream != nullptr)
    {
        m_Thread = ORVEL_NEW(Thread, kMemGfxThread)();
        m_Thread->SetName("OrvelGfxDeviceWorker");
        // Must precede Run: the new thread acquires the device as its first step.
        m_Device->ReleaseThreadOwnership();
        m_Thread->Run(&GfxDeviceWorker::RunGfxDeviceWorker, this, 0, GetDeviceWorkerProcessor());
        m_Thread->SetPriority((ThreadPriority)GetDeviceWorkerPriority());
    }
    return m_Device;
}

void GfxDeviceWorker::StartReplayThread(ReplayLoop loop, GfxThreadableDevice* device)
{
    if (m_Thread != nullptr || device == nullptr)
        return;
    m_Device = device;
    m_ReplayLoop = loop;
    m_Thread = ORVEL_NEW(Thread, kMemGfxThread)();
    m_Thread->SetName("OrvelGfxDeviceWorker");
    m_Thread->Run(&GfxDeviceWorker::RunGfxDeviceWorker, this, 0, GetDeviceWorkerProcessor());
}

void* GfxDeviceWorker::RunGfxDeviceWorker(void* data)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(data);
    if (worker->m_ReplayLoop != nullptr)
    {
        worker->m_ReplayLoop(*worker);
        return nullptr;
    }
    worker->m_Device->AcquireThreadOwnership();
    if (GetRealGfxDevicePtr() == worker->m_Device)
        SetRealGfxDeviceThreadOwnership();
    worker->m_Device->OnDeviceCreated(true);
    worker->Run();
    return nullptr;
}

void GfxDeviceWorker::Run()
{
    while (!m_Quit)
    {
        if (m_Failed.load())
        {
            DrainAfterFailure();
            return;
        }
        // The stream is looked up again on each pass because the last command may have changed it.
        GfxDeviceWorkerAutoreleasePoolProxy(this, &GfxDeviceWorker::RunCommand, *m_CurrentStream);
    }
}

void GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    const uint32_t command = stream.ReadValueType<uint32_t>();
    // Loading the hook once keeps it from turning null between the test and the call.
    if (CommandHook hook = s_CommandHook.load(std::memory_order_relaxed))
        hook(command);
    if (command == kGfxCmd_SwapDynamicVBOBuffers)
        m_IssuedChunks.clear();
    if (!RunKnownCommand(command, stream))
        RunCommandExt(s_LastCommand.load(), (int)command, stream);
    s_LastCommand.store((int)command);
}

void GfxDeviceWorker::RunCommandExt(int lastCommand, int command, ThreadedStreamBuffer&)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", command, lastCommand));
    Fail();
}

void GfxDeviceWorker::SetCommandHook(CommandHook hook)
{
    s_CommandHook.store(hook);
}

int GfxDeviceWorker::GetLastCommand()
{
    return s_LastCommand.load();
}

// The payload after an unknown code cannot be told from the codes that follow,
// so the worker stops decoding. It answers every wait of the client from now
// on (the flag is set before the one wake-up each semaphore gets) and keeps the
// ring moving until the quit code.
void GfxDeviceWorker::Fail()
{
    if (m_Failed.exchange(true))
        return;
    m_SignalSemaphore.Signal();
    m_EventSemaphores[kPresentEvent].Signal();
    m_EventSemaphores[kCPUFenceEvent].Signal();
    m_EventSemaphores[kLockstepEvent].Signal();
}

void GfxDeviceWorker::DrainAfterFailure()
{
    m_CallDepth = 0;
    m_CurrentStream = m_MainStream;
    ThreadedStreamBuffer& stream = *m_MainStream;
    if (stream.GetMode() == ThreadedStreamBuffer::kModeReadOnly)
        return;
    for (;;)
    {
        const uint32_t word = stream.ReadValueType<uint32_t>();
        // Releasing after each word gives a client blocked on a full ring its space back.
        stream.ReadReleaseData();
        if (word == kGfxCmd_Quit)
            break;
    }
    m_Quit = true;
}

void GfxDeviceWorker::WaitForSignal()
{
    // A wait begun before the failure is ended by Fail's post; a later one is skipped here.
    if (!m_Failed.load())
        m_SignalSemaphore.WaitForSignal();
}

void GfxDeviceWorker::WaitForEvent(EventType type)
{
    if (!m_Failed.load())
        m_EventSemaphores[type].WaitForSignal();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // The signed difference survives wrap-around: fence 2 against count 0xFFFFFFFF gives 3 and
    // waits, fence 5 against 7 gives -2 and returns. The loop is needed because a post may belong
    // to an earlier fence.
    while ((int32_t)(fence - m_CPUFenceCount.load()) > 0)
    {
        if (m_Failed.load())
            return;
        m_EventSemaphores[kCPUFenceEvent].WaitForSignal();
    }
}

void GfxDeviceWorker::GetLastFrameStats(GfxDeviceStats& stats)
{
    // ReplaySynchronizeStats writes m_Stats on the worker under the same lock, so the copy is
    // never half updated.
    Mutex::AutoLock lock(m_StatsMutex);
    stats.CopyAllDrawStats(m_Stats);
}

void GfxDeviceWorker::DoLockstep(int, int)
{
    if (m_CallDepth == 0)
        SignalEvent(kLockstepEvent);
}

void GfxDeviceWorker::GfxDeviceWorkerWaitCallback(bool)
{
}

const void* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& stream, int size, bool byPointer)
{
    if (byPointer)
    {
        stream.AlignReader(8);
        const void* pointer = stream.ReadValueType<const void*>();
        stream.ReadReleaseData();
        return pointer;
    }
    const size_t bytes = size > 0 ? (size_t)size : 0;
    // A payload too large to be read in place is streamed to scratch memory. Inside a list the
    // bytes lie in one block already, so size does not matter there.
    if (bytes > stream.GetMaxNonStreamSize() && m_CallDepth == 0)
        return ReadStreamedBlock(stream, bytes);
    // What was read before the payload is released; the payload itself stays readable in place
    // until the next release. Sizes are rounded up to whole words: 5 becomes 8, 8 stays 8.
    stream.ReadReleaseData();
    return stream.GetReadDataPointer((uint32_t)((bytes + 3u) & ~(size_t)3u));
}

const void* GfxDeviceWorker::ReadStreamedBlock(ThreadedStreamBuffer& stream, uint64_t size)
{
    const size_t bytes = size <= 0x7FFFFFFFu ? (size_t)size : 0;
    // The block grows but does not shrink between reads, and growing drops the old contents, so
    // pointers from an earlier read become invalid.
    if (bytes > m_ScratchCapacity)
    {
        ORVEL_FREE(kMemDynamicArray, m_Scratch);
        m_Scratch = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemDynamicArray, bytes, 16);
        m_ScratchCapacity = bytes;
    }
    m_ScratchSize = bytes;
    stream.ReadStreamingData(m_Scratch, (uint32_t)bytes, 4, 4096);
    return m_Scratch;
}

void GfxDeviceWorker::ReadBufferDataComplete()
{
    if (m_Scratch != nullptr)
        ORVEL_FREE(kMemDynamicArray, m_Scratch);
    m_Scratch = nullptr;
    m_ScratchSize = 0;
    m_ScratchCapacity = 0;
}
