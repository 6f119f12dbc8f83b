#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/StreamedElementSize.h"
#include "Runtime/Serialize/TransferFunctions/StreamedRecordRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

/// Reads fields straight from a block-cached stream laid out by the classes'
/// own Transfer (the stored layout equals the current one). kSwap: the stream
/// is big-endian and every value of 2, 4 or 8 bytes is reversed.
///
/// The caller sets the flags and the memory label, starts the cached reader on
/// the data, runs the transfer and ends the reader: a read past the data is
/// caught by the reader, which yields zero bytes from then on.
template<bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return kSwap; }
    static constexpr bool NeedsTypeTree() { return false; }

    StreamedBinaryRead() : m_MemLabel(kMemDefault) {}

    CachedReader& GetCachedReader() { return m_Cache; }
    /// The label under which containers that own no storage yet allocate.
    void SetMemoryLabel(MemLabelIdentifier label) { m_MemLabel = label; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }

    /// A basic value: its bytes; a class: its own Transfer (a declared record:
    /// see ReadRecord).
    template<class T>
    void Transfer(T& data, const char* /*name*/, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        TransferValue(data);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same<T, bool>::value)
        {
            uint8_t byte;
            m_Cache.ReadValue(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.ReadValue(data);
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    /// A signed 32-bit count, then the elements. A count that is negative, or
    /// whose elements at their smallest (GetMinimumStreamedElementSize) cannot
    /// fit the readable range, leaves the container empty.
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        typedef typename T::value_type Element;
        const int32_t count = ReadCount();
        if (!CheckCount(count, GetMinimumStreamedElementSize<Element>(GetFlags())))
        {
            data.clear();
            return;
        }
        SerializeTraits<T>::ResizeSTLStyleArray(data, count, m_MemLabel);
        if constexpr (!kSwap && SerializeTraits<Element>::AllowTransferOptimization())
        {
            // One raw read of the whole block of elements.
            if (!data.empty())
                m_Cache.Read(&*data.begin(), data.size() * sizeof(Element));
        }
        else
        {
            for (auto it = data.begin(); it != data.end(); ++it)
                TransferValue(*it);
        }
    }

    /// A count, then that many pairs (key, then value), inserted into the emptied map.
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        typedef std::pair<typename T::key_type, typename T::mapped_type> Pair;
        const int32_t count = ReadCount();
        data.clear();
        if (!CheckCount(count, GetMinimumStreamedElementSize<Pair>(GetFlags())))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            Pair pair;
            SerializeTraits<Pair>::Transfer(pair, *this);
            data.insert(std::move(pair));
        }
    }

    /// The unsigned byte count of the raw data that follows (0 when it cannot fit the readable range).
    void TransferTypeless(unsigned* byteSize, const char* /*name*/, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        uint32_t size;
        TransferBasicData(size);
        if (!m_Cache.FitsInReadableRange(size))
        {
            m_Cache.OutOfBoundsError(m_Cache.GetPosition(), size);
            size = 0;
        }
        *byteSize = size;
    }

    /// The raw bytes into data (skipped when data is null), then alignment; nothing for 0 bytes.
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        if (byteSize == 0)
            return;
        if (data != nullptr)
            m_Cache.Read(data, byteSize);
        else
            m_Cache.Skip(byteSize);
        Align();
    }

    /// The StreamingInfo, then alignment; data and size are not used.
    void TransferResourceImage(ActiveResourceImage /*image*/, const char* name, StreamingInfo& info, void* /*data*/,
                               unsigned /*size*/)
    {
        Transfer(info, name);
        Align();
    }

    void Align() { m_Cache.Align4Read(); }

    /// A signed 32-bit element count for elements of at least minimumElementSize
    /// bytes, checked as container counts are: a count that is negative or
    /// cannot fit the readable range is reported once and read as 0.
    int32_t ReadCheckedCount(size_t minimumElementSize)
    {
        const int32_t count = ReadCount();
        return CheckCount(count, minimumElementSize) ? count : 0;
    }

    /// Raw bytes, never swapped.
    void ReadDirect(void* data, int byteSize)
    {
        if (byteSize > 0)
            m_Cache.Read(data, (size_t)byteSize);
    }

    /// A field of a record being read by StreamedRecordRead that lies past the
    /// record's stated size, at offset from the record's start. The cursor stands
    /// at the record's start plus resume (at first the stated size, then where
    /// the last such field ended); copy holds the record's first statedSize
    /// bytes. Returns where the field ends, the next field's resume.
    template<class T>
    __attribute__((noinline)) size_t ReadRecordOverflow(T& data, const uint8_t* copy, size_t statedSize, size_t offset,
                                                        size_t resume)
    {
        if (offset < resume)
        {
            // A field that straddles the stated size: back to its start, which
            // the window still shows when the record was read inside it.
            const size_t back = resume - offset;
            uint8_t* cursor = m_Cache.GetInlineCursor();
            if ((size_t)(cursor - m_Cache.GetCacheStart()) < back)
            {
                // The record came from two blocks: its copy gives the field's first bytes.
                uint8_t bytes[sizeof(T)];
                const size_t head = statedSize - offset;
                memcpy(bytes, copy + offset, head);
                m_Cache.Read(bytes + head, sizeof(T) - head);
                StreamedReadDetail::DecodeBasicValue<kSwap>(data, bytes);
                return offset + sizeof(T);
            }
            m_Cache.SetCursor(cursor - back);
        }
        TransferBasicData(data);
        return offset + sizeof(T);
    }

