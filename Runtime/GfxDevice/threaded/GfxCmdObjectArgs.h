#pragma once

// The objects of generated commands (GfxCommandArgs.h): the client objects a
// command frees with the real ones, the chunk handles the real device issues
// for the client's, and what each making operation's client hands out (the
// object the worker fills with the real device's answer) and answers.

#include <cstdint>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"

/// A client object the command frees with the real object it stands for: the
/// real device frees the real one (when there is one), then the client object
/// is released, on either path (the worker's hold releases it after the call).
template<class Base, class Proxy, auto Member, void (*Release)(Proxy*)>
struct GfxCmdFreedArg
{
    typedef Base* Field;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer&, Field object, const Fields&) : m_Object(object)
        {
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned() { ReleaseDirect(m_Object); }
        Field Get() const { return m_Object; }

    private:
        Field m_Object;
    };
    static Field Encode(Base* object) { return object; }
    static bool Present(Field object) { return object != nullptr && static_cast<Proxy*>(object)->*Member != nullptr; }
    static bool Present(const Owned& owned) { return Present(owned.Get()); }
    static auto Real(Field object) { return static_cast<Proxy*>(object)->*Member; }
    static auto Real(const Owned& owned) { return Real(owned.Get()); }
    static void ReleaseDirect(Base* object)
    {
        if (object != nullptr)
            Release(static_cast<Proxy*>(object));
    }
};

inline void GfxCmdReleasePoseBuffer(ThreadedGPUSkinPoseBuffer* buffer)
{
    ORVEL_DELETE(buffer, kMemGfxThread);
}
/// A buffer goes with the data staged for a write that never ended.
inline void GfxCmdReleaseBuffer(ThreadedBuffer* buffer)
{
    if (buffer->stagingData != nullptr)
        ORVEL_FREE(kMemGfxThread, buffer->stagingData);
    ORVEL_DELETE(buffer, kMemGfxThread);
}
typedef GfxCmdFreedArg<GPUSkinPoseBuffer, ThreadedGPUSkinPoseBuffer, &ThreadedGPUSkinPoseBuffer::realBuffer,
                       &GfxCmdReleasePoseBuffer>
    GfxCmdFreedPoseBufferArg;
typedef GfxCmdFreedArg<GfxBuffer, ThreadedBuffer, &ThreadedBuffer::realBuffer, &GfxCmdReleaseBuffer>
    GfxCmdFreedBufferArg;
typedef GfxCmdFreedArg<RenderSurfaceBase, ClientDeviceRenderSurface, &ClientDeviceRenderSurface::internalHandle,
                       &GfxDeviceClient_DeallocRenderSurface>
    GfxCmdFreedSurfaceArg;

/// An argument kept in the object the client makes for the answer (a state's
/// description): it takes no place in the record, and the worker's call takes
/// it from that object (GfxCmdMade's Call); the direct path hands it over.
template<class P>
struct GfxCmdKeptArg
{
    typedef GfxCmdNoField Field;
    static Field Encode(const P&) { return Field(); }
    static const P& Direct(const P& value) { return value; }
};

/// The worker's copy of a chunk handle the client gave out, for the real
/// device to fill: the real device may file the chunk under a handle of its
/// own, so once the call is done the worker keeps the handle issued for the
/// client's.
class GfxCmdIssuedChunkHold
{
public:
    GfxCmdIssuedChunkHold(GfxDeviceWorker& worker, const DynamicVBOChunkHandle& client)
        : m_Worker(worker), m_Client(client), m_Issued(client)
    {
    }
    GfxCmdIssuedChunkHold(const GfxCmdIssuedChunkHold&) = delete;
    GfxCmdIssuedChunkHold& operator=(const GfxCmdIssuedChunkHold&) = delete;
    ~GfxCmdIssuedChunkHold() { m_Worker.RememberIssuedChunk(m_Client, m_Issued); }
    DynamicVBOChunkHandle* Get() const { return &m_Issued; }

private:
    GfxDeviceWorker& m_Worker;
    DynamicVBOChunkHandle m_Client;
    mutable DynamicVBOChunkHandle m_Issued;
};

