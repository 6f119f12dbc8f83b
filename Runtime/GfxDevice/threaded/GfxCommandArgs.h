#pragma once

// How the arguments of a generated command (GfxCommands.inc) travel. Each
// parameter type of the device operation has a GfxCmdArg: the field it is
// written as (a bool in a 32-bit slot, an enum as a 32-bit value, pointers and
// 64-bit values at 8-byte alignment, structures as they are), and the argument
// the real device gets back from that field (a client object gives way to the
// real object it stands for). The client's direct path translates through the
// same field, so both paths hand the real device the same thing.
//
// A parameter whose type alone does not say what it carries (an untyped handle,
// a size the stream holds in 32 bits) gets traits of its own per operation
// (GfxCmdParam). Traits with Present name an object the real device cannot do
// without: when it is missing, neither path calls the real device. A payload
// of its own size (a name, optional structures, a property sheet) travels as a
// field in the record and a part after it, and the worker holds it through the
// call in an object that frees what it holds afterwards (the traits' Owned).
// Bulk data (uploads, skinning matrices) follows the record by the stream's
// bulk-data rule, and its hold empties the worker's scratch buffer afterwards.
//
// A record is either its fields one after the other, each at its own stream
// alignment ("values"), or one block at the alignment of its widest field,
// padded to a multiple of it ("block"), laid out like a C structure of the
// fields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <type_traits>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Objects/ErrorReporting.h"

/// The field of an argument that travels only after the record: it takes no
/// place in the record.
struct GfxCmdNoField
{
};
template<class Field>
constexpr bool GfxCmdTakesPlace()
{
    return !std::is_same<Field, GfxCmdNoField>::value;
}

/// Values passed as they are (numbers, pointers to objects the real device
/// shares with the client, structures by value).
template<class P, class = void>
struct GfxCmdArg
{
    static_assert(std::is_trivially_copyable<P>::value, "a command argument is copied bytewise");
    typedef P Field;
    static const P& Encode(const P& value) { return value; }
    static const P& Real(const Field& field) { return field; }
};

template<>
struct GfxCmdArg<bool>
{
    typedef uint32_t Field;
    static Field Encode(bool value) { return value ? 1u : 0u; }
    static bool Real(Field field) { return field != 0; }
};

template<class P>
struct GfxCmdArg<P, typename std::enable_if<std::is_enum<P>::value>::type>
{
    static_assert(sizeof(P) <= 4, "enums travel as 32-bit values");
    typedef uint32_t Field;
    static Field Encode(P value) { return (Field)value; }
    static P Real(Field field) { return (P)field; }
};

/// Structures passed by reference travel by value.
template<class T>
struct GfxCmdArg<const T&> : GfxCmdArg<T>
{
};

/// An object the device fills in travels as its address.
template<class T>
struct GfxCmdArg<T&>
{
    typedef T* Field;
    static Field Encode(T& value) { return &value; }
    static T& Real(Field field) { return *field; }
};

/// A client object standing for a real one (a state of the fast caches, a
/// buffer): the real device gets the real object, kept in the client object.
template<class Base, class Proxy, auto Member>
struct GfxCmdProxyArg
{
    typedef Base* Field;
    static Field Encode(Base* object) { return object; }
    static auto Real(Field object) { return object != nullptr ? static_cast<const Proxy*>(object)->*Member : nullptr; }
};

#define GFX_CMD_PROXY_ARG(Base, Proxy, member) \
    template<> \
    struct GfxCmdArg<Base*> : GfxCmdProxyArg<Base, Proxy, &Proxy::member> \
    { \
    };
GFX_CMD_PROXY_ARG(const DeviceBlendState, ClientDeviceBlendState, internalState)
GFX_CMD_PROXY_ARG(const DeviceDepthState, ClientDeviceDepthState, internalState)
GFX_CMD_PROXY_ARG(const DeviceStencilState, ClientDeviceStencilState, internalState)
GFX_CMD_PROXY_ARG(const DeviceRasterState, ClientDeviceRasterState, internalState)
GFX_CMD_PROXY_ARG(GfxBuffer, ThreadedBuffer, realBuffer)
GFX_CMD_PROXY_ARG(GPUSkinPoseBuffer, ThreadedGPUSkinPoseBuffer, realBuffer)
GFX_CMD_PROXY_ARG(VertexDeclaration, ThreadedVertexDeclaration, realDeclaration)
GFX_CMD_PROXY_ARG(RenderSurfaceBase, ClientDeviceRenderSurface, internalHandle)
GFX_CMD_PROXY_ARG(const RenderSurfaceBase, ClientDeviceRenderSurface, internalHandle)
#undef GFX_CMD_PROXY_ARG

/// A client render surface: the real device gets the surface's internalHandle.
template<>
struct GfxCmdArg<RenderSurfaceHandle>
{
    typedef RenderSurfaceBase* Field;
    static Field Encode(RenderSurfaceHandle surface) { return surface.object; }
    static RenderSurfaceHandle Real(Field surface)
    {
        return RenderSurfaceHandle(surface != nullptr ? static_cast<ClientDeviceRenderSurface*>(surface)->internalHandle
                                                      : nullptr);
    }
};
template<>
struct GfxCmdArg<RenderSurfaceHandle&> : GfxCmdArg<RenderSurfaceHandle>
{
};

/// A stream source: its buffer gives way to the real buffer.
template<>
struct GfxCmdArg<const VertexStreamSource&>
{
    typedef VertexStreamSource Field;
    static const Field& Encode(const VertexStreamSource& source) { return source; }
    static VertexStreamSource Real(const Field& source)
    {
        VertexStreamSource real = source;
        real.buffer = GfxCmdArg<GfxBuffer*>::Real(source.buffer);
        return real;
    }
};

/// A name: its size (terminating zero included) in the record, its bytes after
/// the record, padded to 4 with zeros. No name is the empty one; a name the
/// stream holds without its zero is the empty one too. The worker's hold points
/// into the stream, which is released after the call.
template<>
struct GfxCmdArg<const char*>
{
    typedef uint32_t Field;
    static constexpr bool kHasTail = true;
    /// The name in the stream, or the empty one.
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field size, const Fields&)
        {
            name = static_cast<const char*>(q.GetReadDataPointer((size + 3u) & ~3u));
            if (size == 0 || name[size - 1] != 0)
                name = "";
        }
        const char* name;
    };
    static const char* Direct(const char* name) { return name != nullptr ? name : ""; }
    static Field Encode(const char* name) { return (Field)std::strlen(Direct(name)) + 1; }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const char* name, const Fields&)
    {
        const uint32_t size = Encode(name);
        const uint32_t padded = (size + 3u) & ~3u;
        uint8_t* destination = static_cast<uint8_t*>(q.GetWriteDataPointer(padded));
        std::memcpy(destination, Direct(name), size);
        std::memset(destination + size, 0, padded - size);
    }
    static const char* Real(const Owned& owned) { return owned.name; }
};

/// Channel assignments the operation may go without: a flag in the record (1
/// when they follow it), then the assignments.
template<>
struct GfxCmdArg<const ChannelAssigns*>
{
    typedef uint32_t Field;
    static constexpr bool kHasTail = true;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field flag, const Fields&) : present(flag != 0)
        {
            if (!present)
                return;
            q.AlignReader(GfxCmdAlignment<ChannelAssigns>());
            channels = q.ReadValueType<ChannelAssigns>();
        }
        bool present;
        ChannelAssigns channels;
    };
    static const ChannelAssigns* Direct(const ChannelAssigns* channels) { return channels; }
    static Field Encode(const ChannelAssigns* channels) { return channels != nullptr ? 1u : 0u; }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const ChannelAssigns* channels, const Fields&)
    {
        if (channels == nullptr)
            return;
        q.AlignWriter(GfxCmdAlignment<ChannelAssigns>());
        q.WriteValueType(*channels);
    }
    static const ChannelAssigns* Real(const Owned& owned) { return owned.present ? &owned.channels : nullptr; }
};

/// A property sheet the render thread reads where it is: its address, with a
/// reference the command takes when written and the replay releases once done.
struct GfxCmdSharedSheetArg
{
    typedef const ShaderPropertySheet* Field;
    /// The worker's reference, released when the hold goes.
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer&, Field sheet, const Fields&) : m_Sheet(sheet)
        {
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned()
        {
            if (m_Sheet != nullptr)
                m_Sheet->Release();
        }
        const ShaderPropertySheet& Get() const { return *m_Sheet; }

    private:
        Field m_Sheet;
    };
    static const ShaderPropertySheet& Direct(const ShaderPropertySheet& sheet) { return sheet; }
    static Field Encode(const ShaderPropertySheet& sheet)
    {
        sheet.AddRef();
        return &sheet;
    }
    static const ShaderPropertySheet& Real(const Owned& owned) { return owned.Get(); }
};

/// A property sheet copied into the stream: the size of its flat form in the
/// record (64 bits), the flat form after it. The worker's hold is a sheet
/// rebuilt from it, destroyed after the call; one that cannot be rebuilt is not
/// handed to the real device.
struct GfxCmdCopiedSheetArg
{
    typedef uint64_t Field;
    static constexpr bool kHasTail = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field size, const Fields&)
        {
            const uint8_t* flat = static_cast<const uint8_t*>(q.GetReadDataPointer(((uint32_t)size + 3u) & ~3u));
            m_Rebuilt = m_Sheet.DeserializeFrom(flat, (size_t)size);
        }
        bool IsRebuilt() const { return m_Rebuilt; }
        const ShaderPropertySheet& Get() const { return m_Sheet; }

    private:
        ShaderPropertySheet m_Sheet;
        bool m_Rebuilt;
    };
    static const ShaderPropertySheet& Direct(const ShaderPropertySheet& sheet) { return sheet; }
    static Field Encode(const ShaderPropertySheet& sheet) { return sheet.GetSerializeSize(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const ShaderPropertySheet& sheet, const Fields&)
    {
        sheet.SerializeTo(static_cast<uint8_t*>(q.GetWriteDataPointer((uint32_t)sheet.GetSerializeSize())));
    }
    static bool Present(const Owned& owned) { return owned.IsRebuilt(); }
    static const ShaderPropertySheet& Real(const Owned& owned) { return owned.Get(); }
};

/// A count the stream holds as a 32-bit value of at least 0; the direct path
/// hands the real device the caller's.
struct GfxCmdCountArg
{
    typedef uint32_t Field;
    static int Direct(int count) { return count; }
    static Field Encode(int count) { return count < 0 ? 0u : (Field)count; }
    static int Real(Field count) { return (int)count; }
};

/// Items after the record, as many as the field of parameter CountIndex says;
/// the worker reads them in place.
template<class T, size_t CountIndex>
struct GfxCmdItemsArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields)
            : items(static_cast<const T*>(q.GetReadDataPointer(Size(fields))))
        {
        }
        const T* items;
    };
    static const T* Direct(const T* items) { return items; }
    static Field Encode(const T*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* items, const Fields& fields)
    {
        if (const uint32_t size = Size(fields))
            std::memcpy(q.GetWriteDataPointer(size), items, size);
    }
    static const T* Real(const Owned& owned) { return owned.items; }

private:
    static_assert(sizeof(T) % 4 == 0, "items keep the stream at a multiple of 4");
    template<class Fields>
    static uint32_t Size(const Fields& fields)
    {
        return (uint32_t)(std::get<CountIndex>(fields) * sizeof(T));
    }
};

