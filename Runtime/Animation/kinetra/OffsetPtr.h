#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"

namespace kinetra
{
/// A self-relative pointer: the signed distance in bytes from this field to its
/// target, 0 for null. It stays valid only while it moves together with its
/// target, so a record holding one is never copied on its own.
template<class T>
class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() : m_Offset(0) {}
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    OffsetPtr& operator=(T* target)
    {
        // The distance of the two addresses as integers: a pointer difference
        // would let the compiler take a freshly allocated target for memory
        // nothing reaches and drop what was written into it.
        m_Offset = target != nullptr ? (int64_t)(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(this)) : 0;
        return *this;
    }

    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }

    /// The target; never null, so callers test IsNull first.
    T* Get() const
    {
        assert(m_Offset != 0 && "dereferencing a null relative pointer");
        // Through the address as an integer: the target lies outside this
        // object, which the optimiser's object-size tracking would otherwise
        // take for an out-of-bounds access.
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(this) + (uintptr_t)m_Offset);
    }
    /// The target, or null for a null pointer.
    T* GetOrNull() const { return m_Offset != 0 ? Get() : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset;
};

/// Whether a transfer kind writes or measures the relocatable image.
template<class TransferFunction>
struct IsBlobTransfer : std::false_type {};
template<>
struct IsBlobTransfer<BlobWrite> : std::true_type {};
template<>
struct IsBlobTransfer<BlobSize> : std::true_type {};

/// The allocator a reading transfer builds records from (its user data).
template<class TransferFunction>
memory::Allocator* GetTransferAllocator(TransferFunction& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

/// A relative array seen as a container by the transfer kinds: its elements,
/// count and, for readers, the allocator that makes room for stored elements
/// (count x element size at the element's alignment, zero-filled).
template<class T>
class OffsetPtrArrayTransfer
{
public:
    typedef T value_type;
    typedef T* iterator;

    OffsetPtrArrayTransfer(OffsetPtr<T>& data, uint32_t& size, memory::Allocator* allocator)
        : m_Data(data), m_Size(size), m_Allocator(allocator) {}

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    T* begin() { return m_Size != 0 ? m_Data.Get() : nullptr; }
    T* end() { return begin() + m_Size; }
    /// Forgets the elements (they stay with the allocator).
    void clear()
    {
        m_Data = nullptr;
        m_Size = 0;
    }
    /// New storage of exactly count default elements.
    void resize(uint32_t count)
    {
        if (count == 0 || m_Allocator == nullptr)
        {
            assert((count == 0 || m_Allocator != nullptr) && "reading a relative array needs an allocator");
            clear();
            return;
        }
        T* elements = static_cast<T*>(m_Allocator->Allocate((uint64_t)count * sizeof(T), alignof(T)));
        if (elements == nullptr)
        {
            // Nothing is read into memory that could not be had: the array stays empty.
            clear();
            return;
        }
        std::memset(static_cast<void*>(elements), 0, (size_t)count * sizeof(T));
        for (uint32_t i = 0; i < count; ++i)
            new (&elements[i]) T();
        m_Data = elements;
        m_Size = count;
    }

private:
    OffsetPtr<T>& m_Data;
    uint32_t& m_Size;
    memory::Allocator* m_Allocator;
};

/// A relative array field. The blob image holds the count (unless another
/// array's count serves it, see withCount) then the pointer; the serialized
/// forms hold a "vector" whose "Array" size is the count.
template<class T, class TransferFunction>
void TransferOffsetPtrArray(TransferFunction& transfer, const char* name, uint32_t& count, OffsetPtr<T>& data,
                            bool withCount = true)
{
    if constexpr (IsBlobTransfer<TransferFunction>::value)
    {
        if (withCount)
            transfer.Transfer(count, "count");
    }
    OffsetPtrArrayTransfer<T> array(data, count, GetTransferAllocator(transfer));
    transfer.Transfer(array, name);
}

/// Sets a relative pointer field from the transfer of a record pointer.
template<class T, class TransferFunction>
void TransferOffsetPtrTarget(TransferFunction& transfer, OffsetPtr<T>& data)
{
    if constexpr (IsBlobTransfer<TransferFunction>::value)
    {
        transfer.TransferOffsetPtr(data.GetOrNull());
    }
    else if constexpr (TransferFunction::IsReading())
    {
        if (data.IsNull())
        {
            memory::Allocator* allocator = GetTransferAllocator(transfer);
            assert(allocator != nullptr && "reading a relative pointer needs an allocator");
            if (allocator == nullptr)
                return;
            T* target = allocator->template Construct<T>();
            if (target == nullptr)
                return;
            data = target;
        }
        transfer.Transfer(*data.Get(), "data");
    }
    else
    {
        if (data.IsNull())
        {
            T target;
            transfer.Transfer(target, "data");
        }
        else
        {
            transfer.Transfer(*data.Get(), "data");
        }
    }
}
}

template<class T>
struct SerializeTraits<kinetra::OffsetPtr<T> >
{
    typedef kinetra::OffsetPtr<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "OffsetPtr"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        kinetra::TransferOffsetPtrTarget(transfer, data);
    }
};

template<class T>
struct SerializeTraits<kinetra::OffsetPtrArrayTransfer<T> >
{
    typedef kinetra::OffsetPtrArrayTransfer<T> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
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
