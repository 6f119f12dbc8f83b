#pragma once

// The records of generated commands (GfxCommandArgs.h): the kinds and record
// forms of the table's rows, the layout of a block record, the writer and the
// reader of a record's fields, and the helpers of a row's keeps and then cells.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"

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