/// Bytes streamed after a record in chunks, read on the worker into a block
/// of their own that the hold frees after the call: nothing when streamed is
/// false (the writer sent none); a size past 2 GB reads nothing.
class GfxCmdStreamedBlock
{
public:
    GfxCmdStreamedBlock(ThreadedStreamBuffer& q, bool streamed, uint64_t size, uint32_t chunkSize) : m_Data(nullptr)
    {
        if (!streamed)
            return;
        const uint32_t bytes = size <= 0x7FFFFFFFu ? (uint32_t)size : 0u;
        m_Data = bytes != 0 ? ORVEL_MALLOC_ALIGNED(kMemDynamicArray, bytes, 16) : nullptr;
        q.ReadStreamingData(m_Data, bytes, 4, chunkSize);
    }
    GfxCmdStreamedBlock(const GfxCmdStreamedBlock&) = delete;
    GfxCmdStreamedBlock& operator=(const GfxCmdStreamedBlock&) = delete;
    ~GfxCmdStreamedBlock()
    {
        if (m_Data != nullptr)
            ORVEL_FREE(kMemDynamicArray, m_Data);
    }
    const void* Data() const { return m_Data; }

private:
    void* m_Data;
};

/// Data after the record, always streamed in chunks, as many bytes as the
/// field of parameter SizeIndex says. The worker's hold owns a copy, freed
/// after the call (a size past 2 GB reads nothing).
template<size_t SizeIndex, class T = void>
struct GfxCmdStreamedArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr uint32_t kChunkSize = 4096;
    class Owned : public GfxCmdStreamedBlock
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields)
            : GfxCmdStreamedBlock(q, true, std::get<SizeIndex>(fields), kChunkSize)
        {
        }
        const T* Get() const { return static_cast<const T*>(Data()); }
    };
    static const T* Direct(const T* data) { return data; }
    static Field Encode(const T*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* data, const Fields& fields)
    {
        q.WriteStreamingData(data, (uint32_t)std::get<SizeIndex>(fields), 4, kChunkSize);
    }
    static const T* Real(const Owned& owned) { return owned.Get(); }
};

/// Writes bulk data by the stream's rule: its address only (byPointer); streamed
/// in chunks when larger than half the ring and not recording a display list;
/// else in place, padded to 4 with zeros, with what was written before it
/// published first (the worker publishes its read position before reading it
/// in place) and the data published after it.
inline void GfxCmdWriteBulkData(ThreadedStreamBuffer& q, const void* data, int size, bool byPointer, bool recording)
{
    if (byPointer)
    {
        q.AlignWriter(8);
        q.WriteValueType(data);
        return;
    }
    const uint32_t bytes = size < 0 ? 0u : (uint32_t)size;
    if (bytes > q.GetMaxNonStreamSize() && !recording)
    {
        q.WriteStreamingData(data, bytes, 4, 4096);
        return;
    }
    const uint32_t padded = (bytes + 3u) & ~3u;
    q.WriteSubmitData();
    uint8_t* destination = static_cast<uint8_t*>(q.GetWriteDataPointer(padded));
    if (bytes != 0)
        std::memcpy(destination, data, bytes);
    std::memset(destination + bytes, 0, padded - bytes);
    q.WriteSubmitData();
}

/// Says that bulk data never travels by its address.
constexpr size_t kGfxCmdNeverByPointer = ~(size_t)0;

/// Bulk data after the record: as many items as the field of parameter
/// CountIndex says, by the bulk-data rule (by its address when bit 0 of the
/// field of parameter FlagsIndex is set). The worker's hold reads it as the
/// rule says (in place inside a display list) and empties the worker's scratch
/// buffer once the call is done. With OnlySized, a count of 0 sends nothing
/// and the real device gets no data.
template<class T, size_t CountIndex, size_t FlagsIndex, bool OnlySized = false>
struct GfxCmdBulkArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields& fields)
            : m_Worker(worker)
            , m_Data(Sends(fields) ? worker.ReadBufferData(q, Size(fields), ByPointer(fields)) : nullptr)
        {
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned() { m_Worker.ReadBufferDataComplete(); }
        const T* Get() const { return static_cast<const T*>(m_Data); }

    private:
        GfxDeviceWorker& m_Worker;
        const void* m_Data;
    };
    static const T* Direct(const T* data) { return data; }
    static Field Encode(const T*) { return Field(); }
    /// The recording buffer is the client's only growable stream.
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* data, const Fields& fields)
    {
        if (Sends(fields))
            GfxCmdWriteBulkData(q, data, Size(fields), ByPointer(fields),
                                q.GetMode() == ThreadedStreamBuffer::kModeGrowable);
    }
    static const T* Real(const Owned& owned) { return owned.Get(); }

private:
    template<class Fields>
    static bool Sends(const Fields& fields)
    {
        return !OnlySized || std::get<CountIndex>(fields) != 0;
    }
    template<class Fields>
    static int Size(const Fields& fields)
    {
        return (int)((int64_t)std::get<CountIndex>(fields) * (int64_t)sizeof(T));
    }
    template<class Fields>
    static bool ByPointer(const Fields& fields)
    {
        if constexpr (FlagsIndex == kGfxCmdNeverByPointer)
            return false;
        else
            return (std::get<FlagsIndex>(fields) & 1u) != 0;
    }
};

/// A buffer's new contents, which it may go without: a flag after the record
/// (1 when data follows), then the data by the bulk-data rule, as many bytes
/// as the size's field says (parameter 3), by its address when bit 0 of the
/// flags' field is set (parameter 5). The real device gets no data for none or
/// for a size of 0.
struct GfxCmdBufferDataArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields& fields)
            : m_Worker(worker), m_Data(nullptr), m_Read(q.ReadValueType<uint32_t>() != 0)
        {
            if (m_Read)
                m_Data = worker.ReadBufferData(q, (int)std::get<3>(fields), (std::get<5>(fields) & 1u) != 0);
            if (std::get<3>(fields) == 0)
                m_Data = nullptr;
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned()
        {
            if (m_Read)
                m_Worker.ReadBufferDataComplete();
        }
        const void* Get() const { return m_Data; }

    private:
        GfxDeviceWorker& m_Worker;
        const void* m_Data;
        bool m_Read;
    };
    static const void* Direct(const void* data) { return data; }
    static Field Encode(const void*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const void* data, const Fields& fields)
    {
        q.WriteValueType<uint32_t>(data != nullptr ? 1u : 0u);
        if (data != nullptr)
            GfxCmdWriteBulkData(q, data, (int)std::get<3>(fields), (std::get<5>(fields) & 1u) != 0,
                                q.GetMode() == ThreadedStreamBuffer::kModeGrowable);
    }
    static const void* Real(const Owned& owned) { return owned.Get(); }
};

/// A draw's streams after the record, as many as the field of parameter 2
/// says, each at 8-byte alignment; the real device gets them with the real
/// buffers of the client's (on the direct path at most kMaxStreams of them).
struct GfxCmdDrawStreamsArg
{
    static constexpr int kMaxStreams = 8;
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields) : streams(std::get<2>(fields))
        {
            for (VertexStreamSource& stream : streams)
            {
                q.AlignReader(GfxCmdAlignment<VertexStreamSource>());
                stream = GfxCmdArg<const VertexStreamSource&>::Real(q.ReadValueType<VertexStreamSource>());
            }
        }
        std::vector<VertexStreamSource> streams;
    };
    /// The direct path's copy of the streams, with the real buffers.
    struct Direct
    {
        VertexStreamSource real[kMaxStreams];
        operator const VertexStreamSource*() const { return real; }
    };
    template<class All>
    static Direct DirectWith(const VertexStreamSource* streams, const All& all)
    {
        Direct direct{};
        const int count = std::min(std::max((int)std::get<2>(all), 0), kMaxStreams);
        for (int i = 0; i < count; ++i)
            direct.real[i] = GfxCmdArg<const VertexStreamSource&>::Real(streams[i]);
        return direct;
    }
    static Field Encode(const VertexStreamSource*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const VertexStreamSource* streams, const Fields& fields)
    {
        for (uint32_t i = 0; i < std::get<2>(fields); ++i)
        {
            q.AlignWriter(GfxCmdAlignment<VertexStreamSource>());
            q.WriteValueType(streams[i]);
        }
    }
    static const VertexStreamSource* Real(const Owned& owned) { return owned.streams.data(); }
};

/// A draw's stream count: at least 0 in the stream, and at most the streams
/// the direct path copies there.
struct GfxCmdDrawStreamCountArg
{
    typedef uint32_t Field;
    static int Direct(int count) { return std::min(std::max(count, 0), GfxCmdDrawStreamsArg::kMaxStreams); }
    static Field Encode(int count) { return count < 0 ? 0u : (Field)count; }
    static int Real(Field count) { return (int)count; }
};

/// Whether a command may carry that many constant buffers; says what is wrong
/// (naming the operation) when not.
inline bool GfxCmdTakesConstantBuffers(const char* operation, uint32_t count)
{
    if (count <= kMaxComputeResources)
        return true;
    ErrorString(Format("%s: %u constant buffers, at most %d are allowed", operation, count,
                       (int)kMaxComputeResources));
    return false;
}

/// The client's constant-buffer cells of a command that makes (Makes) or frees
/// them: their addresses after the record, each at 8-byte alignment, as many
/// as the count's field (parameter 0) says. The real device gets the real
/// handles: for made ones the worker's hold fills the cells with them after
/// the call (on the direct path, the copy does); freed cells are freed and the
/// client's handles cleared when the command is written. A command of more
/// than kMaxComputeResources reaches no device and frees nothing.
template<bool Makes>
struct GfxCmdConstantBufferCellsArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static const char* Operation() { return Makes ? "CreateComputeConstantBuffers" : "DestroyComputeConstantBuffers"; }
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields) : m_Count(std::get<0>(fields))
        {
            for (uint32_t i = 0; i < m_Count; ++i)
            {
                q.AlignReader(8);
                ComputeConstantBufferCell* cell = static_cast<ComputeConstantBufferCell*>(q.ReadValueType<void*>());
                if (i < kMaxComputeResources)
                    m_Cells[i] = cell;
            }
            m_Taken = GfxCmdTakesConstantBuffers(Operation(), m_Count);
            for (uint32_t i = 0; m_Taken && i < m_Count; ++i)
            {
                if (m_Cells[i] == nullptr)
                    continue;
                if constexpr (Makes)
                    m_Sizes[i] = m_Cells[i]->size;
                else
                {
                    m_Handles[i] = m_Cells[i]->handle;
                    ORVEL_FREE(kMemGfxThread, m_Cells[i]);
                    m_Cells[i] = nullptr;
                }
            }
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned()
        {
            for (uint32_t i = 0; Makes && m_Taken && i < m_Count; ++i)
                if (m_Cells[i] != nullptr)
                    m_Cells[i]->handle = m_Handles[i];
        }
        bool IsTaken() const { return m_Taken; }
        const uint32_t* Sizes() const { return m_Sizes; }
        void* Handles() const { return m_Handles; }

    private:
        uint32_t m_Count;
        bool m_Taken = false;
        ComputeConstantBufferCell* m_Cells[kMaxComputeResources] = {};
        uint32_t m_Sizes[kMaxComputeResources] = {};
        mutable void* m_Handles[kMaxComputeResources] = {};
    };
    /// The direct path's real handles; made ones go into the cells once the
    /// call is done.
    class Direct
    {
    public:
        Direct(void** cells, uint32_t count) : m_Cells(cells), m_Count(std::min<uint32_t>(count, kMaxComputeResources))
        {
            for (uint32_t i = 0; !Makes && i < m_Count; ++i)
                if (const ComputeConstantBufferCell* cell = static_cast<const ComputeConstantBufferCell*>(cells[i]))
                    m_Real[i] = cell->handle;
        }
        Direct(Direct&& other) : m_Cells(other.m_Cells), m_Count(other.m_Count)
        {
            std::memcpy(m_Real, other.m_Real, sizeof(m_Real));
            other.m_Cells = nullptr;
        }
        Direct(const Direct&) = delete;
        Direct& operator=(const Direct&) = delete;
        ~Direct()
        {
            for (uint32_t i = 0; Makes && m_Cells != nullptr && i < m_Count; ++i)
                static_cast<ComputeConstantBufferCell*>(m_Cells[i])->handle = m_Real[i];
        }
        operator void*() { return m_Real; }

    private:
        void** m_Cells;
        uint32_t m_Count;
        void* m_Real[kMaxComputeResources] = {};
    };
    template<class All>
    static Direct DirectWith(void* cells, const All& all)
    {
        return Direct(static_cast<void**>(cells), (uint32_t)std::get<0>(all));
    }
    /// Freed cells go once the direct call is done (or without one).
    template<class All>
    static void ReleaseDirectWith(void* cells, const All& all)
    {
        void** handles = static_cast<void**>(cells);
        for (uint32_t i = 0; !Makes && i < (uint32_t)std::get<0>(all); ++i)
        {
            if (handles[i] != nullptr)
                ORVEL_FREE(kMemGfxThread, handles[i]);
            handles[i] = nullptr;
        }
    }
    static Field Encode(void*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, void* cells, const Fields& fields)
    {
        void** handles = static_cast<void**>(cells);
        for (uint32_t i = 0; i < std::get<0>(fields); ++i)
        {
            q.AlignWriter(8);
            q.WriteValueType(handles[i]);
            if constexpr (!Makes)
                handles[i] = nullptr;
        }
    }
    static bool Present(const Owned& owned) { return owned.IsTaken(); }
    static void* Real(const Owned& owned) { return owned.Handles(); }
};

