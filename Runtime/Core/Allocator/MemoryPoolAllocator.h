#pragma once

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryPool.h"

#include <cstddef>
#include <new>

/// The process-wide pool of blocks of one size, made on first use ("mempoolalloc",
/// 32768-byte bubbles, label PoolAlloc, alignment 16) and destroyed by the
/// run-time clean-up.
template<size_t kBlockSize>
struct SharedMemoryPool
{
    static MemoryPool& Get()
    {
        static MemoryPool* pool = Create();
        return *pool;
    }

private:
    static MemoryPool* Create()
    {
        MemoryPool* pool = new (kMemPoolAlloc, 16, __FILE__, __LINE__)
            MemoryPool(true, "mempoolalloc", (int)kBlockSize, 32768, kMemPoolAlloc, 16);
        MemoryPool::RegisterStaticMemoryPool(pool);
        return pool;
    }
};

/// A standard-library allocator for node-based containers: single elements come
/// from the shared pool for their size, larger requests from label PoolAlloc.
template<class T>
class memory_pool
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    template<class U> struct rebind { typedef memory_pool<U> other; };

    memory_pool() noexcept {}
    template<class U> memory_pool(const memory_pool<U>&) noexcept {}

    T* allocate(size_t n)
    {
        if (n == 1)
            return static_cast<T*>(SharedMemoryPool<sizeof(T)>::Get().Allocate());
        return static_cast<T*>(malloc_internal(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemPoolAlloc, 0, __FILE__, __LINE__));
    }

    void deallocate(T* p, size_t n)
    {
        if (n == 1)
            SharedMemoryPool<sizeof(T)>::Get().Deallocate(p);
        else
            free_alloc_internal(p, kMemPoolAlloc);
    }

    template<class U> bool operator==(const memory_pool<U>&) const noexcept { return true; }
    template<class U> bool operator!=(const memory_pool<U>&) const noexcept { return false; }
};
