#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"

/// The engine's growable array. Its data is allocated, reallocated and freed under
/// its memory label with the element alignment align. Plain (trivially copyable)
/// elements are moved with memory copies; other elements (counted strings, for
/// instance) are copy- and move-constructed and destroyed like a std::vector's.
/// Memory lent by someone else (assign_external) is never freed or resized in
/// place: the first growth copies the elements into memory of the array's own.
/// When growth fails (out of memory, already reported by the memory manager) the
/// array is left as it was and the operation that needed the room does nothing;
/// only push_back_construct, which must return an element, stops the process.
template<class T, size_t align = alignof(T)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    /// An empty array of the label. A count is no label: dynamic_array<T>(n)
    /// does not compile (dynamic_array<T>(n, value) makes n elements); a label
    /// held in an integer is passed as MemLabel(label).
    explicit dynamic_array(MemLabel label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}

    dynamic_array(size_t size, const T& value, MemLabelIdentifier label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
        resize_initialized(size, value);
    }

    dynamic_array(const dynamic_array& other)
        : m_Data(nullptr), m_Label(other.m_Label), m_Size(0), m_Capacity(0)
    {
        assign(other.begin(), other.end());
    }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array() { deallocate(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            deallocate();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    /// Replaces the elements with copies of [first, last).
    void assign(const T* first, const T* last)
    {
        const size_t count = (size_t)(last - first);
        destroy_range(0, m_Size);
        m_Size = 0;
        if (count > capacity() && !grow(count))
            return;
        if constexpr (kPlain)
        {
            if (count)
                memcpy((void*)m_Data, (const void*)first, count * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
                new (m_Data + i) T(first[i]);
        }
        m_Size = count;
    }

    /// Lends size elements of external memory to the array; it never frees them.
    void assign_external(T* data, size_t size)
    {
        deallocate();
        m_Data = data;
        m_Size = size;
        m_Capacity = size | kExternalBit;
    }

    void push_back(const T& value)
    {
        T copy = value; // value may live in the array
        if (m_Size + 1 > capacity() && !grow(capacity() == 0 ? 1 : capacity() * 2))
            return;
        new (m_Data + m_Size++) T(std::move(copy)); // the slot is raw storage: construct, never assign
    }

    /// Appends a default-initialised element and returns it.
    T& push_back_construct()
    {
        if (m_Size + 1 > capacity() && !grow(capacity() == 0 ? 1 : capacity() * 2))
        {
            fputs("dynamic_array: out of memory while appending an element\n", stderr);
            abort();
        }
        T* element = m_Data + m_Size++;
        new (element) T;
        return *element;
    }

    void pop_back()
    {
        if (m_Size)
        {
            --m_Size;
            destroy_range(m_Size, m_Size + 1);
        }
    }

    /// Inserts [first, last) (not a range of this array) before position; returns the
    /// first inserted element (null when the array could not grow).
    T* insert(T* position, const T* first, const T* last)
    {
        const size_t index = (size_t)(position - m_Data);
        const size_t count = (size_t)(last - first);
        const size_t newSize = m_Size + count;
        if (newSize > capacity())
        {
            const size_t doubled = capacity() * 2;
            if (!grow(doubled > newSize ? doubled : newSize))
                return nullptr;
        }
        if (count)
        {
            if constexpr (kPlain)
            {
                memmove((void*)(m_Data + index + count), (const void*)(m_Data + index), (m_Size - index) * sizeof(T));
                memcpy((void*)(m_Data + index), (const void*)first, count * sizeof(T));
            }
            else
            {
                for (size_t i = m_Size; i-- > index;)
                {
                    new (m_Data + i + count) T(std::move(m_Data[i]));
                    m_Data[i].~T();
                }
                for (size_t i = 0; i < count; ++i)
                    new (m_Data + index + i) T(first[i]);
            }
        }
        m_Size = newSize;
        return m_Data + index;
    }

    T* insert(T* position, const T& value)
    {
        const T copy = value; // value may live in the array
        return insert(position, &copy, &copy + 1);
    }

    /// Removes [first, last), moving the later elements down.
    T* erase(T* first, T* last)
    {
        const size_t count = (size_t)(last - first);
        if (count == 0)
            return first;
        if constexpr (kPlain)
            memmove((void*)first, (const void*)last, (size_t)(end() - last) * sizeof(T));
        else
        {
            for (T* to = first; to + count != end(); ++to)
                *to = std::move(to[count]);
            destroy_range(m_Size - count, m_Size);
        }
        m_Size -= count;
        return first;
    }

    T* erase(T* position) { return erase(position, position + 1); }

    /// Resizes to n; new elements are copies of value. When n exceeds the capacity it
    /// becomes max(n, 2 * capacity) with grow set, else exactly n.
    void resize_initialized(size_t n, const T& initValue = T(), bool grow = false)
    {
        const T value = initValue; // initValue may live in the array
        if (n > capacity())
        {
            const size_t doubled = capacity() * 2;
            if (!this->grow(grow && doubled > n ? doubled : n))
                return;
        }
        for (size_t i = m_Size; i < n; ++i)
            new (m_Data + i) T(value); // raw storage: construct, never assign
        destroy_range(n, m_Size);
        m_Size = n;
    }

    /// Resizes to n; new plain elements are left uninitialised (others are
    /// default-constructed).
    void resize_uninitialized(size_t n)
    {
        if (n > capacity() && !grow(n))
            return;
        if constexpr (!kPlain)
        {
            for (size_t i = m_Size; i < n; ++i)
                new (m_Data + i) T();
        }
        destroy_range(n, m_Size);
        m_Size = n;
    }

    /// Makes the capacity at least n; the size is unchanged.
    void reserve(size_t n)
    {
        if (n > capacity())
            grow(n);
    }

    void clear()
    {
        destroy_range(0, m_Size);
        m_Size = 0;
    }

    /// Frees the data (when owned) and empties the array.
    void clear_dealloc()
    {
        deallocate();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    size_t size() const { return m_Size; }
    size_t capacity() const { return (size_t)(m_Capacity & ~kExternalBit); }
    bool empty() const { return m_Size == 0; }
    /// False while the data is memory lent to the array.
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    void set_memory_label(MemLabelIdentifier label) { m_Label = label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& front() const { return m_Data[0]; }
    const T& back() const { return m_Data[m_Size - 1]; }

private:
    static const uint64_t kExternalBit = (uint64_t)1 << 63;
    static constexpr bool kPlain = std::is_trivially_copyable<T>::value;

    // Destroys the elements [first, last) of the array's own memory (lent
    // memory holds plain values that the lender owns).
    void destroy_range(size_t first, size_t last)
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
        {
            if (owns_data())
                for (size_t i = first; i < last; ++i)
                    m_Data[i].~T();
        }
    }

    // Changes the capacity to newCapacity; false (array unchanged) when memory cannot be had.
    bool grow(size_t newCapacity)
    {
        if (newCapacity > (SIZE_MAX >> 1) / sizeof(T))
            return false;
        T* data;
        if constexpr (!kPlain)
        {
            // Elements that cannot be copied as bytes move one by one.
            data = (T*)malloc_internal(newCapacity * sizeof(T), align, m_Label, 0, __FILE__, __LINE__);
            if (data == nullptr)
                return false;
            for (size_t i = 0; i < m_Size; ++i)
            {
                if (owns_data())
                {
                    new (data + i) T(std::move(m_Data[i]));
                    m_Data[i].~T();
                }
                else
                    new (data + i) T(m_Data[i]); // lent elements stay the lender's
            }
            if (owns_data() && m_Data)
                free_alloc_internal(m_Data, m_Label);
        }
        else if (owns_data())
        {
            data = (T*)realloc_internal(m_Data, newCapacity * sizeof(T), (int)align, m_Label, 0, __FILE__, __LINE__);
            if (data == nullptr)
                return false;
        }
        else
        {
            data = (T*)malloc_internal(newCapacity * sizeof(T), align, m_Label, 0, __FILE__, __LINE__);
            if (data == nullptr)
                return false;
            if (m_Size)
                memcpy((void*)data, (const void*)m_Data, m_Size * sizeof(T));
        }
        m_Data = data;
        m_Capacity = newCapacity;
        return true;
    }

    void deallocate()
    {
        destroy_range(0, m_Size);
        if (owns_data() && m_Data)
            free_alloc_internal(m_Data, m_Label);
    }

    T* m_Data;
    MemLabelIdentifier m_Label;
    uint64_t m_Size;
    uint64_t m_Capacity;
};