/// The sizes of constant buffers being made: they travel in the cells, and
/// the worker's call takes them from the cells' hold (parameter 2).
struct GfxCmdConstantBufferSizesArg
{
    typedef GfxCmdNoField Field;
    static constexpr size_t kHeldWith = 2;
    static Field Encode(const uint32_t*) { return Field(); }
    static const uint32_t* Direct(const uint32_t* sizes) { return sizes; }
    template<class Cells>
    static const uint32_t* Real(const Cells& cells)
    {
        return cells.Sizes();
    }
};

/// The constant buffers a compute update writes, and its data: after the
/// record, per buffer (as many as the count, parameter 0, says) its cell at
/// 8-byte alignment, then its size, offset and bind point (parameters 5 to 7);
/// then the data's size (parameter 3) at 8-byte alignment and the data
/// (parameter 4), always streamed. The worker's hold reads them all, the data
/// into the worker's scratch buffer, emptied after the call; the real device
/// gets the real handles of the cells. A command of more than
/// kMaxComputeResources reaches no device.
struct GfxCmdConstantBufferUpdatesArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailWithAll = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields& fields)
            : m_Worker(worker), m_Count(std::get<0>(fields))
        {
            for (uint32_t i = 0; i < m_Count; ++i)
            {
                q.AlignReader(8);
                const ComputeConstantBufferCell* cell =
                    static_cast<const ComputeConstantBufferCell*>(q.ReadValueType<void*>());
                const uint32_t size = q.ReadValueType<uint32_t>();
                const uint32_t offset = q.ReadValueType<uint32_t>();
                const int32_t bindPoint = q.ReadValueType<int32_t>();
                if (i >= kMaxComputeResources)
                    continue;
                m_Handles[i] = cell != nullptr ? cell->handle : nullptr;
                m_Sizes[i] = size;
                m_Offsets[i] = offset;
                m_BindPoints[i] = bindPoint;
            }
            q.AlignReader(8);
            m_DataSize = q.ReadValueType<uint64_t>();
            m_Data = static_cast<const uint8_t*>(worker.ReadStreamedBlock(q, m_DataSize));
            m_Taken = GfxCmdTakesConstantBuffers("UpdateComputeConstantBuffers", m_Count);
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned() { m_Worker.ReadBufferDataComplete(); }
        bool IsTaken() const { return m_Taken; }
        void* Handles() const { return m_Handles; }
        size_t DataSize() const { return (size_t)m_DataSize; }
        const uint8_t* Data() const { return m_Data; }
        const uint32_t* Sizes() const { return m_Sizes; }
        const uint32_t* Offsets() const { return m_Offsets; }
        const int* BindPoints() const { return m_BindPoints; }

    private:
        GfxDeviceWorker& m_Worker;
        uint32_t m_Count;
        bool m_Taken = false;
        mutable void* m_Handles[kMaxComputeResources] = {};
        uint32_t m_Sizes[kMaxComputeResources] = {};
        uint32_t m_Offsets[kMaxComputeResources] = {};
        int m_BindPoints[kMaxComputeResources] = {};
        uint64_t m_DataSize = 0;
        const uint8_t* m_Data = nullptr;
    };
    /// The direct path's real handles of the cells.
    typedef GfxCmdConstantBufferCellsArg<false>::Direct Direct;
    template<class All>
    static Direct DirectWith(void* cells, const All& all)
    {
        return Direct(static_cast<void**>(cells), (uint32_t)std::get<0>(all));
    }
    static Field Encode(void*) { return Field(); }
    template<class All, class Fields>
    static void WriteTailWith(ThreadedStreamBuffer& q, void* cells, const All& all, const Fields& fields)
    {
        void* const* handles = static_cast<void* const*>(cells);
        for (uint32_t i = 0; i < std::get<0>(fields); ++i)
        {
            q.AlignWriter(8);
            q.WriteValueType<const void*>(handles[i]);
            q.WriteValueType<uint32_t>(std::get<5>(all)[i]);
            q.WriteValueType<uint32_t>(std::get<6>(all)[i]);
            q.WriteValueType<int32_t>(std::get<7>(all)[i]);
        }
        const uint64_t dataSize = std::get<3>(all);
        q.AlignWriter(8);
        q.WriteValueType<uint64_t>(dataSize);
        q.WriteStreamingData(std::get<4>(all), (uint32_t)dataSize, 4, 4096);
    }
    static bool Present(const Owned& owned) { return owned.IsTaken(); }
    static void* Real(const Owned& owned) { return owned.Handles(); }
};

/// A part of a compute update that travels with its cells (parameter 1): the
/// direct path hands it on, the worker's call takes it from the cells' hold.
template<class P, P (GfxCmdConstantBufferUpdatesArg::Owned::*Get)() const>
struct GfxCmdConstantBufferUpdatePartArg
{
    typedef GfxCmdNoField Field;
    static constexpr size_t kHeldWith = 1;
    static Field Encode(P) { return Field(); }
    static P Direct(P value) { return value; }
    static P Real(const GfxCmdConstantBufferUpdatesArg::Owned& updates) { return (updates.*Get)(); }
};

/// Whether a compute update may carry that many resources of each kind; says
/// what is wrong (naming the operation) when not.
inline bool GfxCmdTakesComputeResources(const char* operation, uint32_t textureCount, uint32_t samplerCount,
                                        uint32_t bufferCount, uint32_t uavCount)
{
    if (textureCount <= kMaxComputeResources && samplerCount <= kMaxComputeResources &&
        bufferCount <= kMaxComputeResources && uavCount <= kMaxComputeResources)
        return true;
    ErrorString(Format("%s: more than %d resources of one kind", operation, (int)kMaxComputeResources));
    return false;
}

/// The resource lists of a compute update, all after the record with their
/// counts (parameters 0, 2, 4 and 6), kind after kind: each count, then its
/// entries (a texture's id, dimension and bind point; a sampler; a buffer's
/// id, bind point and counter; a random-write target's buffer, texture,
/// dimension, bind point and counter). The worker's hold reads them all; a
/// command of more than kMaxComputeResources of one kind reaches no device.
struct GfxCmdComputeResourcesArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailWithAll = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields&)
        {
            m_TextureCount = q.ReadValueType<uint32_t>();
            for (uint32_t i = 0; i < m_TextureCount; ++i)
            {
                const uint32_t id = q.ReadValueType<uint32_t>(), dimension = q.ReadValueType<uint32_t>();
                const int32_t bindPoint = q.ReadValueType<int32_t>();
                if (i < kMaxComputeResources)
                    m_Textures.ids[i] = id, m_Textures.dimensions[i] = dimension, m_Textures.bindPoints[i] = bindPoint;
            }
            m_SamplerCount = q.ReadValueType<uint32_t>();
            for (uint32_t i = 0; i < m_SamplerCount; ++i)
            {
                const uint32_t sampler = q.ReadValueType<uint32_t>();
                if (i < kMaxComputeResources)
                    m_Samplers[i] = sampler;
            }
            m_BufferCount = q.ReadValueType<uint32_t>();
            for (uint32_t i = 0; i < m_BufferCount; ++i)
            {
                const uint32_t id = q.ReadValueType<uint32_t>();
                const int32_t bindPoint = q.ReadValueType<int32_t>();
                const ComputeBufferCounter counter = q.ReadValueType<ComputeBufferCounter>();
                if (i < kMaxComputeResources)
                    m_Buffers.ids[i] = id, m_Buffers.bindPoints[i] = bindPoint, m_Buffers.counters[i] = counter;
            }
            m_UavCount = q.ReadValueType<uint32_t>();
            for (uint32_t i = 0; i < m_UavCount; ++i)
            {
                const uint32_t buffer = q.ReadValueType<uint32_t>(), texture = q.ReadValueType<uint32_t>();
                const uint32_t dimension = q.ReadValueType<uint32_t>();
                const int32_t bindPoint = q.ReadValueType<int32_t>();
                const ComputeBufferCounter counter = q.ReadValueType<ComputeBufferCounter>();
                if (i >= kMaxComputeResources)
                    continue;
                m_Uavs.bufferIDs[i] = buffer, m_Uavs.textureIDs[i] = texture, m_Uavs.dimensions[i] = dimension;
                m_Uavs.bindPoints[i] = bindPoint, m_Uavs.counters[i] = counter;
            }
            m_Taken = GfxCmdTakesComputeResources("UpdateComputeResources", m_TextureCount, m_SamplerCount,
                                                  m_BufferCount, m_UavCount);
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        bool IsTaken() const { return m_Taken; }
        unsigned TextureCount() const { return m_TextureCount; }
        const void* Textures() const { return &m_Textures; }
        unsigned SamplerCount() const { return m_SamplerCount; }
        const void* Samplers() const { return m_Samplers; }
        unsigned BufferCount() const { return m_BufferCount; }
        const void* Buffers() const { return &m_Buffers; }
        unsigned UavCount() const { return m_UavCount; }
        const void* Uavs() const { return &m_Uavs; }

    private:
        bool m_Taken = false;
        uint32_t m_TextureCount = 0, m_SamplerCount = 0, m_BufferCount = 0, m_UavCount = 0;
        ComputeTextureResources m_Textures = {};
        uint32_t m_Samplers[kMaxComputeResources] = {};
        ComputeBufferResources m_Buffers = {};
        ComputeRandomWriteResources m_Uavs = {};
    };
    static const void* Direct(const void* textures) { return textures; }
    static Field Encode(const void*) { return Field(); }
    template<class All, class Fields>
    static void WriteTailWith(ThreadedStreamBuffer& q, const void* textures, const All& all, const Fields&)
    {
        const ComputeTextureResources* t = static_cast<const ComputeTextureResources*>(textures);
        q.WriteValueType<uint32_t>(std::get<0>(all));
        for (unsigned i = 0; i < std::get<0>(all); ++i)
        {
            q.WriteValueType<uint32_t>(t->ids[i]);
            q.WriteValueType<uint32_t>(t->dimensions[i]);
            q.WriteValueType<int32_t>(t->bindPoints[i]);
        }
        const uint32_t* samplers = static_cast<const uint32_t*>(std::get<3>(all));
        q.WriteValueType<uint32_t>(std::get<2>(all));
        for (unsigned i = 0; i < std::get<2>(all); ++i)
            q.WriteValueType<uint32_t>(samplers[i]);
        const ComputeBufferResources* b = static_cast<const ComputeBufferResources*>(std::get<5>(all));
        q.WriteValueType<uint32_t>(std::get<4>(all));
        for (unsigned i = 0; i < std::get<4>(all); ++i)
        {
            q.WriteValueType<uint32_t>(b->ids[i]);
            q.WriteValueType<int32_t>(b->bindPoints[i]);
            q.WriteValueType(b->counters[i]);
        }
        const ComputeRandomWriteResources* u = static_cast<const ComputeRandomWriteResources*>(std::get<7>(all));
        q.WriteValueType<uint32_t>(std::get<6>(all));
        for (unsigned i = 0; i < std::get<6>(all); ++i)
        {
            q.WriteValueType<uint32_t>(u->bufferIDs[i]);
            q.WriteValueType<uint32_t>(u->textureIDs[i]);
            q.WriteValueType<uint32_t>(u->dimensions[i]);
            q.WriteValueType<int32_t>(u->bindPoints[i]);
            q.WriteValueType(u->counters[i]);
        }
    }
    static bool Present(const Owned& owned) { return owned.IsTaken(); }
    static const void* Real(const Owned& owned) { return owned.Textures(); }
};

