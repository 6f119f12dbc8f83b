#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

namespace StreamedReadDetail
{
/// Whether a type's traits declare it a record (ReadsAsRecord()): a class made
/// only of basic values and nested records, whose Transfer is a template over
/// the transfer kind, visits the same fields whatever their values, and whose
/// stated streamed size (MinimumStreamedSize) is the bytes those fields take.
template<class T, class = void>
struct ReadsAsRecord : std::false_type
{
};
template<class T>
struct ReadsAsRecord<T, std::void_t<decltype(SerializeTraits<T>::ReadsAsRecord())> >
    : std::integral_constant<bool, SerializeTraits<T>::ReadsAsRecord()>
{
};

/// A basic value from its stored bytes: a bool is any non-zero byte; kSwap
/// reverses values of 2, 4 and 8 bytes.
template<bool kSwap, class T>
inline void DecodeBasicValue(T& data, const uint8_t* bytes)
{
    if constexpr (std::is_same<T, bool>::value)
    {
        data = bytes[0] != 0;
    }
    else if constexpr (kSwap)
    {
        T read;
        memcpy(&read, bytes, sizeof(T));
        SwapEndianBytes(read);
        data = read;
    }
    else
    {
        // A byte copy: copies of neighbouring fields can be merged into wider ones.
        memcpy(&data, bytes, sizeof(T));
    }
}
}

/// Reads the fields of one record from a copy of its stated size (kSize bytes)
/// that the stream's reader made after one bounds test. Every field moves the
/// offset by its size, so each field's test compares two constants once the
/// record's Transfer is inlined, and the compiler drops it; a copy that no
/// other pointer can reach lets it merge the moves of neighbouring fields into
/// wider ones. A field past the stated size (a
/// record that reads more than it states) is handed to the stream's reader
/// (Outer::ReadRecordOverflow) with its offset from the record's start, so
/// that what every read yields stays what field-by-field reading gives.
template<class Outer, size_t kSize>
class StreamedRecordRead
{
public:
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return Outer::IsSwapping(); }
    static constexpr bool NeedsTypeTree() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }

    StreamedRecordRead(Outer& outer, const uint8_t* bytes)
        : m_Outer(outer), m_Bytes(bytes), m_Offset(0), m_Resume(kSize)
    {
    }

    /// Reads data's fields. Everything the record's Transfer calls is inlined
    /// here (the reads past the stated size stay calls): the offsets become
    /// constants only then.
    template<class T>
    __attribute__((always_inline, flatten)) inline void ReadFields(T& data)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    /// Whether a field lay past the stated size.
    bool Overflowed() const { return m_Resume != kSize; }

    TransferInstructionFlags GetFlags() const { return m_Outer.GetFlags(); }
    void* GetUserData() const { return m_Outer.GetUserData(); }
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

    template<class T>
    void Transfer(T& data, const char* /*name*/, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        static_assert(std::is_arithmetic<T>::value || StreamedReadDetail::ReadsAsRecord<T>::value,
                      "a record holds only basic values and records");
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        const size_t offset = m_Offset;
        m_Offset = offset + sizeof(T);
        if (offset + sizeof(T) > kSize)
        {
            m_Resume = m_Outer.ReadRecordOverflow(data, m_Bytes, kSize, offset, m_Resume);
        }
        else
        {
            StreamedReadDetail::DecodeBasicValue<Outer::IsSwapping()>(data, m_Bytes + offset);
        }
    }

private:
    Outer& m_Outer;
    const uint8_t* m_Bytes;
    size_t m_Offset;
    /// Where the next field past the stated size starts reading (see ReadRecordOverflow).
    size_t m_Resume;
};