/// The chunk handle the client gave out for a dynamic buffer's jobs, after the
/// parts before it; the worker's hold keeps the handle the real device issued.
struct GfxCmdIssuedChunkArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    class Owned : public GfxCmdIssuedChunkHold
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields&)
            : GfxCmdIssuedChunkHold(worker, ReadHandle(q))
        {
        }

    private:
        static DynamicVBOChunkHandle ReadHandle(ThreadedStreamBuffer& q)
        {
            q.AlignReader(GfxCmdAlignment<DynamicVBOChunkHandle>());
            return q.ReadValueType<DynamicVBOChunkHandle>();
        }
    };
    static Field Encode(DynamicVBOChunkHandle*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const DynamicVBOChunkHandle* handle, const Fields&)
    {
        q.AlignWriter(GfxCmdAlignment<DynamicVBOChunkHandle>());
        q.WriteValueType(*handle);
    }
    static DynamicVBOChunkHandle* Real(const Owned& owned) { return owned.Get(); }
};

/// The handle of a chunk the client releases, whole in the record (no handle
/// is the default one); the worker's hold keeps the handle the real device
/// issued, also for a chunk it refused (its draws then find nothing).
struct GfxCmdReleasedChunkArg
{
    typedef DynamicVBOChunkHandle Field;
    class Owned : public GfxCmdIssuedChunkHold
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer&, GfxDeviceWorker& worker, const Field& field, const Fields&)
            : GfxCmdIssuedChunkHold(worker, field)
        {
        }
    };
    static Field Encode(const DynamicVBOChunkHandle* handle) { return handle != nullptr ? *handle : Field(); }
    static DynamicVBOChunkHandle* Direct(DynamicVBOChunkHandle* handle) { return handle; }
    static DynamicVBOChunkHandle* Real(const Owned& owned) { return owned.Get(); }
};

/// The handle a draw of a released chunk names, whole in the record: the real
/// device gets the handle the real buffer issued for the client's (the
/// client's when none was).
struct GfxCmdDrawnChunkArg
{
    typedef DynamicVBOChunkHandle Field;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer&, GfxDeviceWorker& worker, const Field& field, const Fields&)
            : handle(worker.IssuedChunk(field))
        {
        }
        DynamicVBOChunkHandle handle;
    };
    static const Field& Encode(const DynamicVBOChunkHandle& handle) { return handle; }
    static const DynamicVBOChunkHandle& Direct(const DynamicVBOChunkHandle& handle) { return handle; }
    static const DynamicVBOChunkHandle& Real(const Owned& owned) { return owned.handle; }
};

/// The object a making command's client hands out for the real device's answer
/// (GfxCmdMade): made by the client on either path, and filled in with the
/// answer by whoever calls the real device.
template<class Object, auto Member>
struct GfxCmdMadeObject
{
    typedef Object Made;
    template<class Answer>
    static void Store(Made& made, Answer answer)
    {
        made.*Member = answer;
    }
};

/// What each making operation's client hands out: Make(client, arguments).
/// The client may answer first (Answer(client, arguments), not null): it then
/// hands out that object, and neither path calls the real device. Call(device,
/// made), when there, is the worker's call, with the arguments the object keeps.
template<auto Operation>
struct GfxCmdMade;

/// What the client answers for a command that answers without waiting for the
/// worker (Submitted with a result): Answer(); with kOnBothPaths, also when it
/// calls the real device itself, whatever that answers.
template<auto Operation>
struct GfxCmdWrittenAnswer
{
};
/// A display target is taken, whatever the real device says.
template<>
struct GfxCmdWrittenAnswer<&GfxDevice::SetDisplayTarget>
{
    static constexpr bool kOnBothPaths = true;
    static bool Answer() { return true; }
};
/// A surface written for the render thread to make is taken as made (a
/// failure is flagged on it later).
template<>
struct GfxCmdWrittenAnswer<&GfxDevice::CreateColorRenderSurfacePlatform>
{
    static bool Answer() { return true; }
};
template<>
struct GfxCmdWrittenAnswer<&GfxDevice::CreateDepthRenderSurfacePlatform>
{
    static bool Answer() { return true; }
};
/// An upload's sync is asked for: the client does not wait for it.
template<>
struct GfxCmdWrittenAnswer<&GfxDevice::SyncAsyncResourceUpload>
{
    static bool Answer() { return true; }
};
class GfxDeviceClient;
/// A state object of the client's caches: a fast state or one of the client's
/// maps answers first; a new one keeps its description (GfxDeviceClient.cpp).
template<class Object, auto Create, class Description>
struct GfxCmdMadeState : GfxCmdMadeObject<Object, &Object::internalState>
{
    static Object* Answer(GfxDeviceClient& client, const Description& state);
    static Object* Make(GfxDeviceClient& client, const Description& state);
    static auto Call(GfxDevice& device, const Object& made) { return (device.*Create)(made.sourceState); }
};
#define GFX_CMD_MADE_STATE(Kind) \
    template<> \
    struct GfxCmdMade<&GfxDevice::Create##Kind##State> \
        : GfxCmdMadeState<ClientDevice##Kind##State, &GfxDevice::Create##Kind##State, Gfx##Kind##State> \
    { \
    };