/// A count or list of a compute update that travels with the textures'
/// (parameter 1): the direct path hands it on, the worker's call takes it from
/// that hold.
template<class P, P (GfxCmdComputeResourcesArg::Owned::*Get)() const>
struct GfxCmdComputeResourcesPartArg
{
    typedef GfxCmdNoField Field;
    static constexpr size_t kHeldWith = 1;
    static Field Encode(P) { return Field(); }
    static P Direct(P value) { return value; }
    static P Real(const GfxCmdComputeResourcesArg::Owned& resources) { return (resources.*Get)(); }
};

/// An address that travels after the record, at 8-byte alignment (a
/// destination the record's other fields come before); the worker's hold is
/// a copy, so a waiting client may have its space back before the call.
struct GfxCmdAddressAfterRecordArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailCopied = true;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields&)
        {
            q.AlignReader(8);
            address = q.ReadValueType<void*>();
        }
        void* address;
    };
    static void* Direct(void* address) { return address; }
    static Field Encode(void*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, void* address, const Fields&)
    {
        q.AlignWriter(8);
        q.WriteValueType(address);
    }
    static void* Real(const Owned& owned) { return owned.address; }
};

/// A program's source: its address and size in the record (the client waits
/// while the worker reads it); the worker's hold is a copy.
struct GfxCmdProgramSourceArg
{
    struct Field
    {
        const uint8_t* data;
        uint32_t size;
    };
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer&, const Field& field, const Fields&) : m_Source(kMemTempAlloc)
        {
            if (field.size == 0 || field.data == nullptr)
                return;
            m_Source.resize_uninitialized(field.size);
            std::memcpy(m_Source.data(), field.data, field.size);
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        const dynamic_array<uint8_t>& Get() const { return m_Source; }

    private:
        dynamic_array<uint8_t> m_Source;
    };
    static const dynamic_array<uint8_t>& Direct(const dynamic_array<uint8_t>& source) { return source; }
    static Field Encode(const dynamic_array<uint8_t>& source)
    {
        return Field{ source.data(), (uint32_t)source.size() };
    }
    static const dynamic_array<uint8_t>& Real(const Owned& owned) { return owned.Get(); }
};

/// An object the device fills in and cannot do without: its address.
template<class T>
struct GfxCmdRequiredOutputArg : GfxCmdArg<T&>
{
    static bool Present(T* output) { return output != nullptr; }
};

/// A count the stream holds as a 32-bit value of at least 0, on both paths.
struct GfxCmdClampedCountArg
{
    typedef uint32_t Field;
    static Field Encode(int count) { return count < 0 ? 0u : (Field)count; }
    static int Real(Field count) { return (int)count; }
};

/// The worker's step for a row when it is not the device operation of the
/// row's name (a call of the device's own tasks, or several device calls):
/// Call(device, real arguments). The client's direct path is the row's gate's.
template<auto Operation>
struct GfxCmdReplayStep
{
};
template<auto Operation, class = void>
struct GfxCmdHasReplayStep : std::false_type
{
};
template<auto Operation>
struct GfxCmdHasReplayStep<Operation, std::void_t<decltype(&GfxCmdReplayStep<Operation>::Call)> > : std::true_type
{
};
/// The client's direct step for a row when it is not the device operation
/// with the real objects of the arguments: Call(real device, the arguments as
/// the caller gave them).
template<auto Operation>
struct GfxCmdDirectStep
{
};
template<auto Operation, class = void>
struct GfxCmdHasDirectStep : std::false_type
{
};
template<auto Operation>
struct GfxCmdHasDirectStep<Operation, std::void_t<decltype(&GfxCmdDirectStep<Operation>::Call)> > : std::true_type
{
};

/// How parameter Index of an operation travels: as its type says, unless the
/// operation names other traits for it below (a parameter whose type alone
/// does not say what it carries).
template<auto Operation, size_t Index, class P>
struct GfxCmdParam : GfxCmdArg<P>
{
};

/// A compute program the client handed out: its cell travels, the real device
/// gets the program the worker stored in it.
struct GfxCmdComputeProgramArg
{
    typedef void* Field;
    static Field Encode(void* cell) { return cell; }
    static void* Real(Field cell) { return cell != nullptr ? static_cast<ComputeProgramCell*>(cell)->program : nullptr; }
};

/// A value the command carries in a narrower field than its parameter's type.
template<class P, class Narrow>
struct GfxCmdNarrowArg
{
    typedef Narrow Field;
    static Field Encode(P value) { return (Field)value; }
    static P Real(Field field) { return (P)field; }
};
typedef GfxCmdNarrowArg<size_t, uint32_t> GfxCmdSize32Arg;

/// A client render surface the operation cannot do without: the real device is
/// called only when the surface has a real one (on either path).
template<class Surface>
struct GfxCmdRequiredSurfaceArg : GfxCmdArg<Surface*>
{
    static bool Present(Surface* surface) { return GfxCmdArg<Surface*>::Real(surface) != nullptr; }
};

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

/// A compute program cell the command frees: the real device gets the cell's
/// program (also none) and clears it; the cell is freed after the call, and the
/// client's handle is cleared when the command is written.
struct GfxCmdFreedComputeProgramArg
{
    typedef void* Field;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer&, Field cell, const Fields&) : m_Cell(static_cast<ComputeProgramCell*>(cell))
        {
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned()
        {
            if (m_Cell != nullptr)
                ORVEL_FREE(kMemGfxThread, m_Cell);
        }
        ComputeProgramCell* Get() const { return m_Cell; }

    private:
        ComputeProgramCell* m_Cell;
    };
    static Field Encode(void*& program)
    {
        Field cell = program;
        program = nullptr;
        return cell;
    }
    static void*& Direct(void*& program) { return static_cast<ComputeProgramCell*>(program)->program; }
    static bool Present(const Owned& owned) { return owned.Get() != nullptr; }
    static void*& Real(const Owned& owned) { return owned.Get()->program; }
    static void ReleaseDirect(void*& program)
    {
        if (program != nullptr)
            ORVEL_FREE(kMemGfxThread, program);
        program = nullptr;
    }
};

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

/// A geometry-job fence: its index travels (the low 24 bits), the generation
/// stays with the client, which alone checks that the fence is alive.
struct GfxCmdFenceIndexArg
{
    typedef uint32_t Field;
    static Field Encode(UniqueSmallID fence) { return fence & 0x00FFFFFFu; }
    static UniqueSmallID Real(Field index) { return index; }
};

/// A client surface the operation's steps take as it is (they read its
/// description and real surface, and flag it).
struct GfxCmdClientSurfaceArg
{
    typedef RenderSurfaceBase* Field;
    static Field Encode(RenderSurfaceBase* surface) { return surface; }
    static RenderSurfaceBase* Real(Field surface) { return surface; }
};

/// The buffer of a staged write, with the offset the write began at; the
/// direct path hands the real device the real buffer.
struct GfxCmdBufferWriteTargetArg
{
    struct Field
    {
        ThreadedBuffer* buffer;
        uint64_t offset;
    };
    static Field Encode(GfxBuffer* buffer)
    {
        ThreadedBuffer* threaded = static_cast<ThreadedBuffer*>(buffer);
        return Field{ threaded, threaded != nullptr ? threaded->stagingOffset : 0u };
    }
    static GfxBuffer* Direct(GfxBuffer* buffer) { return GfxCmdArg<GfxBuffer*>::Real(buffer); }
    static const Field& Real(const Field& field) { return field; }
};

/// The bytes of a staged write: their count in the record, then the staged
/// data by the bulk-data rule (never by its address), which the client frees
/// once written. The worker's hold reads the data by the worker's rule and
/// empties the scratch buffer after the call.
struct GfxCmdBufferWrittenArg
{
    typedef uint64_t Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailWithAll = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field size, const Fields&)
            : m_Worker(worker), m_Size(size), m_Data(worker.ReadBufferData(q, (int)size, false))
        {
        }
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        ~Owned() { m_Worker.ReadBufferDataComplete(); }
        uint64_t Size() const { return m_Size; }
        const void* Data() const { return m_Data; }

    private:
        GfxDeviceWorker& m_Worker;
        uint64_t m_Size;
        const void* m_Data;
    };
    static Field Encode(size_t bytesWritten) { return bytesWritten; }
    static size_t Direct(size_t bytesWritten) { return bytesWritten; }
    /// The recording buffer is the client's only growable stream.
    template<class All, class Fields>
    static void WriteTailWith(ThreadedStreamBuffer& q, size_t bytesWritten, const All& all, const Fields&)
    {
        ThreadedBuffer* buffer = static_cast<ThreadedBuffer*>(std::get<0>(all));
        GfxCmdWriteBulkData(q, buffer != nullptr ? buffer->stagingData : nullptr, (int)bytesWritten, false,
                            q.GetMode() == ThreadedStreamBuffer::kModeGrowable);
        if (buffer == nullptr)
            return;
        if (buffer->stagingData != nullptr)
            ORVEL_FREE(kMemGfxThread, buffer->stagingData);
        buffer->stagingData = nullptr;
        buffer->stagingOffset = buffer->stagingSize = 0;
    }
    static const Owned& Real(const Owned& owned) { return owned; }
};

/// Records after the record, as many as the field of parameter CountIndex
/// says, each at its stream alignment; the worker's hold is a copy of them.
template<class T, size_t CountIndex>
struct GfxCmdRecordsArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields) : records(std::get<CountIndex>(fields))
        {
            for (T& record : records)
            {
                q.AlignReader(GfxCmdAlignment<T>());
                record = q.ReadValueType<T>();
            }
        }
        std::vector<T> records;
    };
    static Field Encode(const T*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* records, const Fields& fields)
    {
        for (uint32_t i = 0; i < std::get<CountIndex>(fields); ++i)
        {
            q.AlignWriter(GfxCmdAlignment<T>());
            q.WriteValueType(records[i]);
        }
    }
    static const T* Real(const Owned& owned) { return owned.records.data(); }
};

/// An enum that travels after the parts of the arguments before it, as a
/// 32-bit value.
template<class P>
struct GfxCmdEnumAfterArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    struct Owned
    {
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields&) : value((P)q.ReadValueType<int32_t>())
        {
        }
        P value;
    };
    static Field Encode(P) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, P value, const Fields&)
    {
        q.WriteValueType<int32_t>((int32_t)value);
    }
    static P Real(const Owned& owned) { return owned.value; }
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

/// Says that a chunk's items have the size of their type.
constexpr size_t kGfxCmdItemSized = ~(size_t)0;