private:
    template<class T>
    void TransferValue(T& data)
    {
        if constexpr (StreamedReadDetail::ReadsAsRecord<T>::value)
            ReadRecord(data);
        else
            SerializeTraits<T>::Transfer(data, *this);
    }

    /// A declared record is checked with one bounds test and its fields are
    /// read by StreamedRecordRead: from the window when it (or, for a record
    /// that starts at the window's end, the next block's) holds the stated
    /// size; from a copy when the record runs into the next block but lies
    /// inside the readable range (CachedReader::ReadAcrossBlockEnd, which reads
    /// what field-by-field reading reads; StepAcrossBlockEnd for a source over
    /// one run of memory). The copy is taken only for a type
    /// that has read within its stated size before: one that reads past it
    /// gets what field-by-field reading gives only while its whole record is
    /// in the window. Anything else: field by field.
    template<class T>
    void ReadRecord(T& data)
    {
        constexpr size_t kSize = GetMinimumStreamedSize<T>();
        static_assert(kSize > 0, "a record states its streamed size");
        static std::atomic<bool> s_ReadWithinItsSize(false);
        uint8_t* cursor = m_Cache.GetInlineCursor();
        uint8_t* end = m_Cache.GetInlineEnd();
        // A record that starts where the window ends starts in the next block.
        if (cursor == end && m_Cache.EnterNextBlock(kSize))
        {
            cursor = m_Cache.GetInlineCursor();
            end = m_Cache.GetInlineEnd();
        }
        if (cursor <= end && kSize <= (size_t)(end - cursor))
        {
            // A copy whose address goes nowhere else, so that no store to the
            // record's fields can change it.
            uint8_t staged[kSize];
            memcpy(staged, cursor, kSize);
            m_Cache.SetCursor(cursor + kSize);
            StreamedRecordRead<StreamedBinaryRead, kSize> record(*this, staged);
            record.ReadFields(data);
            if (!record.Overflowed() && !s_ReadWithinItsSize.load(std::memory_order_relaxed))
                s_ReadWithinItsSize.store(true, std::memory_order_relaxed);
            return;
        }
        if (s_ReadWithinItsSize.load(std::memory_order_relaxed))
        {
            // The two ways of making the copy across a block's end meet in one
            // read of the fields: with a copy of the record's Transfer for each
            // (and the window's), the link-time optimiser kept it out of line,
            // its offsets no longer constants, and a record took three times
            // as long.
            uint8_t staged[kSize];
            bool copied = true;
            // From a source over one run of memory the record is one copy of
            // its size from the run, the block change apart from it.
            if (const uint8_t* run = m_Cache.StepAcrossBlockEnd(kSize))
            {
                memcpy(staged, run, kSize);
            }
            else
            {
                uint8_t copy[kSize];
                copied = m_Cache.ReadAcrossBlockEnd(copy, kSize);
                if (copied)
                    memcpy(staged, copy, kSize);
            }
            if (copied)
            {
                StreamedRecordRead<StreamedBinaryRead, kSize> record(*this, staged);
                record.ReadFields(data);
                return;
            }
        }
        SerializeTraits<T>::Transfer(data, *this);
    }

    int32_t ReadCount()
    {
        int32_t count;
        TransferBasicData(count);
        return count;
    }

    // A container is resized only for a count whose elements, at their smallest,
    // fit the rest of the readable range; any other count is an out-of-bounds read.
    bool CheckCount(int32_t count, size_t minimumElementSize)
    {
        const size_t needed = (size_t)(uint32_t)count * minimumElementSize;
        if (count >= 0 && m_Cache.FitsInReadableRange(needed))
            return true;
        m_Cache.OutOfBoundsError(m_Cache.GetPosition(), needed);
        return false;
    }

    CachedReader m_Cache;
    MemLabelIdentifier m_MemLabel;
};
