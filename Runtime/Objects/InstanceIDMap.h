#pragma once

// The instance-ID map: instance ID to live object, a sparsehash dense_hash_map
// with empty key -1 and deleted key -2 whose buckets are allocated under label
// STL. Include only where the map is walked or benchmarked.

#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Allocator/STLAllocator.h"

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

typedef google::dense_hash_map<int, Object*, InstanceIDHashFunctor, std::equal_to<int>,
                               stl_allocator<std::pair<const int, Object*>, kMemSTL, 16> >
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

    /// Starts loading the bucket that a look-up of instanceID reads first,
    /// without waiting for it (the table's first probe: hash & (buckets - 1)).
    /// The map's buckets are far apart in memory for IDs next to each other.
    void PrefetchLookUp(int instanceID) const
    {
        const size_t bucket = InstanceIDHashFunctor()(instanceID) & (bucket_count() - 1);
        __builtin_prefetch(&*begin(bucket));
    }
};

/// Calls visit(instanceID, object) for every entry of map that holds an
/// object, in map order, until visit returns false. The map's order is its
/// hash order, so each object read is a cache miss of its own: the object 16
/// entries ahead is asked for first, so that the misses overlap.
template<class Visit>
void ForEachMappedObject(const InstanceIdToObjectPtrHashMap& map, Visit visit)
{
    const int kAhead = 16;
    const InstanceIdToObjectPtrHashMap::const_iterator end = map.end();
    InstanceIdToObjectPtrHashMap::const_iterator ahead = map.begin();
    for (int i = 0; i < kAhead && ahead != end; ++i, ++ahead)
        __builtin_prefetch(ahead->second);
    for (InstanceIdToObjectPtrHashMap::const_iterator it = map.begin(); it != end; ++it)
    {
        if (ahead != end)
        {
            __builtin_prefetch(ahead->second);
            ++ahead;
        }
        if (it->second != nullptr && !visit(it->first, it->second))
            return;
    }
}