/// A released chunk's vertices or indices after the record, streamed in
/// chunks, only when the count's field (parameter CountIndex) is not 0: as
/// many items as it says, each as many bytes as the field of parameter
/// StrideIndex says (kGfxCmdItemSized: the size of T). The worker's hold owns
/// a copy, freed after the call (past 2 GB it reads nothing).
template<class T, size_t CountIndex, size_t StrideIndex = kGfxCmdItemSized>
struct GfxCmdChunkDataArg
{
    typedef GfxCmdNoField Field;
    static constexpr bool kHasTail = true;
    static constexpr bool kTailCopied = true;
    static constexpr uint32_t kChunkSize = 4096;
    template<class Fields>
    static uint64_t Size(const Fields& fields)
    {
        if constexpr (StrideIndex == kGfxCmdItemSized)
            return (uint64_t)std::get<CountIndex>(fields) * sizeof(T);
        else
            return (uint64_t)std::get<CountIndex>(fields) * std::get<StrideIndex>(fields);
    }
    class Owned : public GfxCmdStreamedBlock
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, Field, const Fields& fields)
            : GfxCmdStreamedBlock(q, std::get<CountIndex>(fields) != 0, Size(fields), kChunkSize)
        {
        }
        const T* Get() const { return static_cast<const T*>(Data()); }
    };
    static const T* Direct(const T* data) { return data; }
    static Field Encode(const T*) { return Field(); }
    template<class Fields>
    static void WriteTail(ThreadedStreamBuffer& q, const T* data, const Fields& fields)
    {
        if (std::get<CountIndex>(fields) != 0)
            q.WriteStreamingData(data, (uint32_t)Size(fields), 4, kChunkSize);
    }
    static const T* Real(const Owned& owned) { return owned.Get(); }
};

/// The GPU programs and parameters of a shader set's sub-programs, one of
/// each per stage (none for a stage without a sub-program or GPU program).
GfxCmdSetShaders GfxCmdShaderRecord(Lumora::SubProgram* const* programs);

/// A shader set's sub-programs: their GPU programs and parameters travel as
/// one record, each stage with a program followed by its values' size and
/// values, padded to 4. The client lays the values out against the stream it
/// writes them into (a recording notes there where a later call's sheet
/// patches them). The worker's hold reads them in place.
struct GfxCmdShaderProgramsArg
{
    typedef GfxCmdSetShaders Field;
    static constexpr bool kTailWithClient = true;
    class Owned
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, const Field& field, const Fields&) : m_Record(field)
        {
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                m_Values[stage] = nullptr;
                if (m_Record.programs[stage] == nullptr)
                    continue;
                const uint32_t size = q.ReadValueType<uint32_t>();
                m_Values[stage] = static_cast<const uint8_t*>(q.GetReadDataPointer((size + 3u) & ~3u));
            }
        }
        GpuProgram** Programs() const { return m_Record.programs; }
        const GpuProgramParameters** Params() const { return m_Record.params; }
        const uint8_t* const* Values() const { return m_Values; }

    private:
        mutable GfxCmdSetShaders m_Record;
        const uint8_t* m_Values[kShaderTypeCount];
    };
    static Field Encode(Lumora::SubProgram* const* programs) { return GfxCmdShaderRecord(programs); }
    template<class Client, class All, class Fields>
    static void WriteTailWithClient(Client& client, ThreadedStreamBuffer& q, Lumora::SubProgram* const*,
                                    const All& all, const Fields& fields)
    {
        client.WriteShaderValues(q, std::get<0>(fields), std::get<1>(all), std::get<2>(all));
    }
    static const Owned& Real(const Owned& owned) { return owned; }
};

/// A sheet a shader set's values are taken from: it travels inside those
/// values (the programs' part), so the worker's call has none.
struct GfxCmdShaderSheetArg
{
    typedef GfxCmdNoField Field;
    static Field Encode(const ShaderPropertySheet*) { return Field(); }
    static const ShaderPropertySheet* Real(Field) { return nullptr; }
};

typedef GfxCmdItemsArg<GfxTextureParam, 1> GfxCmdTextureParamsArg;
// A schedule's instructions, as many as its count says.
typedef GfxCmdRecordsArg<GeometryJobInstruction, 2> GfxCmdGeometryJobsArg;
// A draw's ranges, as many as the range count says.
typedef GfxCmdItemsArg<DrawBuffersRange, 4> GfxCmdDrawRangesArg;
// A compute program's code, as many bytes as the code size says.
typedef GfxCmdStreamedArg<1, uint8_t> GfxCmdComputeCodeArg;
// The uploads' pixels, sized by the data size, by address when the upload
// flags say so (never for a sub-image); the skinning matrices, one per bone.
typedef GfxCmdBulkArg<uint8_t, 3, 8> GfxCmdUpload2DDataArg;
typedef GfxCmdBulkArg<uint8_t, 2, kGfxCmdNeverByPointer> GfxCmdUploadSubDataArg;
typedef GfxCmdBulkArg<uint8_t, 2, 7> GfxCmdUploadCubeDataArg;
typedef GfxCmdBulkArg<uint8_t, 2, 8> GfxCmdUpload3DDataArg;
typedef GfxCmdBulkArg<Matrix4x4f, 2, kGfxCmdNeverByPointer> GfxCmdBonesArg;
// A sparse tile's pixels, when it has any (the client sends a size of 0 for none).
typedef GfxCmdBulkArg<uint8_t, 5, kGfxCmdNeverByPointer, true> GfxCmdSparseTileDataArg;
// A compute update's data and the parts of its entries, kept with its cells.
typedef GfxCmdConstantBufferUpdatePartArg<size_t, &GfxCmdConstantBufferUpdatesArg::Owned::DataSize>
    GfxCmdConstantBufferDataSizeArg;
typedef GfxCmdConstantBufferUpdatePartArg<const uint8_t*, &GfxCmdConstantBufferUpdatesArg::Owned::Data>
    GfxCmdConstantBufferDataArg;
typedef GfxCmdConstantBufferUpdatePartArg<const uint32_t*, &GfxCmdConstantBufferUpdatesArg::Owned::Sizes>
    GfxCmdConstantBufferSizesPartArg;
typedef GfxCmdConstantBufferUpdatePartArg<const uint32_t*, &GfxCmdConstantBufferUpdatesArg::Owned::Offsets>
    GfxCmdConstantBufferOffsetsArg;
typedef GfxCmdConstantBufferUpdatePartArg<const int*, &GfxCmdConstantBufferUpdatesArg::Owned::BindPoints>
    GfxCmdConstantBufferBindPointsArg;
// A compute update's counts and its lists after the textures, kept with them.
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::TextureCount>
    GfxCmdComputeTextureCountArg;
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::SamplerCount>
    GfxCmdComputeSamplerCountArg;
typedef GfxCmdComputeResourcesPartArg<const void*, &GfxCmdComputeResourcesArg::Owned::Samplers>
    GfxCmdComputeSamplersArg;
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::BufferCount>
    GfxCmdComputeBufferCountArg;
typedef GfxCmdComputeResourcesPartArg<const void*, &GfxCmdComputeResourcesArg::Owned::Buffers>
    GfxCmdComputeBuffersArg;
typedef GfxCmdComputeResourcesPartArg<unsigned, &GfxCmdComputeResourcesArg::Owned::UavCount>
    GfxCmdComputeUavCountArg;
typedef GfxCmdComputeResourcesPartArg<const void*, &GfxCmdComputeResourcesArg::Owned::Uavs> GfxCmdComputeUavsArg;
// A released chunk's vertices (as many as its vertex count, of its stride) and
// indices (as many as its index count).
typedef GfxCmdChunkDataArg<uint8_t, 1, 0> GfxCmdChunkVerticesArg;
typedef GfxCmdChunkDataArg<uint16_t, 2> GfxCmdChunkIndicesArg;
#define GFX_CMD_PARAM_ARG(operation, index, traits) \
    template<class P> \
    struct GfxCmdParam<&GfxDevice::operation, index, P> : traits \
    { \
    };
GFX_CMD_PARAM_ARG(BeginDynamicBatching, 2, GfxCmdSize32Arg)
GFX_CMD_PARAM_ARG(DestroyRenderSurfacePlatform, 0, GfxCmdRequiredSurfaceArg<RenderSurfaceBase>)
GFX_CMD_PARAM_ARG(CopyRenderSurfaceDesc, 0, GfxCmdRequiredSurfaceArg<RenderSurfaceBase>)
GFX_CMD_PARAM_ARG(CopyRenderSurfaceDesc, 1, GfxCmdRequiredSurfaceArg<const RenderSurfaceBase>)
GFX_CMD_PARAM_ARG(ResolveComputeProgramResources, 0, GfxCmdComputeProgramArg)
GFX_CMD_PARAM_ARG(SetComputeProgram, 0, GfxCmdComputeProgramArg)
GFX_CMD_PARAM_ARG(DispatchComputeProgram, 0, GfxCmdComputeProgramArg)
GFX_CMD_PARAM_ARG(SetShaderPropertiesShared, 0, GfxCmdSharedSheetArg)
GFX_CMD_PARAM_ARG(SetShaderPropertiesCopied, 0, GfxCmdCopiedSheetArg)
GFX_CMD_PARAM_ARG(SetTextures, 1, GfxCmdCountArg)
GFX_CMD_PARAM_ARG(SetTextures, 2, GfxCmdTextureParamsArg)
GFX_CMD_PARAM_ARG(SetComputeBufferData, 1, GfxCmdStreamedArg<2>)
GFX_CMD_PARAM_ARG(UploadTexture2D, 2, GfxCmdUpload2DDataArg)
GFX_CMD_PARAM_ARG(UploadTextureSubData2D, 1, GfxCmdUploadSubDataArg)
GFX_CMD_PARAM_ARG(UploadTextureCube, 1, GfxCmdUploadCubeDataArg)
GFX_CMD_PARAM_ARG(UploadTexture3D, 1, GfxCmdUpload3DDataArg)
GFX_CMD_PARAM_ARG(UpdateSkinPoseBuffer, 1, GfxCmdBonesArg)
GFX_CMD_PARAM_ARG(UpdateSkinPoseBuffer, 2, GfxCmdClampedCountArg)
GFX_CMD_PARAM_ARG(UploadSparseTextureTile, 4, GfxCmdSparseTileDataArg)
GFX_CMD_PARAM_ARG(UpdateBuffer, 4, GfxCmdBufferDataArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 1, GfxCmdDrawStreamsArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 2, GfxCmdDrawStreamCountArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 3, GfxCmdDrawRangesArg)
GFX_CMD_PARAM_ARG(DrawBuffers, 4, GfxCmdClampedCountArg)
GFX_CMD_PARAM_ARG(CreateGpuProgram, 1, GfxCmdProgramSourceArg)
GFX_CMD_PARAM_ARG(CreateGpuProgram, 2, GfxCmdRequiredOutputArg<CreateGpuProgramOutput>)
GFX_CMD_PARAM_ARG(CreateComputeConstantBuffers, 1, GfxCmdConstantBufferSizesArg)
GFX_CMD_PARAM_ARG(CreateComputeConstantBuffers, 2, GfxCmdConstantBufferCellsArg<true>)
GFX_CMD_PARAM_ARG(DestroyComputeConstantBuffers, 1, GfxCmdConstantBufferCellsArg<false>)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 1, GfxCmdConstantBufferUpdatesArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 3, GfxCmdConstantBufferDataSizeArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 4, GfxCmdConstantBufferDataArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 5, GfxCmdConstantBufferSizesPartArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 6, GfxCmdConstantBufferOffsetsArg)
GFX_CMD_PARAM_ARG(UpdateComputeConstantBuffers, 7, GfxCmdConstantBufferBindPointsArg)
GFX_CMD_PARAM_ARG(GetComputeBufferData, 1, GfxCmdAddressAfterRecordArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 0, GfxCmdComputeTextureCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 1, GfxCmdComputeResourcesArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 2, GfxCmdComputeSamplerCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 3, GfxCmdComputeSamplersArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 4, GfxCmdComputeBufferCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 5, GfxCmdComputeBuffersArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 6, GfxCmdComputeUavCountArg)
GFX_CMD_PARAM_ARG(UpdateComputeResources, 7, GfxCmdComputeUavsArg)
GFX_CMD_PARAM_ARG(DeleteGPUSkinPoseBuffer, 0, GfxCmdFreedPoseBufferArg)
GFX_CMD_PARAM_ARG(DeleteBuffer, 0, GfxCmdFreedBufferArg)
GFX_CMD_PARAM_ARG(DeallocRenderSurface, 0, GfxCmdFreedSurfaceArg)
GFX_CMD_PARAM_ARG(CreateComputeProgram, 0, GfxCmdComputeCodeArg)
GFX_CMD_PARAM_ARG(DestroyComputeProgram, 0, GfxCmdFreedComputeProgramArg)
GFX_CMD_PARAM_ARG(CreateBlendState, 0, GfxCmdKeptArg<GfxBlendState>)
GFX_CMD_PARAM_ARG(CreateDepthState, 0, GfxCmdKeptArg<GfxDepthState>)
GFX_CMD_PARAM_ARG(CreateStencilState, 0, GfxCmdKeptArg<GfxStencilState>)
GFX_CMD_PARAM_ARG(CreateRasterState, 0, GfxCmdKeptArg<GfxRasterState>)
GFX_CMD_PARAM_ARG(PutGeometryJobFence, 0, GfxCmdFenceIndexArg)
GFX_CMD_PARAM_ARG(ScheduleGeometryJobsInternal, 1, GfxCmdGeometryJobsArg)
GFX_CMD_PARAM_ARG(ScheduleDynamicVBOGeometryJobsInternal, 1, GfxCmdGeometryJobsArg)
GFX_CMD_PARAM_ARG(ScheduleDynamicVBOGeometryJobsInternal, 3, GfxCmdEnumAfterArg<GfxPrimitiveType>)
GFX_CMD_PARAM_ARG(ScheduleDynamicVBOGeometryJobsInternal, 4, GfxCmdIssuedChunkArg)
GFX_CMD_PARAM_ARG(SetShadersMainThread, 0, GfxCmdShaderProgramsArg)
GFX_CMD_PARAM_ARG(SetShadersMainThread, 1, GfxCmdShaderSheetArg)
GFX_CMD_PARAM_ARG(SetShadersMainThread, 2, GfxCmdShaderSheetArg)
GFX_CMD_PARAM_ARG(DynamicVBOReleaseChunk, 4, GfxCmdReleasedChunkArg)
GFX_CMD_PARAM_ARG(DynamicVBOReleaseChunk, 5, GfxCmdChunkVerticesArg)
GFX_CMD_PARAM_ARG(DynamicVBOReleaseChunk, 6, GfxCmdChunkIndicesArg)
GFX_CMD_PARAM_ARG(DynamicVBODrawChunk, 3, GfxCmdDrawnChunkArg)
GFX_CMD_PARAM_ARG(EndBufferWrite, 0, GfxCmdBufferWriteTargetArg)
GFX_CMD_PARAM_ARG(EndBufferWrite, 1, GfxCmdBufferWrittenArg)
GFX_CMD_PARAM_ARG(CreateColorRenderSurfacePlatform, 0, GfxCmdClientSurfaceArg)
GFX_CMD_PARAM_ARG(CreateDepthRenderSurfacePlatform, 0, GfxCmdClientSurfaceArg)
#undef GFX_CMD_PARAM_ARG