GFX_CMD_MADE_STATE(Blend)
GFX_CMD_MADE_STATE(Depth)
GFX_CMD_MADE_STATE(Stencil)
GFX_CMD_MADE_STATE(Raster)
#undef GFX_CMD_MADE_STATE
/// A declaration of the client's cache answers once initialised.
template<>
struct GfxCmdMade<&GfxDevice::GetVertexDeclaration>
    : GfxCmdMadeObject<ThreadedVertexDeclaration, &ThreadedVertexDeclaration::realDeclaration>
{
    static Made* Answer(GfxDeviceClient& client, const VertexChannelsInfo& channels);
    static Made* Make(GfxDeviceClient& client, const VertexChannelsInfo& channels);
};

template<>
struct GfxCmdMade<&GfxDevice::CreateGPUSkinPoseBuffer>
    : GfxCmdMadeObject<ThreadedGPUSkinPoseBuffer, &ThreadedGPUSkinPoseBuffer::realBuffer>
{
    static Made* Make(GfxDevice&) { return ORVEL_NEW(ThreadedGPUSkinPoseBuffer, kMemGfxThread)(); }
};
/// A buffer joins the client's list of buffers of its target.
template<GfxBufferTarget Target>
struct GfxCmdMadeBuffer : GfxCmdMadeObject<ThreadedBuffer, &ThreadedBuffer::realBuffer>
{
    static Made* Make(GfxDevice& client)
    {
        ThreadedBuffer* buffer = ORVEL_NEW_ALIGNED(ThreadedBuffer, kMemGfxThread, 16)(Target);
        client.OnCreateBuffer(buffer);
        return buffer;
    }
};
template<>
struct GfxCmdMade<&GfxDevice::CreateIndexBuffer> : GfxCmdMadeBuffer<kGfxBufferTargetIndex>
{
};
template<>
struct GfxCmdMade<&GfxDevice::CreateVertexBuffer> : GfxCmdMadeBuffer<kGfxBufferTargetVertex>
{
};
template<>
struct GfxCmdMade<&GfxDevice::AllocRenderSurface>
    : GfxCmdMadeObject<ClientDeviceRenderSurface, &ClientDeviceRenderSurface::internalHandle>
{
    static Made* Make(GfxDevice&, bool colorSurface) { return GfxDeviceClient_AllocRenderSurface(colorSurface); }
};
template<>
struct GfxCmdMade<&GfxDevice::CreateComputeProgram> : GfxCmdMadeObject<ComputeProgramCell, &ComputeProgramCell::program>
{
    static Made* Make(GfxDevice&, const uint8_t*, size_t)
    {
        ComputeProgramCell* cell =
            static_cast<ComputeProgramCell*>(ORVEL_MALLOC_ALIGNED(kMemGfxThread, sizeof(ComputeProgramCell), 16));
        cell->program = nullptr;
        return cell;
    }
};

/// What an operation answers while the real device has not (without one, or
/// before the worker stores its answer): R().
template<class R>
struct GfxCmdAnswer
{
    static R Default() { return R(); }
};
/// A sparse texture's tile is one by one until the real device says otherwise.
template<>
struct GfxCmdAnswer<SparseTextureTileSize>
{
    static SparseTextureTileSize Default() { return SparseTextureTileSize(1, 1); }
};
