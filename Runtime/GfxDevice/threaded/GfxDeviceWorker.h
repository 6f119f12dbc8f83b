#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxThreadableDevice;
class Thread;
struct DynamicVBOChunkHandle;
class ThreadedStreamBuffer;
enum GfxCmdKind : int;
enum GfxCmdRecord : int;

/// The render-thread side of the threaded device: it owns the API device,
/// reads the client's commands one at a time and performs them, and answers
/// the client through semaphores and a few counters. Without a thread it only
/// creates the device.
class GfxDeviceWorker
{
public:
    enum EventType
    {
        kPresentEvent = 0,
        kStartupEvent = 1,
        kCPUFenceEvent = 2,
        kLockstepEvent = 3,
        kEventTypeCount = 4
    };

    GfxDeviceWorker(int maxCallDepth, ThreadedStreamBuffer* queue);
    /// Joins the thread, takes the device over on the destroying thread and
    /// destroys it.
    virtual ~GfxDeviceWorker();

    /// Called for a command code the worker does not know; logs it.
    virtual void RunCommandExt(int lastCommand, int command, ThreadedStreamBuffer& stream);
    virtual int GetDeviceWorkerProcessor() const { return -1; }
    virtual int GetDeviceWorkerPriority() const { return 2; }
    /// Performs commands until the quit command.
    virtual void Run();

    /// Creates the API device; null when that fails. With startThread the
    /// calling thread gives the device up and the worker's thread runs Run.
    GfxThreadableDevice* Startup(GfxDeviceRenderer renderer, bool startThread, bool flag);
    /// The thread body: takes ownership of the device and runs the worker.
    static void* RunGfxDeviceWorker(void* worker);
    /// Reads and performs exactly one command.
    void RunCommand(ThreadedStreamBuffer& stream);

    /// Runs Run on a new thread against a device made elsewhere (tests bind
    /// their fake device this way); loop, when given, replaces Run.
    typedef void (*ReplayLoop)(GfxDeviceWorker& worker);
    void StartReplayThread(ReplayLoop loop, GfxThreadableDevice* device);
    bool IsReplaying() const { return m_Thread != nullptr; }
    /// Gives a worker without thread the device its CallImmediate replays on.
    void BindDevice(GfxThreadableDevice* device)
    {
        if (m_Thread == nullptr)
            m_Device = device;
    }

    /// Answers a waiting client. The post releases everything the worker wrote
    /// before it (the reply in the client's memory), and the client's wait
    /// acquires it, so a reply needs no fence of its own.
    void Signal() { m_SignalSemaphore.Signal(); }
    /// Waits for the worker's answer; does not wait after the worker has failed
    /// (that flag's store releases the same way).
    void WaitForSignal();
    void SignalEvent(EventType type) { m_EventSemaphores[type].Signal(); }
    void WaitForEvent(EventType type);
    /// Returns once the worker has passed the given CPU fence.
    void WaitOnCPUFence(uint32_t fence);
    /// The frame's store releases the present that came before it.
    bool DidPresentFrame(uint32_t frameID) const { return m_PresentedFrame.load() == frameID; }
    void GetLastFrameStats(GfxDeviceStats& stats);
    void LockstepWait() { WaitForEvent(kLockstepEvent); }
    void DoLockstep(int, int);

    /// Bulk data of a command: by pointer, streamed into the scratch buffer or
    /// in place in the stream.
    const void* ReadBufferData(ThreadedStreamBuffer& stream, int size, bool byPointer);
    void ReadBufferDataComplete();
    /// A block that is always streamed (compute data), into the scratch buffer.
    const void* ReadStreamedBlock(ThreadedStreamBuffer& stream, uint64_t size);

    /// Replays a list on the calling thread (a client without render thread):
    /// returns after the list's closing command.
    void CallImmediate(class ThreadedDisplayList* list);

    /// Does nothing: a hook through which a stream reader could report its waits.
    static void GfxDeviceWorkerWaitCallback(bool waiting);

    int GetMaxCallDepth() const { return m_MaxCallDepth; }
    int GetCallDepth() const { return m_CallDepth; }
    ThreadedStreamBuffer* GetQueue() const { return m_MainStream; }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }
    GfxThreadableDevice* GetDevice() const { return m_Device; }
    bool IsQuitting() const { return m_Quit; }
    bool OwnsDevice() const { return m_OwnsDevice; }
    /// True once an unknown command stopped the decoding of the queue.
    bool HasFailed() const { return m_Failed.load(); }
    /// The code of the command performed last (all workers).
    static int GetLastCommand();
    /// Called with each command code as it is read, before the command runs
    /// (all workers; diagnostics and tests). Null for none.
    typedef void (*CommandHook)(uint32_t command);
    static void SetCommandHook(CommandHook hook);
    /// The real dynamic buffer may file a replayed chunk under a handle of its
    /// own rather than the client's (a buffer made on the main thread takes a
    /// new one for a handle of an ended frame: a list replayed in a later
    /// frame, or a render thread a frame behind). The handle it issued is kept
    /// for the client's, and the chunk's draws, which name the client's, are
    /// given the issued one.
    void RememberIssuedChunk(const DynamicVBOChunkHandle& client, const DynamicVBOChunkHandle& issued);
    /// The handle the real buffer issued for the client's; the client's when none was.
    DynamicVBOChunkHandle IssuedChunk(const DynamicVBOChunkHandle& client) const;

private:
    bool RunKnownCommand(uint32_t command, ThreadedStreamBuffer& stream);
    // The replay of each hand-written command (a GFX_CMD_CUSTOM row): reads its
    // record; true when it has released the record itself.
#define GFX_CMD_CUSTOM(code, name) bool Replay##name(uint32_t command, ThreadedStreamBuffer& stream);
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
    /// Reads the record of a command made from its row of GfxCommands.inc and
    /// performs it; signals the client when it waits.
    template<GfxCmdKind Kind, GfxCmdRecord Record, auto Operation>
    void ReplayRowCommand(ThreadedStreamBuffer& stream);
    /// Makes the list's data the current stream one level deeper; false (and
    /// nothing changed) when that would pass the maximum call depth.
    bool PushDisplayList(class ThreadedDisplayList* list);
    void PopDisplayList();
    void Fail();
    void DrainAfterFailure();

    uint8_t* m_Scratch;
    size_t m_ScratchSize;
    size_t m_ScratchCapacity;
    PlatformSemaphore m_EventSemaphores[kEventTypeCount];
    PlatformSemaphore m_SignalSemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_Stats;
    GfxThreadableDevice* m_Device;
    Thread* m_Thread;
    ThreadedStreamBuffer* m_CurrentStream;
    ThreadedStreamBuffer* m_MainStream;
    ThreadedStreamBuffer** m_DisplayListStreams;
    class ThreadedDisplayList** m_DisplayListStack;
    int m_CallDepth;
    int m_MaxCallDepth;
    std::atomic<uint32_t> m_CPUFenceCount;
    std::atomic<uint32_t> m_PresentedFrame;
    bool m_OwnsDevice;
    bool m_Quit;
    std::atomic<bool> m_Failed;
    ReplayLoop m_ReplayLoop;
    /// Issued (id, frame word) by the client's (id, frame word), for the chunks
    /// of the frame: emptied when the dynamic buffers are swapped, after which
    /// no chunk of the frame is drawn.
    std::unordered_map<uint64_t, uint64_t> m_IssuedChunks;
};
