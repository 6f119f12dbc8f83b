#pragma once

// The instance-ID map: instance ID to live object, a sparsehash dense_hash_map
// with empty key -1 and deleted key -2 whose buckets are allocated under label
// STL. Include only where the map is walked or benchmarked.

#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>

#include <cstddef>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"

class Object;

/// Robert Jenkins' 32-bit integer hash of an instance ID.
struct InstanceIDHashFunctor
{
    size_t operator()(int instanceID) const
    {
        uint32_t a = (uint32_t)instanceID;
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

/// The allocator of the map's buckets (label STL), with the full allocator
/// interface that sparsehash expects.
template<class T>
class InstanceIDMapAllocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template<class U> struct rebind { typedef InstanceIDMapAllocator<U> other; };

    InstanceIDMapAllocator() {}
    template<class U> InstanceIDMapAllocator(const InstanceIDMapAllocator<U>&) {}

    pointer allocate(size_type n, const void* = nullptr)
    {
        return static_cast<pointer>(malloc_internal(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemSTL, 0,
                                                    __FILE__, __LINE__));
    }
    void deallocate(pointer p, size_type) { free_alloc_internal(p, kMemSTL); }
    size_type max_size() const { return size_type(-1) / sizeof(T); }
    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }
    pointer address(reference value) const { return &value; }
    const_pointer address(const_reference value) const { return &value; }
    template<class U> bool operator==(const InstanceIDMapAllocator<U>&) const { return true; }
    template<class U> bool operator!=(const InstanceIDMapAllocator<U>&) const { return false; }
};

typedef google::dense_hash_map<int, Object*, InstanceIDHashFunctor, std::equal_to<int>,
                               InstanceIDMapAllocator<std::pair<const int, Object*> > >
    InstanceIdToObjectPtrHashMapBase;

class InstanceIdToObjectPtrHashMap : public InstanceIdToObjectPtrHashMapBase
{
public:
    static constexpr int kEmptyKey = -1;
    static constexpr int kDeletedKey = -2;
    static constexpr size_t kInitialBucketCount = 131072;

    /// kInitialBucketCount buckets, so that loading large scenes does not rehash.
    /// The table keeps at most half of its buckets filled, so it is sized for
    /// just under half as many items.
    InstanceIdToObjectPtrHashMap() : InstanceIdToObjectPtrHashMapBase(kInitialBucketCount / 2 - 1)
    {
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
    }

    /// The map's two reserved keys can name no object.
    static bool IsReservedKey(int instanceID) { return instanceID == kEmptyKey || instanceID == kDeletedKey; }
};