/// The geometry jobs' fences and frames go to the real device's own tasks,
/// which the client's fence index names.
template<>
struct GfxCmdReplayStep<&GfxDevice::PutGeometryJobFence>
{
    static void Call(GfxDevice& device, UniqueSmallID index)
    {
        device.GetGeometryJobTasks().PutGeometryJobFence(device, index);
    }
};
template<>
struct GfxCmdReplayStep<&GfxDevice::EndGeometryJobFrame>
{
    static void Call(GfxDevice& device) { device.GetGeometryJobTasks().EndGeometryJobFrame(device); }
};
/// The render thread drives its device with the prepared programs and the
/// values that travelled with them (a worker's device is always threadable).
template<>
struct GfxCmdReplayStep<&GfxDevice::SetShadersMainThread>
{
    static void Call(GfxDevice& device, const GfxCmdShaderProgramsArg::Owned& shaders, const ShaderPropertySheet*,
                     const ShaderPropertySheet*)
    {
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(shaders.Programs(), shaders.Params(),
                                                                        shaders.Values());
    }
};
/// Without a render thread a threadable device gets the programs with the
/// values the client packs; any other device is given the sub-programs.
template<>
struct GfxCmdDirectStep<&GfxDevice::SetShadersMainThread>
{
    static void Call(GfxDevice& device, Lumora::SubProgram** programs, const ShaderPropertySheet* localProperties,
                     const ShaderPropertySheet* globalProperties);
};
/// The instructions name the client's buffers: the real device's tasks map
/// their real ones.
template<>
struct GfxCmdReplayStep<&GfxDevice::ScheduleGeometryJobsInternal>
{
    static void Call(GfxDevice& device, GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                     uint32_t count)
    {
        device.GetGeometryJobTasks().ScheduleGeometryJobs(device, function, instructions, count, true);
    }
};

/// A staged write goes into the real buffer only where it fits (the offset,
/// the size and their sum each at most the buffer's size; said when not),
/// through the real device's own write of that range.
template<>
struct GfxCmdReplayStep<&GfxDevice::EndBufferWrite>
{
    static void Call(GfxDevice& device, const GfxCmdBufferWriteTargetArg::Field& target,
                     const GfxCmdBufferWrittenArg::Owned& written)
    {
        GfxBuffer* real = GfxCmdArg<GfxBuffer*>::Real(target.buffer);
        if (real == nullptr)
            return;
        const uint64_t size = real->GetBufferSize();
        const uint64_t bytes = written.Size();
        // Each alone and the sum: a wrapped sum must not pass.
        if (target.offset > size || bytes > size || target.offset + bytes > size)
        {
            ErrorString("Illegal offset/size in BeginBufferWrite()");
            return;
        }
        if (void* destination = device.BeginBufferWrite(real, (size_t)target.offset, (size_t)bytes))
        {
            if (written.Data() != nullptr && bytes != 0)
                std::memcpy(destination, written.Data(), (size_t)bytes);
            device.EndBufferWrite(real, (size_t)bytes);
        }
    }
};

/// Render targets bind the real surfaces of the client's, the real device's
/// back buffer where a target in use has none (the depth target always is).
/// The worker gives every colour entry its real surface; the direct path
/// binds at most eight, leaving the entries past the count as they are.
inline RenderSurfaceHandle GfxCmdRealTarget(RenderSurfaceHandle client, RenderSurfaceHandle backBuffer)
{
    const RenderSurfaceHandle real = GfxCmdArg<RenderSurfaceHandle>::Real(client.object);
    return real.object != nullptr ? real : backBuffer;
}
template<>
struct GfxCmdReplayStep<&GfxDevice::SetRenderTargets>
{
    static void Call(GfxDevice& device, const GfxRenderTargetSetup& client)
    {
        GfxRenderTargetSetup setup = client;
        for (int i = 0; i < 8; ++i)
            setup.color[i] = i < client.colorCount
                                 ? GfxCmdRealTarget(client.color[i], device.GetBackBufferColorSurface())
                                 : GfxCmdArg<RenderSurfaceHandle>::Real(client.color[i].object);
        setup.depth = GfxCmdRealTarget(client.depth, device.GetBackBufferDepthSurface());
        device.SetRenderTargets(setup);
    }
};
/// A surface is made on the platform from the client surface's description,
/// copied into its real surface (none: nothing is made). The worker flags a
/// surface that could not be made on both sides; the direct path answers.
template<class Format, bool (GfxDevice::*Create)(RenderSurfaceBase*, Format), bool FlagsFailure>
struct GfxCmdSurfacePlatformStep
{
    static bool Call(GfxDevice& device, RenderSurfaceBase* surface, Format format)
    {
        ClientDeviceRenderSurface* client = static_cast<ClientDeviceRenderSurface*>(surface);
        RenderSurfaceBase* real = client->internalHandle;
        if (real == nullptr)
            return false;
        std::memcpy(real, static_cast<RenderSurfaceBase*>(client), sizeof(RenderSurfaceBase));
        const bool created = (device.*Create)(real, format);
        if (FlagsFailure && !created)
        {
            real->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
            client->flags |= RenderSurfaceBase::kSurfaceCreateFailed;
        }
        return created;
    }
};
template<>
struct GfxCmdReplayStep<&GfxDevice::CreateColorRenderSurfacePlatform>
    : GfxCmdSurfacePlatformStep<RenderTextureFormat, &GfxDevice::CreateColorRenderSurfacePlatform, true>
{
};
template<>
struct GfxCmdDirectStep<&GfxDevice::CreateColorRenderSurfacePlatform>
    : GfxCmdSurfacePlatformStep<RenderTextureFormat, &GfxDevice::CreateColorRenderSurfacePlatform, false>
{
};
template<>
struct GfxCmdReplayStep<&GfxDevice::CreateDepthRenderSurfacePlatform>
    : GfxCmdSurfacePlatformStep<DepthBufferFormat, &GfxDevice::CreateDepthRenderSurfacePlatform, true>
{
};
template<>
struct GfxCmdDirectStep<&GfxDevice::CreateDepthRenderSurfacePlatform>
    : GfxCmdSurfacePlatformStep<DepthBufferFormat, &GfxDevice::CreateDepthRenderSurfacePlatform, false>
{
};

template<>
struct GfxCmdDirectStep<&GfxDevice::SetRenderTargets>
{
    static void Call(GfxDevice& device, const GfxRenderTargetSetup& client)
    {
        GfxRenderTargetSetup setup = client;
        const int count = std::min(std::max(client.colorCount, 0), 8);
        for (int i = 0; i < count; ++i)
            setup.color[i] = GfxCmdRealTarget(client.color[i], device.GetBackBufferColorSurface());
        setup.depth = GfxCmdRealTarget(client.depth, device.GetBackBufferDepthSurface());
        device.SetRenderTargets(setup);
    }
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
template<auto Operation, class = void>
struct GfxCmdAnswersOnBothPaths : std::false_type
{
};
template<auto Operation>
struct GfxCmdAnswersOnBothPaths<Operation, std::void_t<decltype(GfxCmdWrittenAnswer<Operation>::kOnBothPaths)> >
    : std::true_type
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
template<>
struct GfxCmdMade<&GfxDevice::CreateBlendState>
    : GfxCmdMadeState<ClientDeviceBlendState, &GfxDevice::CreateBlendState, GfxBlendState>
{
};
template<>
struct GfxCmdMade<&GfxDevice::CreateDepthState>
    : GfxCmdMadeState<ClientDeviceDepthState, &GfxDevice::CreateDepthState, GfxDepthState>
{
};
template<>
struct GfxCmdMade<&GfxDevice::CreateStencilState>
    : GfxCmdMadeState<ClientDeviceStencilState, &GfxDevice::CreateStencilState, GfxStencilState>
{
};
template<>
struct GfxCmdMade<&GfxDevice::CreateRasterState>
    : GfxCmdMadeState<ClientDeviceRasterState, &GfxDevice::CreateRasterState, GfxRasterState>
{
};
/// A declaration of the client's cache answers once initialised.
template<>
struct GfxCmdMade<&GfxDevice::GetVertexDeclaration>
    : GfxCmdMadeObject<ThreadedVertexDeclaration, &ThreadedVertexDeclaration::realDeclaration>
{
    static Made* Answer(GfxDeviceClient& client, const VertexChannelsInfo& channels);
    static Made* Make(GfxDeviceClient& client, const VertexChannelsInfo& channels);
};

template<auto Operation, class = void>
struct GfxCmdMadeAnswers : std::false_type
{
};
template<auto Operation>
struct GfxCmdMadeAnswers<Operation, std::void_t<decltype(&GfxCmdMade<Operation>::Answer)> > : std::true_type
{
};
template<auto Operation, class = void>
struct GfxCmdMadeCalls : std::false_type
{
};
template<auto Operation>
struct GfxCmdMadeCalls<Operation, std::void_t<decltype(&GfxCmdMade<Operation>::Call)> > : std::true_type
{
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

/// The place of each field in a block record (the fields' C layout).
template<class... Fields>
struct GfxCmdBlockLayout
{
    static constexpr size_t kCount = sizeof...(Fields);
    static constexpr uint32_t kAlignment = std::max({ 4u, GfxCmdAlignment<Fields>()... });

