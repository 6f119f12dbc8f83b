#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommandArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ReservedClientDevices.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/ErrorReporting.h"

// The commands the worker performs: each reads its record exactly as the client
// writes it (GfxCommands.h) and calls the real device.

namespace
{
struct Reader
{
    ThreadedStreamBuffer& q;
    GfxDeviceWorker& worker;
    template<class T> T Read()
    {
        q.AlignReader(GfxCmdAlignment<T>());
        return q.ReadValueType<T>();
    }
    template<class T> T* Pointer()
    {
        q.AlignReader(8);
        return (T*)q.ReadValueType<void*>();
    }
};
}

template<GfxCmdKind Kind, GfxCmdRecord Record, auto Operation>
void GfxDeviceWorker::ReplayRowCommand(ThreadedStreamBuffer& q)
{
    typedef GfxCmdOperation<Operation> Op;
    if constexpr (GfxCmdKindMakes(Kind))
    {
        // The client's object leads the record; the real device's answer goes into it.
        typename GfxCmdMade<Operation>::Made* made = nullptr;
        const auto fields = Op::template ReadMade<Record>(q, made);
        const typename Op::Holds holds(q, *this, fields);
        Op::ReplayMade(*m_Device, made, holds);
    }
    else
    {
        const auto fields = GfxCmdRecordReader::Read<Record>(q, (typename Op::template Fields<Kind>*)nullptr);
        const typename Op::Holds holds(q, *this, fields);
        constexpr bool clientWaits = Kind == kGfxCmdKind_Sync || GfxCmdKindReturns(Kind);
        // A part after the record may be read in place: only a payload copied out
        // whole gives a waiting client its space back before the call.
        static_assert(!(clientWaits && Op::kHasTailInPlace), "a waiting command's payload is copied out");
        if constexpr (clientWaits)
            q.ReadReleaseData();
        Op::template Replay<Kind>(*m_Device, fields, holds);
        if constexpr (clientWaits)
            Signal();
    }
}

namespace
{
uint64_t ChunkKey(const DynamicVBOChunkHandle& handle)
{
    return (uint64_t)handle.frame << 32 | handle.id;
}
}

void GfxDeviceWorker::RememberIssuedChunk(const DynamicVBOChunkHandle& client, const DynamicVBOChunkHandle& issued)
{
    if (!client.IsValid())
        return;
    if (ChunkKey(issued) == ChunkKey(client))
        m_IssuedChunks.erase(ChunkKey(client)); // a list replayed again may have had another
    else
        m_IssuedChunks[ChunkKey(client)] = ChunkKey(issued);
}

DynamicVBOChunkHandle GfxDeviceWorker::IssuedChunk(const DynamicVBOChunkHandle& client) const
{
    DynamicVBOChunkHandle handle = client;
    const auto found = m_IssuedChunks.find(ChunkKey(client));
    if (found != m_IssuedChunks.end())
    {
        handle.id = (uint32_t)found->second;
        handle.frame = (uint32_t)(found->second >> 32);
    }
    return handle;
}

// The hand-written commands' replays: each reads its record as the client
// writes it; true when it released the record (or left it) itself, false when
// RunKnownCommand is to release it.

bool GfxDeviceWorker::ReplayPresentFrame(uint32_t, ThreadedStreamBuffer& q)
{
    Reader rd{ q, *this };
    GfxCmdPresentFrame p = rd.Read<GfxCmdPresentFrame>();
    ChannelAssigns channels;
    if (p.hasChannels)
        channels = rd.Read<ChannelAssigns>();
    m_Device->PresentFrame(p.hasChannels ? &channels : nullptr);
    if (p.signal & 1u)
        SignalEvent(kPresentEvent);
    m_PresentedFrame.store(p.frameID);
    return false;
}

bool GfxDeviceWorker::ReplayInsertCPUFence(uint32_t, ThreadedStreamBuffer& q)
{
    q.ReadReleaseData();
    m_CPUFenceCount.fetch_add(1);
    SignalEvent(kCPUFenceEvent);
    return false;
}

