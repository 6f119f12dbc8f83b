#pragma once

// How the compute commands' arguments travel (GfxCommandArgs.h): the program
// cells the client hands out and frees, the constant-buffer cells made and
// freed, a constant-buffer update's entries and data, and a compute update's
// resource lists, each bounded by kMaxComputeResources.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/GfxDevice/threaded/GfxCmdBulkArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"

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
    class Owned : public GfxCmdScratchHold
    {
    public:
        template<class Fields>
        Owned(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, Field, const Fields& fields)
            : GfxCmdScratchHold(worker, true), m_Count(std::get<0>(fields))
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
            Hold(worker.ReadStreamedBlock(q, m_DataSize));
            m_Taken = GfxCmdTakesConstantBuffers("UpdateComputeConstantBuffers", m_Count);
        }
        bool IsTaken() const { return m_Taken; }
        void* Handles() const { return m_Handles; }
        size_t DataSize() const { return (size_t)m_DataSize; }
        const uint8_t* Data() const { return static_cast<const uint8_t*>(GfxCmdScratchHold::Data()); }
        const uint32_t* Sizes() const { return m_Sizes; }
        const uint32_t* Offsets() const { return m_Offsets; }
        const int* BindPoints() const { return m_BindPoints; }

    private:
        uint32_t m_Count;
        bool m_Taken = false;
        mutable void* m_Handles[kMaxComputeResources] = {};
        uint32_t m_Sizes[kMaxComputeResources] = {};
        uint32_t m_Offsets[kMaxComputeResources] = {};
        int m_BindPoints[kMaxComputeResources] = {};
        uint64_t m_DataSize = 0;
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

/// A compute program the client handed out: its cell travels, the real device
/// gets the program the worker stored in it.
struct GfxCmdComputeProgramArg
{
    typedef void* Field;
    static Field Encode(void* cell) { return cell; }
    static void* Real(Field cell) { return cell != nullptr ? static_cast<ComputeProgramCell*>(cell)->program : nullptr; }
};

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