    struct Offsets
    {
        size_t at[kCount > 0 ? kCount : 1];
        size_t size;
    };
    static constexpr Offsets Compute()
    {
        const size_t sizes[] = { (GfxCmdTakesPlace<Fields>() ? (sizeof(Fields) + 3u) & ~(size_t)3 : 0)..., 0 };
        const size_t alignments[] = { (GfxCmdTakesPlace<Fields>() ? alignof(Fields) : 1)..., 1 };
        Offsets offsets{};
        size_t end = 0;
        for (size_t i = 0; i < kCount; ++i)
        {
            end = (end + alignments[i] - 1) / alignments[i] * alignments[i];
            offsets.at[i] = end;
            end += sizes[i];
        }
        offsets.size = (end + kAlignment - 1) / kAlignment * kAlignment;
        return offsets;
    }
    static constexpr Offsets kOffsets = Compute();
    static constexpr size_t kSize = kOffsets.size;
};

template<class Tuple>
struct GfxCmdBlockLayoutOf;
template<class... Fields>
struct GfxCmdBlockLayoutOf<std::tuple<Fields...> > : GfxCmdBlockLayout<Fields...>
{
};

enum GfxCmdKind : int
{
    /// Written; it goes to the render thread with the next submission.
    kGfxCmdKind_Async,
    /// Written and submitted at once.
    kGfxCmdKind_Submitted,
    /// Submitted; the client waits for the worker's signal.
    kGfxCmdKind_Sync,
    /// Submitted with a pointer to the client's answer after the arguments; the
    /// worker stores the real device's answer there and signals, the client waits.
    kGfxCmdKind_Returns,
    /// As Returns, written to the ring the render thread reads even while a
    /// display list is recorded (the answer is needed now, and once).
    kGfxCmdKind_ReturnsNow,
    /// Written with the object the client hands out for the answer before the
    /// arguments (GfxCmdMade); the worker stores the real device's answer in it.
    /// It goes with the next submission.
    kGfxCmdKind_Makes,
    /// As Makes, submitted at once.
    kGfxCmdKind_MakesSubmitted
};

/// Whether a command of the kind stores its answer where the record says.
constexpr bool GfxCmdKindReturns(GfxCmdKind kind)
{
    return kind == kGfxCmdKind_Returns || kind == kGfxCmdKind_ReturnsNow;
}

/// Whether a command of the kind makes an object for the client.
constexpr bool GfxCmdKindMakes(GfxCmdKind kind)
{
    return kind == kGfxCmdKind_Makes || kind == kGfxCmdKind_MakesSubmitted;
}

enum GfxCmdRecord : int
{
    kGfxCmdRecord_Values,
    kGfxCmdRecord_Block
};

/// What a row's keeps cell answers, called first by the row's client method: a
/// guard (a bool) says whether the call goes on; a kept copy (void) always lets it.
template<class Keeps>
bool GfxCmdGoesOn(Keeps keeps)
{
    typedef decltype(keeps()) Answer;
    static_assert(std::is_void<Answer>::value || std::is_same<Answer, bool>::value,
                  "a keeps cell keeps copies (void) or guards the call (bool)");
    if constexpr (std::is_void<Answer>::value)
    {
        keeps();
        return true;
    }
    else
        return keeps();
}

/// What a row's then cell does, run when the row's client method leaves (after
/// the direct call or the written command, whatever either answers).
template<class Then>
class GfxCmdThen
{
public:
    explicit GfxCmdThen(Then then) : m_Then(then) {}
    GfxCmdThen(const GfxCmdThen&) = delete;
    GfxCmdThen& operator=(const GfxCmdThen&) = delete;
    ~GfxCmdThen() { m_Then(); }

private:
    Then m_Then;
};

/// Writes the fields of a record: values one after the other, or one block.
struct GfxCmdRecordWriter
{
    template<class Field>
    static void WriteValue(ThreadedStreamBuffer& q, const Field& field)
    {
        if constexpr (GfxCmdTakesPlace<Field>())
        {
            if constexpr (GfxCmdAlignment<Field>() > 4)
                q.AlignWriter(GfxCmdAlignment<Field>());
            q.WriteValueType(field);
        }
    }
    template<class Field>
    static void Place(uint8_t* at, const Field& field)
    {
        if constexpr (GfxCmdTakesPlace<Field>())
            std::memcpy(at, &field, sizeof(Field));
    }

    template<GfxCmdRecord Record, class... Fields>
    static void Write(ThreadedStreamBuffer& q, const Fields&... fields)
    {
        if constexpr (Record == kGfxCmdRecord_Values)
        {
            (WriteValue(q, fields), ...);
        }
        else
        {
            typedef GfxCmdBlockLayout<Fields...> Layout;
            alignas(8) uint8_t block[Layout::kSize] = {};
            size_t index = 0;
            (Place(block + Layout::kOffsets.at[index++], fields), ...);
            q.AlignWriter(Layout::kAlignment);
            std::memcpy(q.GetWriteDataPointer((uint32_t)Layout::kSize), block, Layout::kSize);
        }
    }
};

/// Reads the fields of a record as GfxCmdRecordWriter wrote them.
struct GfxCmdRecordReader
{
    template<class Field>
    static Field ReadValue(ThreadedStreamBuffer& q)
    {
        if constexpr (!GfxCmdTakesPlace<Field>())
            return Field();
        else
        {
            if constexpr (GfxCmdAlignment<Field>() > 4)
                q.AlignReader(GfxCmdAlignment<Field>());
            return q.ReadValueType<Field>();
        }
    }
    template<class Field>
    static void Take(const uint8_t* at, Field& field)
    {
        if constexpr (GfxCmdTakesPlace<Field>())
            std::memcpy(&field, at, sizeof(Field));
    }

    template<GfxCmdRecord Record, class... Fields>
    static std::tuple<Fields...> Read(ThreadedStreamBuffer& q, std::tuple<Fields...>*)
    {
        if constexpr (Record == kGfxCmdRecord_Values)
        {
            // Braces read the fields in order.
            return std::tuple<Fields...>{ ReadValue<Fields>(q)... };
        }
        else
        {
            typedef GfxCmdBlockLayout<Fields...> Layout;
            q.AlignReader(Layout::kAlignment);
            const uint8_t* block = static_cast<const uint8_t*>(q.GetReadDataPointer((uint32_t)Layout::kSize));
            std::tuple<Fields...> fields;
            size_t index = 0;
            std::apply([&](auto&... field) { (Take(block + Layout::kOffsets.at[index++], field), ...); }, fields);
            return fields;
        }
    }
};

/// The number of parameters of a device operation.
template<class Signature>
struct GfxCmdArity;
template<class R, class... P>
struct GfxCmdArity<R (GfxDevice::*)(P...)> : std::integral_constant<size_t, sizeof...(P)>
{
};

// What traits may add to Field, Encode and Real (each optional):
//   Present(field)      false when the field names no object the real device can
//                       be called with; then neither path calls it.
//   kHasTail, WriteTail(q, arg, fields)
//                       the part of the argument that follows the record, written
//                       after all of the record's fields, in parameter order (it
//                       may be sized by another argument's field).
//   kTailCopied         the hold copies the tail out of the stream (a waiting
//                       command may have one).
//   kTailWithAll, WriteTailWith(q, arg, arguments, fields)
//                       the same, written with all arguments at hand (a part that
//                       mixes several arguments, entry by entry).
//   kTailWithClient, WriteTailWithClient(client, q, arg, arguments, fields)
//                       the same, written by the client with the stream it writes
//                       into (a part laid out against that stream's position).
//   Owned               what the worker holds for the argument during the call,
//                       made as Owned(q, field, fields), or Owned(q, worker, field,
//                       fields) when it reads by the worker's rules, once the record is read
//                       (reading the tail, in parameter order); Real and Present take it
//                       instead of the field. It frees what it holds when
//                       destroyed, after the call.
//   Direct(arg)         what the client's direct path hands the real device, when
//                       that is not Real(Encode(arg)) (an Encode with an effect).
//   Direct, DirectWith(arg, arguments)
//                       a type, and what of it the client's direct path hands the
//                       real device, made with all arguments at hand (a copy sized
//                       by another argument).
//   ReleaseDirect(arg), ReleaseDirectWith(arg, arguments)
//                       what the client's direct path does with the argument after
//                       the call, also when the real device is not called (frees
//                       the client object a freeing command is done with).
//   kHeldWith           the parameter whose hold the worker's Real takes instead
//                       of the argument's own (a part that travels inside another).
template<class Traits, class Held, class = void>
struct GfxCmdHasPresent : std::false_type
{
};
template<class Traits, class Held>
struct GfxCmdHasPresent<Traits, Held, std::void_t<decltype(Traits::Present(std::declval<const Held&>()))> >
    : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasTail : std::false_type
{
};
template<class Traits>
struct GfxCmdHasTail<Traits, std::void_t<decltype(Traits::kHasTail)> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdTailCopied : std::false_type
{
};
template<class Traits>
struct GfxCmdTailCopied<Traits, std::void_t<decltype(Traits::kTailCopied)> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasTailWithAll : std::false_type
{
};
template<class Traits>
struct GfxCmdHasTailWithAll<Traits, std::void_t<decltype(Traits::kTailWithAll)> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasTailWithClient : std::false_type
{
};
template<class Traits>
struct GfxCmdHasTailWithClient<Traits, std::void_t<decltype(Traits::kTailWithClient)> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasDirect : std::false_type
{
};
template<class Traits>
struct GfxCmdHasDirect<Traits, std::void_t<decltype(&Traits::Direct)> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasDirectWith : std::false_type
{
};
template<class Traits>
struct GfxCmdHasDirectWith<Traits, std::void_t<typename Traits::Direct> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasReleaseDirect : std::false_type
{
};
template<class Traits>
struct GfxCmdHasReleaseDirect<Traits, std::void_t<decltype(&Traits::ReleaseDirect)> > : std::true_type
{
};
template<class Traits, class = void>
struct GfxCmdHasReleaseDirectWith : std::false_type
{
};
template<class Traits>
struct GfxCmdHasReleaseDirectWith<Traits, std::void_t<decltype(&Traits::template ReleaseDirectWith<std::tuple<> >)> >
    : std::true_type
{
};
template<class Traits, class A, class All>
void GfxCmdReleaseDirect(A& arg, const All& all)
{
    (void)all;
    if constexpr (GfxCmdHasReleaseDirect<Traits>::value)
        Traits::ReleaseDirect(arg);
    else if constexpr (GfxCmdHasReleaseDirectWith<Traits>::value)
        Traits::ReleaseDirectWith(arg, all);
}
template<class Traits, class = void>
struct GfxCmdHeldWith : std::false_type
{
};
template<class Traits>
struct GfxCmdHeldWith<Traits, std::void_t<decltype(Traits::kHeldWith)> > : std::true_type
{
};
template<class Traits, class Held>
bool GfxCmdPresent(const Held& held)
{
    if constexpr (GfxCmdHasPresent<Traits, Held>::value)
        return Traits::Present(held);
    else
        return true;
}

/// What the worker holds for parameter I during the call: its Owned, else its field.
template<size_t I, class Traits, class = void>
struct GfxCmdHold
{
    template<class Fields>
    GfxCmdHold(ThreadedStreamBuffer&, GfxDeviceWorker&, const typename Traits::Field& field, const Fields&)
        : held(field)
    {
    }
    typename Traits::Field held;
};
template<size_t I, class Traits>
struct GfxCmdHold<I, Traits, std::void_t<typename Traits::Owned> >
{
    typedef typename Traits::Owned Owned;
    template<class Fields>
    GfxCmdHold(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, const typename Traits::Field& field,
               const Fields& fields)
        : held(Make(q, worker, field, fields))
    {
    }
    Owned held;

private:
    /// An Owned that reads by the worker's rules is made with the worker.
    template<class Fields>
    static Owned Make(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, const typename Traits::Field& field,
                      const Fields& fields)
    {
        if constexpr (std::is_constructible<Owned, ThreadedStreamBuffer&, GfxDeviceWorker&,
                                            const typename Traits::Field&, const Fields&>::value)
            return Owned(q, worker, field, fields);
        else
            return Owned(q, field, fields);
    }
};

/// What the worker holds for all parameters, made in place in parameter order
/// (base classes are initialised in the order they are listed).
template<class Indices, class... Traits>
struct GfxCmdHolds;
template<size_t... I, class... Traits>
struct GfxCmdHolds<std::index_sequence<I...>, Traits...> : GfxCmdHold<I, Traits>...
{
    template<class Fields>
    GfxCmdHolds(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, const Fields& fields)
        : GfxCmdHold<I, Traits>(q, worker, std::get<I>(fields), fields)...
    {
        (void)q;
        (void)worker;
        (void)fields;
    }
    GfxCmdHolds(const GfxCmdHolds&) = delete;
    GfxCmdHolds& operator=(const GfxCmdHolds&) = delete;
    bool Present() const { return (GfxCmdPresent<Traits>(GfxCmdHold<I, Traits>::held) && ...); }
};

template<class Traits, class Client, class A, class All, class Fields>
void GfxCmdWriteTail(Client& client, ThreadedStreamBuffer& q, const A& arg, const All& all, const Fields& fields)
{
    (void)client;
    (void)all;
    if constexpr (GfxCmdHasTailWithClient<Traits>::value)
        Traits::WriteTailWithClient(client, q, arg, all, fields);
    else if constexpr (GfxCmdHasTailWithAll<Traits>::value)
        Traits::WriteTailWith(q, arg, all, fields);
    else if constexpr (GfxCmdHasTail<Traits>::value)
        Traits::WriteTail(q, arg, fields);
}

/// Whether the client's direct path may call the real device with the argument.
template<class Traits, class A>
bool GfxCmdDirectPresent(A& arg)
{
    if constexpr (GfxCmdHasDirect<Traits>::value || GfxCmdHasDirectWith<Traits>::value)
        return true;
    else
        return GfxCmdPresent<Traits>(Traits::Encode(arg));
}

/// What the client's direct path hands the real device for the argument.
template<class Traits, class A, class All>
decltype(auto) GfxCmdDirectArg(A&& arg, const All& all)
{
    (void)all;
    if constexpr (GfxCmdHasDirectWith<Traits>::value)
        return Traits::DirectWith(arg, all);
    else if constexpr (GfxCmdHasDirect<Traits>::value)
        return Traits::Direct(std::forward<A>(arg));
    else
        return Traits::Real(Traits::Encode(std::forward<A>(arg)));
}

template<auto Operation, class Signature, class Indices>
struct GfxCmdOperationOf;

/// The parameter and result types of a device operation, and the records of
/// its command. Parameter I travels by GfxCmdParam<Operation, I, P>.
template<auto Operation, class R, class... P, size_t... I>
struct GfxCmdOperationOf<Operation, R (GfxDevice::*)(P...), std::index_sequence<I...> >
{
    typedef R Result;
    /// The fields of a command: the arguments, then for a returning command the
    /// address of the answer.
    template<GfxCmdKind Kind>
    using Fields = typename std::conditional<GfxCmdKindReturns(Kind),
                                             std::tuple<typename GfxCmdParam<Operation, I, P>::Field..., R*>,
                                             std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> >::type;
    /// What the worker holds for the arguments during the call.
    typedef GfxCmdHolds<std::index_sequence<I...>, GfxCmdParam<Operation, I, P>...> Holds;
    /// Whether some argument has a part after the record.
    static constexpr bool kHasTail = ((GfxCmdHasTail<GfxCmdParam<Operation, I, P> >::value ||
                                       GfxCmdHasTailWithAll<GfxCmdParam<Operation, I, P> >::value ||
                                       GfxCmdHasTailWithClient<GfxCmdParam<Operation, I, P> >::value) ||
                                      ...);
    /// Whether some argument's part after the record may be read in place.
    static constexpr bool kHasTailInPlace = (((GfxCmdHasTail<GfxCmdParam<Operation, I, P> >::value ||
                                               GfxCmdHasTailWithClient<GfxCmdParam<Operation, I, P> >::value) &&
                                              !GfxCmdTailCopied<GfxCmdParam<Operation, I, P> >::value) ||
                                             ...);