bool GfxDeviceWorker::ReplayBeginFrameStats(uint32_t, ThreadedStreamBuffer& q)
{
    m_Device->GetFrameStats().BeginFrameStats();
    q.ResetReaderBlockedTime();
    return false;
}

bool GfxDeviceWorker::ReplayEndFrameStats(uint32_t, ThreadedStreamBuffer& q)
{
    m_Device->GetFrameStats().EndRenderFrameStats();
    m_Device->GetFrameStats().SubtractRenderFrameTime(q.GetReaderBlockedTime());
    return false;
}

bool GfxDeviceWorker::ReplaySynchronizeStats(uint32_t, ThreadedStreamBuffer&)
{
    Mutex::AutoLock lock(m_StatsMutex);
    m_Device->GetFrameStats().AccumulateUsedTextureUsage();
    m_Stats.CopyAllDrawStats(m_Device->GetFrameStats());
    return false;
}


bool GfxDeviceWorker::ReplayAcquireThreadOwnership(uint32_t, ThreadedStreamBuffer& q)
{
    q.ReadReleaseData();
    m_Device->ReleaseThreadOwnership();
    m_OwnsDevice = false;
    Signal();
    return false;
}

bool GfxDeviceWorker::ReplayReleaseThreadOwnership(uint32_t, ThreadedStreamBuffer& q)
{
    q.ReadReleaseData();
    m_Device->AcquireThreadOwnership();
    if (GetRealGfxDevicePtr() == m_Device)
        SetRealGfxDeviceThreadOwnership();
    m_OwnsDevice = true;
    Signal();
    return false;
}

bool GfxDeviceWorker::ReplayQuit(uint32_t, ThreadedStreamBuffer& q)
{
    q.ReadReleaseData();
    m_Quit = true;
    Signal();
    return true;
}

bool GfxDeviceWorker::ReplaySwitchQueue(uint32_t, ThreadedStreamBuffer& q)
{
    Reader rd{ q, *this };
    ThreadedStreamBuffer* queue = rd.Pointer<ThreadedStreamBuffer>();
    q.ReadReleaseData();
    if (queue != nullptr)
        m_CurrentStream = queue;
    return true;
}

bool GfxDeviceWorker::ReplayReturnFromQueue(uint32_t, ThreadedStreamBuffer& q)
{
    Reader rd{ q, *this };
    GfxDevice* device = rd.Pointer<GfxDevice>();
    q.ReadReleaseData();
    ReleaseClientDevice(device);
    m_CurrentStream = m_MainStream;
    return true;
}

bool GfxDeviceWorker::ReplayCallDisplayList(uint32_t, ThreadedStreamBuffer& q)
{
    Reader rd{ q, *this };
    ThreadedDisplayList* list = rd.Pointer<ThreadedDisplayList>();
    list->Patch(q);
    q.ReadReleaseData();
    // A call recorded in a list is replayed each time that list is:
    // the reference the recording took stays with the outer list.
    if (m_CallDepth > 0)
        list->AddRef();
    if (!PushDisplayList(list))
    {
        ErrorString(Format("Display list not called: calls nest deeper than %d", m_MaxCallDepth));
        list->Release();
    }
    return true;
}

bool GfxDeviceWorker::ReplayEndRecording(uint32_t, ThreadedStreamBuffer& q)
{
    q.ReadReleaseData();
    PopDisplayList();
    return true;
}

bool GfxDeviceWorker::RunKnownCommand(uint32_t code, ThreadedStreamBuffer& q)
{
    // The commands made from their rows of GfxCommands.inc, then the hand-written
    // ones, each replayed by its Replay<Name> above, which answers true when it
    // has dealt with its record itself.
    switch (code)
    {
#define GFX_CMD(code, name, kind, record, gate, device, result, params, args, keeps, prepares, then) \
    case code: \
        ReplayRowCommand<kGfxCmdKind_##kind, kGfxCmdRecord_##record, &GfxDevice::name>(q); \
        break;
#define GFX_CMD_CUSTOM(code, name) \
    case code: \
        if (Replay##name(code, q)) \
            return true; \
        break;
#include "Runtime/GfxDevice/threaded/GfxCommands.inc"
    default:
        return false;
    }
    q.ReadReleaseData();
    return true;
}
