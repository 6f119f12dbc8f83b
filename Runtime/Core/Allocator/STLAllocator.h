/*
 * Adapts the engine's labelled allocation functions to the interface of standard containers; it
 * holds no state, as label and alignment are part of the type.
 */
#pragma once

#include <cstddef>

#include "Runtime/Core/Allocator/MemoryMacros.h"

/// The standard-library allocator of the engine: every element block is
/// allocated and freed under label with the given alignment.
template<class T, MemLabelIdentifier label, int align>
class stl_allocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    // Needed explicitly, since the standard's default rebind cannot handle non-type template
    // parameters such as label and align.
    template<class U> struct rebind { typedef stl_allocator<U, label, align> other; };

    stl_allocator() noexcept {}
    template<class U> stl_allocator(const stl_allocator<U, label, align>&) noexcept {}

    T* allocate(size_t n, const void* /*hint*/ = nullptr)
    {
        return (T*)malloc_internal(n * sizeof(T), align, label, 0, __FILE__, __LINE__);
    }
    void deallocate(T* p, size_t /*n*/) { free_alloc_internal((void*)p, label); }

    size_t max_size() const noexcept { return (size_t)-1 / sizeof(T) / 2; }

    // Instances compare equal because any of them can free another's blocks, which lets containers
    // hand over storage when moved.
    template<class U> bool operator==(const stl_allocator<U, label, align>&) const noexcept { return true; }
    template<class U> bool operator!=(const stl_allocator<U, label, align>&) const noexcept { return false; }
};
