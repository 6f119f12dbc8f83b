#pragma once

// Fixed-capacity arrays inside records (a muscle array, the goals of a pose)
// seen as containers by the transfer kinds. Their stored form is a
// "staticvector" whose count is always written as the capacity; a blob image
// holds the elements in place, as the record does.

#include <cstdint>
#include <type_traits>

#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/StreamedElementSize.h"

template<bool kSwap>
class StreamedBinaryRead;

namespace kinetra
{
template<class TransferFunction>
struct IsStreamedRead : std::false_type {};
template<bool kSwap>
struct IsStreamedRead<StreamedBinaryRead<kSwap> > : std::true_type {};

/// capacity elements of T at data, where the record keeps them in place. A
/// stored count above the capacity reads the leading capacity elements; the
/// rest are read into a scratch element, so the reader stays on its fields.
template<class T>
class StaticArrayTransfer
{
public:
    typedef T value_type;

    class iterator
    {
    public:
        iterator(StaticArrayTransfer* owner, uint32_t index) : m_Owner(owner), m_Index(index) {}
        T& operator*() const { return m_Owner->At(m_Index); }
        T* operator->() const { return &m_Owner->At(m_Index); }
        iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Index == other.m_Index; }
        bool operator!=(const iterator& other) const { return m_Index != other.m_Index; }

    private:
        StaticArrayTransfer* m_Owner;
        uint32_t m_Index;
    };

    StaticArrayTransfer(T* data, uint32_t capacity) : m_Data(data), m_Capacity(capacity), m_Size(capacity) {}

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, m_Size); }
    /// Reads nothing into the array; the elements keep their values.
    void clear() { m_Size = 0; }
    /// A stored count up to the capacity reads that many leading elements (the
    /// rest keep their values); the elements of a larger count past the
    /// capacity are read and dropped.
    void resize(uint32_t count) { m_Size = count; }

    /// The streamed readers: the count, checked as container counts are
    /// against the smallest stored size of an element (measured from its
    /// layout when its traits state none), then every stored element.
    template<class TransferFunction>
    void ReadStreamed(TransferFunction& transfer)
    {
        const int32_t count = transfer.ReadCheckedCount(GetMinimumStreamedElementSize<T>(transfer.GetFlags()));
        for (int32_t i = 0; i < count; ++i)
            transfer.Transfer(At((uint32_t)i), "data");
    }

private:
    T& At(uint32_t index) { return index < m_Capacity ? m_Data[index] : m_Discard; }

    T* m_Data;
    uint32_t m_Capacity;
    uint32_t m_Size;
    T m_Discard;
};

/// A fixed array field of capacity elements.
template<class T, class TransferFunction>
void TransferStaticArray(TransferFunction& transfer, const char* name, T* data, uint32_t capacity)
{
    if constexpr (IsBlobTransfer<TransferFunction>::value)
    {
        for (uint32_t i = 0; i < capacity; ++i)
            transfer.Transfer(data[i], "data");
    }
    else
    {
        StaticArrayTransfer<T> array(data, capacity);
        transfer.Transfer(array, name);
    }
}
}

template<class T>
struct SerializeTraits<kinetra::StaticArrayTransfer<T> >
{
    typedef kinetra::StaticArrayTransfer<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "staticvector"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        if constexpr (kinetra::IsStreamedRead<TransferFunction>::value)
            data.ReadStreamed(transfer);
        else
            transfer.TransferSTLStyleArray(data);
    }
    static void ResizeSTLStyleArray(value_type& data, int count, MemLabelIdentifier)
    {
        data.resize(count > 0 ? (uint32_t)count : 0u);
    }
};
