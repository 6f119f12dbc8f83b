#pragma once

// How payloads of their own size travel with a generated command
// (GfxCommandArgs.h): a field in the record and a part after it, which the
// worker holds through the call (names, optional structures, property sheets,
// items and records sized by another argument, a draw's streams, a program's
// source, a shader set's programs and values).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"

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