    /// Writes the record: the fields of the arguments, then the answer's address
    /// for a returning command (nullptr for the others); then the arguments'
    /// parts that follow it.
    template<GfxCmdRecord Record, class Client, class Answer, class... A>
    static void Write(Client& client, ThreadedStreamBuffer& q, Answer answer, A&&... args)
    {
        // Braces encode the arguments in order.
        const std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> fields{
            GfxCmdParam<Operation, I, P>::Encode(args)...
        };
        if constexpr (std::is_same<Answer, std::nullptr_t>::value)
            GfxCmdRecordWriter::Write<Record, typename GfxCmdParam<Operation, I, P>::Field...>(q, std::get<I>(fields)...);
        else
            GfxCmdRecordWriter::Write<Record, typename GfxCmdParam<Operation, I, P>::Field..., R*>(
                q, std::get<I>(fields)..., answer);
        const std::tuple<const A&...> all{ args... };
        (GfxCmdWriteTail<GfxCmdParam<Operation, I, P> >(client, q, args, all, fields), ...);
    }

    /// A making command's record: the client's object, then the fields of the
    /// arguments; then the arguments' parts that follow it.
    template<GfxCmdRecord Record, class Client, class Made, class... A>
    static void WriteMade(Client& client, ThreadedStreamBuffer& q, Made* made, A&&... args)
    {
        const std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> fields{
            GfxCmdParam<Operation, I, P>::Encode(args)...
        };
        GfxCmdRecordWriter::Write<Record, Made*, typename GfxCmdParam<Operation, I, P>::Field...>(
            q, made, std::get<I>(fields)...);
        const std::tuple<const A&...> all{ args... };
        (GfxCmdWriteTail<GfxCmdParam<Operation, I, P> >(client, q, args, all, fields), ...);
    }

    /// Reads a making command's record as WriteMade wrote it: the client's
    /// object, and the fields of the arguments.
    template<GfxCmdRecord Record, class Made>
    static std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> ReadMade(ThreadedStreamBuffer& q, Made*& made)
    {
        const auto all = GfxCmdRecordReader::Read<Record>(
            q, (std::tuple<Made*, typename GfxCmdParam<Operation, I, P>::Field...>*)nullptr);
        made = std::get<0>(all);
        return std::tuple<typename GfxCmdParam<Operation, I, P>::Field...>{ std::get<I + 1>(all)... };
    }

    /// The worker's call of a making command: the answer goes into the client's object.
    template<class Made>
    static void ReplayMade(GfxDevice& device, Made* made, const Holds& holds)
    {
        if (made == nullptr || !holds.Present())
            return;
        if constexpr (GfxCmdMadeCalls<Operation>::value)
            GfxCmdMade<Operation>::Store(*made, GfxCmdMade<Operation>::Call(device, *made));
        else
            ReplayMadeWithReal(device, made, holds);
    }

private:
    template<size_t Index>
    using ParamAt = GfxCmdParam<Operation, Index, typename std::tuple_element<Index, std::tuple<P...> >::type>;
    /// The real argument of parameter Index, from its hold, or from the hold it
    /// is kept with.
    template<size_t Index>
    static decltype(auto) RealOf(const Holds& holds)
    {
        typedef ParamAt<Index> Traits;
        if constexpr (GfxCmdHeldWith<Traits>::value)
            return Traits::Real(holds.GfxCmdHold<Traits::kHeldWith, ParamAt<Traits::kHeldWith> >::held);
        else
            return Traits::Real(holds.GfxCmdHold<Index, Traits>::held);
    }

    template<class Made>
    static void ReplayMadeWithReal(GfxDevice& device, Made* made, const Holds& holds)
    {
        std::tuple<decltype(RealOf<I>(holds))...> real{ RealOf<I>(holds)... };
        GfxCmdMade<Operation>::Store(*made, CallWithReal(device, real));
    }

public:
    /// What the client's direct path does with the arguments after the call.
    template<class... A>
    static void ReleaseDirect(A&... args)
    {
        const std::tuple<A&...> all{ args... };
        (GfxCmdReleaseDirect<GfxCmdParam<Operation, I, P> >(args, all), ...);
    }

    /// The client calls the real device itself, unless an object the operation
    /// requires is missing (GfxCmdAnswer's answer then).
    template<class... A>
    static R CallDirect(GfxDevice& device, A&&... args)
    {
        if constexpr (GfxCmdHasDirectStep<Operation>::value)
            return GfxCmdDirectStep<Operation>::Call(device, std::forward<A>(args)...);
        else
            return CallDirectWithReal(device, std::forward<A>(args)...);
    }

private:
    template<class... A>
    static R CallDirectWithReal(GfxDevice& device, A&&... args)
    {
        if (!(GfxCmdDirectPresent<GfxCmdParam<Operation, I, P> >(args) && ...))
        {
            ReleaseDirect(args...);
            return GfxCmdAnswer<R>::Default();
        }
        const std::tuple<A&...> all{ args... };
        std::tuple<decltype(GfxCmdDirectArg<GfxCmdParam<Operation, I, P> >(std::forward<A>(args), all))...> real{
            GfxCmdDirectArg<GfxCmdParam<Operation, I, P> >(std::forward<A>(args), all)...
        };
        if constexpr (std::is_void<R>::value)
        {
            CallWithReal(device, real);
            ReleaseDirect(args...);
        }
        else
        {
            R answer = CallWithReal(device, real);
            ReleaseDirect(args...);
            return answer;
        }
    }

public:
    /// The worker's call: the real device gets the real objects of what the
    /// worker holds, unless an object it requires is missing; a returning
    /// command stores the answer where the record says.
    template<GfxCmdKind Kind>
    static void Replay(GfxDevice& device, const Fields<Kind>& fields, const Holds& holds)
    {
        (void)fields;
        if (!holds.Present())
        {
            if constexpr (GfxCmdKindReturns(Kind))
                if (R* result = std::get<sizeof...(P)>(fields))
                    *result = GfxCmdAnswer<R>::Default();
            return;
        }
        std::tuple<decltype(RealOf<I>(holds))...> real{ RealOf<I>(holds)... };
        if constexpr (GfxCmdKindReturns(Kind))
        {
            R answer = ReplayWithReal(device, real);
            if (R* result = std::get<sizeof...(P)>(fields))
                *result = answer;
        }
        else
            ReplayWithReal(device, real);
    }

private:
    /// Calls the operation with the real arguments, each an lvalue (an
    /// operation may take a reference to an object made for the call).
    template<class Real>
    static R CallWithReal(GfxDevice& device, Real& real)
    {
        return std::apply([&device](auto&... args) -> R { return (device.*Operation)(args...); }, real);
    }
    /// The worker's call: the row's replay step, when it has one.
    template<class Real>
    static R ReplayWithReal(GfxDevice& device, Real& real)
    {
        if constexpr (GfxCmdHasReplayStep<Operation>::value)
            return std::apply([&device](auto&... args) -> R { return GfxCmdReplayStep<Operation>::Call(device, args...); },
                              real);
        else
            return CallWithReal(device, real);
    }
};

/// A device operation with its command's records.
template<auto Operation>
using GfxCmdOperation = GfxCmdOperationOf<Operation, decltype(Operation),
                                          std::make_index_sequence<GfxCmdArity<decltype(Operation)>::value> >;

/// The size of an operation's arguments as one block.
template<auto Operation>
constexpr size_t GfxCmdBlockSize()
{
    typedef typename GfxCmdOperation<Operation>::template Fields<kGfxCmdKind_Async> Fields;
    return GfxCmdBlockLayoutOf<Fields>::kSize;
}
