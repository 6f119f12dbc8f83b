#pragma once

// Fixed-capacity arrays inside records (a muscle array, the goals of a pose)
// seen as containers by the transfer kinds. Their stored form is a
// "staticvector" whose count is always written as the capacity.

#include <cstdint>

#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

namespace kinetra
{
/// count elements of T at data, where the record keeps them in place.
template<class T>
class StaticArrayTransfer
{
public:
    typedef T value_type;
    typedef T* iterator;

    StaticArrayTransfer(T* data, uint32_t capacity) : m_Data(data), m_Capacity(capacity), m_Size(capacity) {}

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    /// Reads nothing into the array; the elements keep their values.
    void clear() { m_Size = 0; }
    /// A stored count up to the capacity reads that many leading elements (the
    /// rest keep their values). A larger count does not fit: the size stays,
    /// so the type-tree reader skips the stored array.
    void resize(uint32_t count)
    {
        if (count <= m_Capacity)
            m_Size = count;
    }

private:
    T* m_Data;
    uint32_t m_Capacity;
    uint32_t m_Size;
};

/// A fixed array field of capacity elements.
template<class T, class TransferFunction>
void TransferStaticArray(TransferFunction& transfer, const char* name, T* data, uint32_t capacity)
{
    StaticArrayTransfer<T> array(data, capacity);
    transfer.Transfer(array, name);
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
        transfer.TransferSTLStyleArray(data);
    }
    static void ResizeSTLStyleArray(value_type& data, int count, MemLabelIdentifier)
    {
        data.resize(count > 0 ? (uint32_t)count : 0u);
    }
};
